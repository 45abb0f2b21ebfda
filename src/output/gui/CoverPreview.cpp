/*
 * Shows the last sheet image it was given, scaled into a centred box of A4 shape. SetSheet only
 * stores the image and schedules a repaint; paintEvent does the drawing.
 */
#include "output/gui/CoverPreview.h"

#include <QPainter>

namespace quorbis {

CoverPreview::CoverPreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pboxPreview"));
    setMinimumSize(kSheetBox);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize CoverPreview::sizeHint() const
{
    return kSheetBox;
}

QRect CoverPreview::SheetRect() const
{
    // The largest A4-shaped box the widget holds, centred: the sheet keeps its shape.
    QRect sheet(QPoint(), kSheetBox.scaled(size(), Qt::KeepAspectRatio));
    // In a widget of 500 x 594 the sheet becomes 420 x 594, with 40 pixels free on either side.
    sheet.moveCenter(rect().center());
    return sheet;
}

void CoverPreview::SetSheet(QImage sheet)
{
    m_sheet = std::move(sheet);
    update();
}

void CoverPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Until the first SetSheet there is no image, and a blank white sheet stands in its place.
    if (m_sheet.isNull()) {
        painter.fillRect(SheetRect(), Qt::white);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(SheetRect(), m_sheet);
}

} // namespace quorbis
