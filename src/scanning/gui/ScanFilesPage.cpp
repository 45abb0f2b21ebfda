#include "scanning/gui/ScanFilesPage.h"

#include "shell/gui/CommandFailure.h"
#include "shell/gui/FormHelpers.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QVBoxLayout>
#include <memory>

namespace quorbis {

namespace {

const char kTagBrowse[] = "{47D2A9F0-8B61-4C35-9E7A-D1F03B6C8E24}";

} // namespace

ScanFilesPage::ScanFilesPage(QWidget *parent) : QWidget(parent)
{
    m_folderPathEdit.setObjectName(QStringLiteral("dxedtFolderPath"));
    SetupNamed(m_folderPathButton, "btnFolderPath", "...");
    SetupLabel(m_folderPathLabel, "lblFolderPath", "Fo&lder", &m_folderPathEdit);
    m_filter.SetFolderRow(m_folderPathLabel, m_folderPathEdit, &m_folderPathButton);
    auto layout = std::make_unique<QVBoxLayout>();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&m_filter);
    layout->addStretch(1);
    setLayout(layout.release());
    connect(&m_folderPathButton, &QToolButton::clicked, this, [this] { BrowseFolder(); });
}

void ScanFilesPage::FocusFolder()
{
    m_folderPathEdit.setFocus();
    m_folderPathEdit.selectAll();
}

bool ScanFilesPage::CheckFolder()
{
    if (m_folderPathEdit.text().trimmed().isEmpty()) {
        WarnAbout(m_folderPathEdit, "msgEmptyFolderPath");
        return false;
    }
    if (!IsReadableFolder(m_folderPathEdit.text())) {
        WarnAbout(m_folderPathEdit, "msgErrFolderPath", m_folderPathEdit.text());
        return false;
    }
    return true;
}

void ScanFilesPage::BrowseFolder()
{
    RunCommand(kTagBrowse, [&] {
        const QString chosen = QFileDialog::getExistingDirectory(this, Text("msgSelectFolder"),
                                                                 m_folderPathEdit.text().trimmed());
        if (!chosen.isEmpty())
            m_folderPathEdit.setText(chosen);
    });
}

bool ScanFilesPage::IsReadableFolder(const QString &path)
{
    const QFileInfo folder(path);
    return folder.isDir() && folder.isReadable() && folder.isExecutable();
}

} // namespace quorbis
