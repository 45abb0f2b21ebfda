#pragma once
// The scan wizard's Files page: the folder to scan, chosen by typing or browsing,
// and the file filter. It may be left once the folder can be listed.

#include "shell/gui/FileFilterFields.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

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
    // True when a folder is given and can be listed; otherwise a warning and the
    // focus to the folder field.
    bool CheckFolder();

private:
    void BrowseFolder();
    // A folder the walk can list: it exists, is a folder, and may be read and entered.
    static bool IsReadableFolder(const QString &path);

    // The filter before the folder row's widgets: they sit in its layout and must go first.
    FileFilterFields m_filter{{{"dxcmbDate", "dxdtDateFrom", "dxdtDateUpto"},
                               {"dxcmbSize", "dxspnSizeFrom", "dxspnSizeUpto"}}};
    QLabel m_folderPathLabel;
    QLineEdit m_folderPathEdit;
    QToolButton m_folderPathButton;
};

} // namespace quorbis
