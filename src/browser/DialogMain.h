#pragma once
// The main window: the folder tree of the open catalogue at the left, the folder's
// files and image previews at the upper right, search hits, bookmarks and the
// selected entry's notes at the lower right.
//
// Split by concern: DialogMain.cpp builds the panels and loads them,
// DialogMainActions.cpp holds the actions, menus and commands,
// DialogMainNavigation.cpp the keys, jumps and panel heights,
// DialogMainSettings.cpp the recent list and the window settings.

#include "browser/EntryListModel.h"
#include "browser/FolderTreeModel.h"
#include "browser/ImagesModel.h"
#include "browser/PreviewTreeView.h"
#include "catalogue/QORBFile.h"

#include <QAction>
#include <QActionGroup>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <functional>
#include <map>
#include <memory>

class TQORBDatabase;
class TPauseHolder;
class TFileDialogSpec;

class TDialogMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TDialogMain(QWidget *parent = nullptr);
    ~TDialogMain() override;

    // Closes the current catalogue, opens fileName and builds every panel. False
    // leaves no catalogue open; the caller tells the user.
    bool OpenDatabase(const QString &fileName);
    // Remembers the catalogue in the recent list and closes it; empties the panels.
    void CloseDatabase();
    TQORBDatabase *Database() const { return m_database.get(); }
    QString DatabaseTitle() const { return m_title; }

    // (Re)loads the Files list and the Images view with the children of folderId.
    void FillFilesPanel(std::int32_t folderId);
    // (Re)loads Properties, Comment and Text for the entry of the focused view.
    void OnUpdateNotesPanel();
    // Opens the tree down to the entry (includeSelf) or to its parent and selects
    // the entry's row in the Files list.
    void NavigateToEntry(std::int32_t id, bool includeSelf);
    void OnFolderUp();
    void OnFolderDown();
    void OnFolderVolume();
    // Height sharing of the right side: R' for the notes panel.
    void SetNotesShare(double share);
    double NotesShare() const;

    // The start-up handling of the command line (none, a catalogue, "/A" or "/S").
    void HandleStartup(const QStringList &arguments);
    void ApplyLanguage(int index);

    // Recent list, most recent first.
    QStringList Recents() const { return m_recents; }
    void AddRecent(const QString &fileName);
    void RemoveRecent(const QString &fileName);

    // For tests and the other commands.
    QTreeView &FolderView() { return m_folders; }
    TFolderTreeModel &FolderModel() { return m_folderModel; }
    TPreviewTreeView &FilesView() { return m_files; }
    TEntryListModel &FilesModel() { return m_filesModel; }
    QListView &ImagesView() { return m_images; }
    TImagesModel &ImagesModel() { return m_imagesModel; }
    TPreviewTreeView &SearchView() { return m_search; }
    TEntryListModel &SearchModel() { return m_searchModel; }
    QTreeView &PropertiesView() { return m_properties; }
    QStandardItemModel &PropertiesModel() { return m_propertiesModel; }
    QPlainTextEdit &CommentMemo() { return m_comment; }
    QPlainTextEdit &TextMemo() { return m_text; }
    QTabWidget &FilesTabs() { return m_pcFiles; }
    QTabWidget &NotesTabs() { return m_pcNotes; }
    const TQORBFileList &FileRecords() const { return m_fileRecords; }
    TQORBFileList &SearchRecords() { return m_searchRecords; }
    QAction *Action(const QString &name) const;
    // True when the content tab of page shows its "has content" image.
    bool ContentTabFull(const QWidget *page) const;
    TPauseHolder &PauseHolder() { return *m_pauseHolder; }
    const QPixmap &ToolbarPattern() const { return m_toolbarPattern; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // DialogMain.cpp
    void BuildPanels();
    void BuildTabImages();
    void TranslatePanels();
    // Runs a catalogue call on the wait indicator's worker (the window stays alive).
    void RunCatalogue(bool showWindow, const std::function<void()> &work);
    void LoadFolderChildren(QStandardItem *node, bool full);
    void ReloadNode(QStandardItem *node);
    void OnChangeFolder();
    void SetContentTabImage(QWidget *page, bool hasContent);
    QStandardItem *FocusedNode() const;
    QStandardItem *RootNode() const;
    void SelectNode(QStandardItem *node);
    int FocusedEntryForNotes() const;
    void ClearPanels();
    QString ImageTip(const TQORBFile &file) const;
    void SetCaption();

    // DialogMainActions.cpp
    void BuildActions();
    void BuildMenus();
    QAction *AddAction(const QString &name, const QString &caption, const QString &hint,
                       const QKeySequence &shortcut = {});
    void OnDatabaseNew();
    void OnDatabaseOpen();
    void OnRecent(const QString &fileName);
    void OnDatabaseClose();
    void OnViewPanel(QWidget *page);
    void OnViewTighten(bool top);
    void RebuildRecentMenu();
    void ShowMessage(const QString &key, const QString &argument = {});
    bool OpenChecked(const QString &fileName, bool checkSpace);

    // DialogMainNavigation.cpp
    bool HandleFolderKey(QKeyEvent *event);
    bool HandleFilesKey(QKeyEvent *event);
    bool HandleSearchKey(QKeyEvent *event);
    void OnSearchDoubleClick();
    void OnPageControlDoubleClick(QTabWidget *pages);

    // DialogMainSettings.cpp
    void LoadRecents();
    void SaveRecents() const;
    void LoadSettings();
    void SaveSettings() const;

    std::unique_ptr<TPauseHolder> m_pauseHolder;
    std::unique_ptr<TQORBDatabase> m_database;
    QString m_title;
    TQORBFileList m_fileRecords;
    TQORBFileList m_searchRecords;
    QStringList m_recents;
    std::map<QString, QAction *> m_actions; // by object name; owned by the window

    // Panels (declared parents first: members are destroyed in reverse order).
    QSplitter m_spltFolders;
    QTreeView m_folders;
    TFolderTreeModel m_folderModel;
    QSplitter m_spltProperties;
    QTabWidget m_pcFiles;
    TPreviewTreeView m_files;
    TEntryListModel m_filesModel;
    QListView m_images;
    TImagesModel m_imagesModel;
    TImageItemDelegate m_imageDelegate;
    QTabWidget m_pcNotes;
    TPreviewTreeView m_search;
    TEntryListModel m_searchModel;
    QTreeView m_bookmarks;
    QStandardItemModel m_bookmarksModel;
    QTreeView m_properties;
    QStandardItemModel m_propertiesModel;
    QPlainTextEdit m_comment;
    QPlainTextEdit m_text;
    QToolBar m_toolbar;
    QMenu m_recentMenu;
    QMenu m_filesPopup;
    std::unique_ptr<TFileDialogSpec> m_dlgDatabaseOpen;
    std::unique_ptr<TFileDialogSpec> m_dlgDatabaseSave;
    QActionGroup m_languages{this};
    // Start folders of the two file dialogs and the names last chosen in them.
    QString m_openFolder;
    QString m_saveFolder;
    QString m_lastOpenFile;
    QString m_lastSaveFile;
    QPixmap m_toolbarPattern; // 120 x 120, also the express search popup's background
    QIcon m_folderIcon; // closed and open states
    QIcon m_volumeIcon;
    QIcon m_tabFull;
    QIcon m_tabEmpty;
};
