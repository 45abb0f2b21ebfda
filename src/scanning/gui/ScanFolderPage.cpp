/*
 * Lays out a caption field above a comment box that takes all spare height, and turns back an
 * empty caption when CheckCaption is called. The texts live only in the two widgets, which the
 * header's getters read directly.
 */
#include "scanning/gui/ScanFolderPage.h"

#include "shell/gui/FormHelpers.h"

#include <QVBoxLayout>
#include <memory>

namespace quorbis {

ScanFolderPage::ScanFolderPage(QWidget *parent) : QWidget(parent)
{
    m_captionEdit.setObjectName(QStringLiteral("dxedtCaption"));
    m_captionEdit.setValidator(&m_captionLimit);
    SetupLabel(m_captionLabel, "lblCaption", "C&aption", &m_captionEdit);
    m_commentEdit.setObjectName(QStringLiteral("dxmmComment"));
    m_commentEdit.setLineWrapMode(QPlainTextEdit::NoWrap);
    m_commentEdit.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SetupLabel(m_commentLabel, "lblComment", "C&omment", &m_commentEdit);
    auto layout = std::make_unique<QVBoxLayout>();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&m_captionLabel);
    layout->addWidget(&m_captionEdit);
    layout->addWidget(&m_commentLabel);
    layout->addWidget(&m_commentEdit, 1);
    setLayout(layout.release());
}

bool ScanFolderPage::CheckCaption()
{
    // Trimming is for the test alone: a caption of three blanks is refused, while "  Disc 1"
    // passes and Caption() still returns its leading blanks.
    if (!m_captionEdit.text().trimmed().isEmpty())
        return true;
    WarnAbout(m_captionEdit, "msgEmptyFolderCaption");
    return false;
}

} // namespace quorbis
