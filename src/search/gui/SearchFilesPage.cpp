#include "search/gui/SearchFilesPage.h"

#include "shell/gui/FormHelpers.h"

#include <QVBoxLayout>
#include <memory>

namespace quorbis {

SearchFilesPage::SearchFilesPage(QWidget *parent) : QWidget(parent)
{
    SetupReadOnly(m_folderEdit, "dxedtFolder");
    m_folderEdit.setMinimumWidth(300);
    SetupLabel(m_folderLabel, "lblFolder", "&Folder", &m_folderEdit);
    m_filter.SetFolderRow(m_folderLabel, m_folderEdit);
    auto layout = std::make_unique<QVBoxLayout>();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&m_filter);
    layout->addStretch(1);
    setLayout(layout.release());
}

bool SearchFilesPage::CheckInclude()
{
    if (!m_filter.Include().text().trimmed().isEmpty())
        return true;
    WarnAbout(m_filter.Include(), "msgEmptyInclude");
    return false;
}

} // namespace quorbis
