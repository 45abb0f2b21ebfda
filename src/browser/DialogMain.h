#pragma once
// The main window: the folder tree of the open catalogue at the left, the folder's
// files and image previews at the upper right, search hits, bookmarks and the
// selected entry's notes at the lower right.
//
// Split by concern: DialogMain.cpp builds the panels and loads them,
// DialogMainActions.cpp holds the actions, menus and commands,
// DialogMainNavigation.cpp the keys, jumps and panel heights,
// DialogMainSettings.cpp the recent list and the window settings.

#include "browser/ColumnsBox.h"
#include "browser/FilesListModel.h"
#include "browser/FolderContents.h"
#include "browser/FolderDrag.h"
#include "browser/StartHint.h"
#include "browser/FolderTreeModel.h"
#include "browser/ImagesModel.h"
#include "browser/PreviewTreeView.h"
#include "browser/SearchHitsModel.h"
#include "catalogue/BookmarkList.h"
#include "catalogue/CatalogueOwner.h"
#include "catalogue/gui/ServerDialog.h"
#include "entry/QORBFile.h"
#include "output/ReportWriter.h"
#include "search/gui/DialogSearchExpress.h"
#include "sound/SoundPlayer.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace quorbis {

class TPauseHolder;
class FileDialogSpec;
struct DuplicateHit;

class TDialogMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TDialogMain(QWidget *parent = nullptr);
    ~TDialogMain() override;

    using OpenResult = CatalogueOwner::OpenResult;
    // Closes the current catalogue and opens fileName on the catalogue's thread;
    // once it is open the panels are built, then done gets the outcome (anything
    // but Opened leaves no catalogue open, and the caller tells the user). A
    // catalogue with a password asks it here and opens again with it (Cancel is
    // the empty password). done is not called when the open was overtaken by
    // another open or close, or failed (the failure was reported).
    void OpenDatabase(const QString &fileName, std::function<void(OpenResult)> done = {});
    // Remembers the catalogue in the recent list and closes it; empties the panels.
    void CloseDatabase();
    // The display went away and the program ends at once: running jobs stop (what
    // they wrote stays), the catalogue stays in the recent list and is closed
    // without touching a window.
    void EndWithoutDisplay();
    // The one owner of the open catalogue: every read and write goes through it.
    CatalogueOwner &Catalogue() { return m_catalogue; }
    bool IsDatabaseOpen() const { return m_catalogue.IsOpen(); }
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

    // The action of that object name ("actFolderAdd"); the commands reach each other
    // through it.
    QAction *Action(const QString &name) const;
    // The bookmarks as the list shows them.
    BookmarkList Bookmarks() const;
    // The Technical support message: a mailto URL with everything percent-encoded.
    static QUrl SupportMailUrl(const QString &address, const QString &subject);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the tree needs of one child entry; read on the catalogue's thread.
    struct NodeEntry {
        std::int32_t id = 0;
        QString name;
        std::uint32_t attributes = 0;
        bool expandable = false;
    };
    // One level of a branch being opened: the node's entry ID and its children.
    struct BranchLevel {
        std::int32_t id = 0;
        std::vector<NodeEntry> children;
    };
    // What a refresh keeps: the open nodes, the focused node's chain from the root, and
    // the focused row of the Files list.
    struct TreeState {
        std::vector<std::int32_t> openNodes;
        std::vector<std::int32_t> focusChain;
        std::int32_t fileRow = 0;
    };
    using NodeChildren = std::unordered_map<std::int32_t, std::vector<NodeEntry>>;
    // The notes panel's content for one entry.
    struct EntryNotes {
        QString comment;
        QString text;
        QString properties;
    };

    // DialogMain.cpp
    // Makes a helper object the window owns a named child of it, found like its
    // widgets; the member still owns it and leaves the children as it goes.
    void AdoptHelper(QObject &helper, const QString &name);
    void BuildPanels();
    void BuildTabImages();
    void TranslatePanels();
    void ShowCatalogue(const QString &fileName);
    // Asks the catalogue for the node's children; they arrive later (FillNode).
    void LoadFolderChildren(QStandardItem *node);
    static std::vector<NodeEntry> ReadNodeEntries(TQORBDatabase &database, std::int32_t parentId);
    void FillNode(QStandardItem *node, const std::vector<NodeEntry> &entries);
    void ReloadNode(QStandardItem *node);
    TreeState CurrentTreeState() const;
    // Fills node from children and opens, below it, each node that was open.
    void RestoreBranch(QStandardItem *node, const NodeChildren &children);
    void RestoreTree(const NodeChildren &children, const TreeState &state);
    void OnChangeFolder();
    void OnFolderCollapsed(const QModelIndex &index);
    void ShowFiles(TQORBFileList records);
    // The totals of the shown folder's subfolders, read after its records so that the
    // list never waits for them.
    void FillFolderTotals(int ticket);
    void ShowNotes(const EntryNotes &notes);
    // Focuses the entry's row of the Files list, now or once the folder has loaded.
    void FocusFileRowOf(std::int32_t id);
    void SetContentTabImage(QWidget *page, bool hasContent);
    QStandardItem *FocusedNode() const;
    QStandardItem *RootNode() const;
    QStandardItem *NodeAt(const QPersistentModelIndex &index) const;
    void SelectNode(QStandardItem *node);
    // Opens the tree down to the entry (or its parent) once its levels are read;
    // onlyWithChildren: nothing happens for an entry without children.
    void OpenBranchTo(std::int32_t id, bool includeSelf, bool onlyWithChildren);
    void OpenBranch(const std::vector<BranchLevel> &levels, std::int32_t id, bool includeSelf);
    void ClearPanels();
    QString ImageTip(const TQORBFile &file) const;
    void SetCaption();
    // The first steps in the empty tree while no catalogue is open.
    void UpdateStartHint();
    void OnStartLink(const QString &link);

    // DialogMainActions.cpp
    void BuildActions();
    void BuildMenus();
    void BuildFilesPopup();
    QAction *AddPopupItem(QMenu &menu, const QString &name);
    QAction *AddAction(const QString &name, const QString &caption, const QString &hint,
                       const QKeySequence &shortcut = {});
    void OnDatabaseNew();
    void OnDatabaseOpen();
    // Database > Server...: the server dialog, then the catalogue there opened (or
    // made); after a refused login the login is forgotten and the dialog comes again.
    void OnDatabaseServer(const ServerChoice &initial);
    // Opens the catalogue at address with the login kept for its server; without
    // one, or after the server refused it, the server dialog asks.
    void OpenServer(const CatalogueAddress &address, std::function<void(OpenResult)> done);
    // The open catalogue's server went away: closed, told once.
    void OnConnectionLost(QString address); // a copy: closing clears the owner's name
    void OnRecent(const QString &fileName, std::function<void(OpenResult)> done = {});
    void OnDatabaseClose();
    void OnViewPanel(QWidget *page);
    void OnViewTighten(bool top);
    // View > Refresh: the open folders read again, the focus kept where it still can be.
    void OnViewRefresh();
    void RebuildRecentMenu();
    // A warning box with the language text of key (its %1 filled with argument),
    // and the reason below it when there is one.
    void ShowMessage(const QString &key, const QString &argument = {}, const QString &reason = {});
    void CreateDatabase(const QString &fileName);
    // The Open command's checks (the file exists, no other program holds it, there is
    // space), then the opening; false when the file is missing.
    bool OpenChecked(const QString &fileName, bool checkSpace, std::function<void(OpenResult)> done = {});
    // Opens fileName and tells the user why when it cannot be opened.
    void OpenReported(const QString &fileName, std::function<void(OpenResult)> done = {});
    // The open of OpenDatabase, without the password or with it.
    void OpenWithPassword(const QString &fileName, std::optional<QString> password,
                          std::function<void(OpenResult)> done);
    // The maintenance tools: Compress and Repair of a catalogue file, Import,
    // Export and Total size of the selected folder.
    void OnDatabaseTool(bool compress);
    void OnFolderTool(const QString &action);
    // More than 100 MB free where the last opened catalogue lies, or the user goes on anyway.
    bool FreeSpaceConfirmed();

    // DialogMainCommands.cpp
    // The checks of the commands: a catalogue is open; and a tree node is focused.
    bool RequireDatabase();
    // (DialogMain.cpp) A catalogue is open and can be written; a read-only one is
    // refused with a message.
    bool RequireWritable();
    QStandardItem *RequireFolder();
    // The entry of the focused view (tree, Files, Images, and Search when asked
    // for), -1 when none.
    std::int32_t EntryOfFocusedView(bool includeSearch) const;
    // The entry a command acts on; 0 when none.
    std::int32_t SelectedEntry() const;
    void OnDatabasePassword();
    // Delete: the selected entries of the Files list, Images view or Search list
    // while it has the focus, else the focused folder; each with everything below it, after a
    // question that names them.
    void OnFolderDelete();
    struct DeletionItem {
        std::int32_t id = 0;
        QString name;
        bool folder = false;
    };
    // The selected entries of the Files list, the Images view or the Search list when
    // it has the focus (empty when none is selected); nullopt for the tree.
    std::optional<std::vector<DeletionItem>> SelectedListEntries() const;
    // Counts what goes with the items, asks, and deletes on Yes.
    void ConfirmAndDelete(std::vector<DeletionItem> items);
    static QString DeletionQuestion(const std::vector<DeletionItem> &items, std::int64_t below);
    void DeleteEntries(const std::vector<std::int32_t> &ids);
    static void CollectNodeIds(const QStandardItem *node, std::vector<std::int32_t> &ids);
    // Takes the entries that are gone out of the tree and the Search list, and
    // refills the Files list.
    void DropDeletedEntries(const std::set<std::int32_t> &gone);
    static void RemoveNodesOf(QStandardItem *node, const std::set<std::int32_t> &gone);
    void OnFolderMove();
    void OnFolderDropped(const QPersistentModelIndex &draggedIndex, const QPersistentModelIndex &targetIndex);
    void OnFolderProperties();
    // Shows the entry as the catalogue now holds it in the lists and the tree.
    void RefreshEntry(std::int32_t id);
    // drive: the root of a mounted volume chosen in the Explorer menu, "" for Explore...
    void OnFolderExplorer(const QString &drive);
    void Explore(bool inVolume, const QString &serial, QString volumePath, QString parentPath,
                 const QString &drive);
    void AddDriveItems(QMenu &explorer);
    void OnHelpSupport();
    void OnColumns();
    void OnFilesPopup(const QWidget *list);
    // The list whose columns Columns... offers; null when neither list is meant.
    PreviewTreeView *ColumnsList();

    // DialogMainBookmarks.cpp
    void BuildBookmarksPane();
    void LoadBookmarks();
    // Writes the list into the catalogue; it is committed when the catalogue closes.
    void SaveBookmarks();
    QStandardItem *AppendBookmark(const QString &caption, std::int32_t folderId);
    void OnBookmarkAdd();
    void OnBookmarkDelete();
    void OnBookmarksDoubleClick();

    // DialogMainSound.cpp
    void ConnectSoundActions();
    void OnSoundsPlay();
    // Queues the previews of a list's selected rows in display order.
    void PlaySelectedRows(const QTreeView &view, const EntryListModel &model, const TQORBFileList &records);

    // DialogMainHelp.cpp: the Help menu and the window's own topic.
    void ConnectHelpActions();

    // DialogMainScan.cpp: Add..., the scan wizard for the focused folder.
    void OnFolderAdd();

    // DialogMainSearch.cpp: the search wizard and the express search.
    // (C) and (F) of the search commands; folderId is the focused folder's entry.
    bool SearchFolderChecked(std::int32_t &folderId);
    void OnFolderSearch();
    void OnFolderSearchExpress();
    // The express popup's Start, as a queued call: the wizard with its two fields.
    void OnSearchExpress();
    // Makes "Search" the active tab and runs the wizard; express: the popup's fields.
    // (after the folder's path is read).
    void ShowSearchDialog(std::int32_t folderId, const TSearchExpress *express);
    void RunSearchWizard(std::int32_t folderId, const QString &folderPath, const TSearchExpress *express);
    // After a scan, rescan or import: the catalogue's search index is made fresh on its
    // thread, after the requests already posted, so that the next search is fast.
    void RefreshSearchIndexLater();

    // DialogMainReport.cpp: Report..., the report wizard over the Files list, and
    // Cover editor... for the focused folder.
    ReportTable FilesReportTable() const;
    void OnFolderReport();
    void OnFolderCover();

    // DialogMainDuplicates.cpp: Find duplicates..., the groups of files below the
    // focused folder into the Search list (read on the catalogue's thread).
    void OnFolderDuplicates();
    void ShowDuplicateHits(std::vector<DuplicateHit> &hits);

    // DialogMainRescan.cpp: Rescan..., a volume folder scanned again in place.
    void ConnectRescanAction();
    // The focused folder when it is a volume of a catalogue that can be written;
    // otherwise the user is told why not and nothing is returned.
    const QStandardItem *RequireWritableVolume();
    void OnFolderRescan();
    void OnFolderVerify();
    // The path question, the rescan and the refreshed tree, once the recorded path is known.
    void RescanVolume(std::int32_t rootId, const QPersistentModelIndex &index, const QString &recorded);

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
    // Without a stored placement: the window's first size and place.
    void PlaceFirstTime();
    void SaveSettings() const;

    std::unique_ptr<TPauseHolder> m_pauseHolder;
    QString m_title;
    // Tickets of the latest request of each kind: an older answer is dropped, and
    // the catalogue's thread skips work that is already outdated.
    std::atomic<int> m_filesTicket{0};
    std::atomic<int> m_notesTicket{0};
    int m_nodeTicket = 0;
    int m_statusTicket = 0;
    bool m_filesPending = false;
    std::int32_t m_rowToFocus = -1; // focused once the pending folder has loaded
    FolderContents m_contents; // the shown folder's records, under the Files list and the Images view
    QStringList m_recents;
    std::map<QString, QAction *> m_actions; // by object name; owned by the window
    std::map<QString, QAction *> m_filesPopupItems; // the pop-up's own items, owned by it

    // Panels (declared parents first: members are destroyed in reverse order).
    QSplitter m_treeSplitter;
    QTreeView m_folders;
    FolderTreeModel m_folderModel;
    FolderDrag m_folderDrag{m_folders};
    StartHint m_startHint{m_folders, [this](const QString &link) { OnStartLink(link); }};
    QSplitter m_notesSplitter;
    QTabWidget m_filesTabs;
    PreviewTreeView m_files;
    FilesListModel m_filesModel;
    QListView m_images;
    ImagesModel m_imagesModel;
    ImageItemDelegate m_imageDelegate;
    QTabWidget m_notesTabs;
    PreviewTreeView m_search;
    SearchHitsModel m_searchModel;
    const TQORBFileList &m_searchRecords = m_searchModel.Records(); // the model's hits
    TSearchExpress m_searchExpress; // the fields of the last express search
    QPointer<TDialogSearchExpress> m_expressPopup;
    QWidget m_bookmarksPane; // the list with its own small toolbar
    QToolBar m_bookmarksToolbar;
    QTreeView m_bookmarks;
    QStandardItemModel m_bookmarksModel;
    QMenu m_bookmarksMenu;
    QTreeView m_properties;
    QStandardItemModel m_propertiesModel;
    QPlainTextEdit m_comment;
    QPlainTextEdit m_text;
    QToolBar m_toolbar;
    QMenu m_recentMenu;
    QMenu m_filesPopup;
    std::unique_ptr<ColumnsBox> m_columnsBox;
    const QWidget *m_popupList = nullptr; // the list the pop-up menu was last opened on
    std::unique_ptr<FileDialogSpec> m_openDialogSpec;
    std::unique_ptr<FileDialogSpec> m_saveDialogSpec;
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
    QLabel m_statusPath;
    QLabel m_statusServer; // the address of a catalogue on a server, else empty
    // What the server dialog showed last (its password never kept).
    ServerChoice m_lastServer;
    std::unique_ptr<TSoundPlayer> m_soundPlayer;
    // Last: it goes first, closing the catalogue while everything it answers to lives.
    CatalogueOwner m_catalogue;
};

} // namespace quorbis
