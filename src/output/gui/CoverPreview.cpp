#include "output/gui/CoverPreview.h"

#include <QPainter>

namespace quorbis {

CoverPreview::CoverPreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pboxPreview"));
    setFixedSize(210, 297);
}

void CoverPreview::SetSheet(QImage sheet)
{
    m_sheet = std::move(sheet);
    update();
}

void CoverPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_sheet.isNull()) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(rect(), m_sheet);
}

} // namespace quorbis
