#pragma once
// The scan wizard's Files page: the folder to scan, chosen by typing, browsing or
// from the machine's optical drives (an audio CD is scanned by its drive's device,
// having no file system to mount), and the file filter. It may be left once the
// folder can be listed or names an optical drive.

#include "scanning/cddb/OpticalDrives.h"
#include "shell/gui/FileFilterFields.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QWidget>
#include <vector>

namespace quorbis {

class ScanFilesPage : public QWidget {
    Q_OBJECT

public:
    explicit ScanFilesPage(QWidget *parent = nullptr);

    QLineEdit &FolderPath() { return m_folderPathEdit; }
    const QLineEdit &FolderPath() const { return m_folderPathEdit; }
    FileFilterFields &Filter() { return m_filter; }
    const FileFilterFields &Filter() const { return m_filter; }

    // The focus to the folder field with its text selected, so that typing
    // replaces the path shown instead of appending to it.
    void FocusFolder();
    // True when a folder is given and can be listed, or an optical drive's device;
    // otherwise a warning and the focus to the folder field.
    bool CheckFolder();

private:
    void BrowseFolder();
    // Looks at the drives on a thread of its own (a drive may take a moment to answer).
    void ListDrives();
    void ShowDrives(const std::vector<OpticalDrive> &drives);
    // A folder the walk can list: it exists, is a folder, and may be read and entered.
    static bool IsReadableFolder(const QString &path);

    // The filter before the folder row's widgets: they sit in its layout and must go first.
    FileFilterFields m_filter{{{"dxcmbDate", "dxdtDateFrom", "dxdtDateUpto"},
                               {"dxcmbSize", "dxspnSizeFrom", "dxspnSizeUpto"}}};
    QLabel m_folderPathLabel;
    QLineEdit m_folderPathEdit;
    // Before the buttons it holds, so that they go first and leave it.
    QWidget m_folderButtons;
    QToolButton m_folderPathButton;
    QToolButton m_drivesButton;
    QMenu m_drivesMenu{this}; // a child, so the window's language and tests reach it
    bool m_listingDrives = false;
};

} // namespace quorbis
