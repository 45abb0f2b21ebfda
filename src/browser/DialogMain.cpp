/*
 * Runs the main window of a catalogue browser: a folder tree, the focused folder's entries as a
 * list and as images, and tabs for search hits, bookmarks and the focused entry's notes. Opening a
 * catalogue puts a root node into the tree and focuses it; the focus change requests the folder's
 * entries, and their arrival requests the notes of the focused row. Reads are requests in two
 * halves: a work function that gets the database, and an answer that fills the widgets later.
 * Since the user may have moved on by then, the requests carry ticket numbers, and an answer whose
 * ticket is outdated is dropped.
 */
#include "browser/DialogMain.h"

#include "browser/EntryIcons.h"
#include "catalogue/CatalogueAddress.h"
#include "catalogue/QORBDatabase.h"
#include "catalogue/gui/DialogPassword.h"
#include "entry/PropertyList.h"
#include "output/EntryCells.h"
#include "shell/ErrorReport.h"
#include "shell/Languager.h"
#include "shell/gui/CommandFailure.h"
#include "shell/gui/FileDialogSpec.h"
#include "shell/gui/JobProgress.h"
#include "shell/gui/LanguagerForms.h"
#include "shell/gui/PauseHolder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QPainter>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace quorbis {

namespace {

// Tags handed to RunCommand to tell the places apart. An answer arrives after the RunCommand that
// sent its request has returned, so FillFilesPanel and OnUpdateNotesPanel open a second one with
// the same tag inside the answer.
const char kTagOpen[] = "{2D6F8A13-95C4-4B7E-A0D2-6E1F3C8B5A94}";
const char kTagClose[] = "{8B1E4C7A-2F93-4D05-B6A8-C3D9E0F17B26}";
const char kTagChildren[] = "{F0A3B6D9-4C21-4E87-95B3-1A7C2E8D6F50}";
const char kTagStartLink[] = "{7C3E91A5-D048-4B26-9F7A-2B5E08C1D6F3}";
const char kTagFiles[] = "{49C7E2A5-B813-4F6D-8A0C-D5E3B1F9A762}";
const char kTagNotes[] = "{A6E9C3F1-07B2-4D58-B4E6-2F8A1C5D9E37}";
const char kTagFolder[] = "{5C2F9B8E-6A14-4E3D-87C0-B9D1F4A2E605}";
const char kTagCollapse[] = "{7D3B9E21-C64A-4F85-A1D7-3E9B5C2F8A06}";

// Wide enough for typical file names; the other columns keep the style's width.
constexpr int kNameColumnWidth = 260;

// The icon a content tab shows: a filled mark when the tab has something to show.
QIcon TabMark(bool full)
{
    // The circle spans 1.5 to 10.5 and the one-pixel pen adds half a pixel on each side, so the
    // drawing covers 1 to 11 of the 12 pixels and its edge is not cut off.
    QPixmap pixmap(12, 12);
    // A new pixmap has undefined contents, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(90, 90, 90));
    painter.setBrush(full ? QColor(60, 140, 60) : QColor(Qt::transparent));
    painter.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    return QIcon(pixmap);
}

// A pane that fills its tab: the page widget with one child.
void AddPage(QTabWidget &tabs, QWidget &content, const QString &name, const QString &caption)
{
    // The unique_ptrs hold page and layout until Qt takes them over: the page owns the layout, the
    // tab widget the page. The content becomes a child of the page although it is a member of the
    // window, so it must be destroyed before the page, which deletes the children it still has.
    auto page = std::make_unique<QWidget>();
    page->setObjectName(name);
    auto layout = std::make_unique<QVBoxLayout>();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&content);
    page->setLayout(layout.release());
    tabs.addTab(page.release(), caption);
}

// Uniform row heights let the view measure one row instead of all of them; this holds as long as
// the rows have the same height.
void SetupList(QTreeView &view)
{
    view.setRootIsDecorated(false);
    view.setUniformRowHeights(true);
    view.setAllColumnsShowFocus(true);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
}

} // namespace

// Both entry models read from m_contents, so a single Clear or Replace there changes the list and
// the images together. The panels are built first with English captions, which TranslateForm and
// TranslatePanels then overwrite; translating earlier would find no widgets and headers to change.
TDialogMain::TDialogMain(QWidget *parent)
    : QMainWindow(parent),
      m_filesModel(m_contents),
      m_imagesModel(m_contents)
{
    setObjectName(QStringLiteral("DialogMain"));
    // Both callbacks are evaluated when the holder calls them, so the waiting text comes in the
    // language loaded at that time and not in the one of the construction.
    m_pauseHolder = std::make_unique<TPauseHolder>(
        [] { return TLanguager::Instance().GetText(QStringLiteral("msgDatabaseWait")); },
        [this]() -> QWidget * { return this; });
    AdoptHelper(*m_pauseHolder, QStringLiteral("PauseHolder"));
    AdoptHelper(m_folderDrag, QStringLiteral("FolderDrag"));
    EntryIcons::EnsureTheme();
    setMinimumSize(400, 300);
    resize(616, 474);
    BuildPanels();
    BuildActions();
    BuildMenus();
    m_openDialogSpec = std::make_unique<FileDialogSpec>(QStringLiteral("dlgDatabaseOpen"), this);
    m_saveDialogSpec = std::make_unique<FileDialogSpec>(QStringLiteral("dlgDatabaseSave"), this);
    for (FileDialogSpec *dialog : {m_openDialogSpec.get(), m_saveDialogSpec.get()}) {
        dialog->SetDefaultExt(QStringLiteral("qrb"));
        dialog->SetFilter(QStringLiteral("Databases (*.qrb)|*.qrb|All files (*.*)|*.*"));
    }
    m_openDialogSpec->SetTitle(QStringLiteral("Open database"));
    m_saveDialogSpec->SetTitle(QStringLiteral("Save database"));
    SetCaption();
    TranslateForm(*this);
    TranslatePanels();
    LoadSettings();
    LoadRecents();
}

// CloseDatabase goes first: it puts the open catalogue on the recent list, which SaveRecents then
// writes, and it saves the bookmarks while the catalogue can still take them.
TDialogMain::~TDialogMain()
{
    CloseDatabase();
    SaveRecents();
    SaveSettings();
}

void TDialogMain::closeEvent(QCloseEvent *event)
{
    // A job of a dialog (a scan) is not left running unseen: the user is asked
    // whether to stop it, as its own Cancel asks; the window stays meanwhile.
    if (!JobProgress::RunningJobs().empty()) {
        // The close is refused before the question is put, so the window stays whatever the
        // answer. The question goes to the last job in the list.
        event->ignore();
        JobProgress::RunningJobs().back()->AskToStop();
        return;
    }
    event->accept();
}

// A shorter end than the destructor's: it stops the jobs and saves the recent list, but touches no
// panel and saves neither bookmarks nor settings here. The file name has to be taken before
// CloseNow, while the catalogue is open.
void TDialogMain::EndWithoutDisplay()
{
    JobProgress::StopAll();
    if (m_catalogue.IsOpen())
        AddRecent(m_catalogue.FileName());
    SaveRecents();
    m_catalogue.CloseNow();
}

void TDialogMain::BuildPanels()
{
    m_folders.setObjectName(QStringLiteral("dxtrlFolders"));
    m_folders.setModel(&m_folderModel);
    // The view's own sorting stays off; a click on the header flips the indicator, and the
    // connection below passes the new order to the model. It is connected after the indicator is
    // first set, so that setting it here does not already sort.
    m_folders.setSortingEnabled(false);
    m_folders.header()->setSectionsClickable(true);
    m_folders.header()->setSortIndicatorShown(true);
    m_folders.header()->setSortIndicator(0, Qt::AscendingOrder);
    connect(m_folders.header(), &QHeaderView::sortIndicatorChanged, this,
            [this](int, Qt::SortOrder order) { m_folderModel.sort(0, order); });
    // The model calls this when a node's children are wanted. LoadFolderChildren merely sends the
    // request, so the children are not there yet when it returns; FillNode adds them when the
    // answer comes.
    m_folderModel.SetLoader([this](QStandardItem *node) { LoadFolderChildren(node); });
    connect(&m_folders, &QTreeView::collapsed, this, [this](const QModelIndex &index) { OnFolderCollapsed(index); });
    // A node the view opens before its children are known asks for them (the view
    // does not always fetch them itself once a node has been opened before).
    connect(&m_folders, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        m_folderModel.Load(m_folderModel.itemFromIndex(index));
    });
    // setModel gives the view a new selection model, so this connection has to come after it; a
    // connection made earlier would stay with the old one. The same holds for the Files and Images
    // views below.
    connect(m_folders.selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!m_folderDrag.IsActive()) // the focus follows a drag without loading folders
            OnChangeFolder();
    });
    connect(&m_folderDrag, &FolderDrag::Dropped, this, &TDialogMain::OnFolderDropped);
    // After a drop or a cancel the focused folder's contents show.
    connect(&m_folderDrag, &FolderDrag::Ended, this, [this] { OnChangeFolder(); });

    m_files.setObjectName(QStringLiteral("dxtrlFiles"));
    m_files.setModel(&m_filesModel);
    m_files.setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_files.header()->setSectionsMovable(true);
    m_files.header()->setSortIndicator(0, Qt::AscendingOrder);
    for (int section = 0; section < m_filesModel.columnCount(); ++section)
        m_files.setColumnHidden(section, m_filesModel.InitiallyHidden(section));
    m_files.setColumnWidth(EntryListModel::ColName, kNameColumnWidth);
    connect(m_files.selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { OnUpdateNotesPanel(); });
    connect(&m_files, &QTreeView::doubleClicked, this, [this] { OnFolderDown(); });

    m_images.setObjectName(QStringLiteral("lvFolderImages"));
    m_images.setViewMode(QListView::IconMode);
    m_images.setModel(&m_imagesModel);
    m_images.setItemDelegate(&m_imageDelegate);
    m_images.setGridSize(QSize(160, 160));
    m_images.setResizeMode(QListView::Adjust);
    m_images.setMovement(QListView::Static);
    m_images.setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_images.setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_imagesModel.SetTipBuilder([this](const TQORBFile &file) { return ImageTip(file); });
    // The images follow the selection, not the current item as the Files list does, so making an
    // image current without selecting it loads no notes. ShowFiles relies on this.
    connect(m_images.selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnUpdateNotesPanel(); });

    m_search.setObjectName(QStringLiteral("dxtrlSearch"));
    m_search.setModel(&m_searchModel);
    m_search.setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_search.header()->setSectionsMovable(true);
    m_search.header()->setSortIndicator(0, Qt::AscendingOrder);
    for (int section = 0; section < m_searchModel.columnCount(); ++section)
        m_search.setColumnHidden(section, m_searchModel.InitiallyHidden(section));
    m_search.setColumnWidth(EntryListModel::ColName, kNameColumnWidth);
    connect(&m_search, &QTreeView::doubleClicked, this, [this] { OnSearchDoubleClick(); });
    // The Catalogue column shows while the hits come from a library search.
    const auto showCatalogues = [this] {
        m_search.setColumnHidden(m_searchModel.SectionOf(EntryListModel::ColCatalogue), !m_searchModel.FromLibrary());
    };
    // Next to the name, where it is seen without scrolling.
    m_search.header()->moveSection(m_search.header()->visualIndex(m_searchModel.SectionOf(EntryListModel::ColCatalogue)), 1);
    connect(&m_searchModel, &QAbstractItemModel::rowsInserted, this, showCatalogues);
    connect(&m_searchModel, &QAbstractItemModel::modelReset, this, showCatalogues);
    // Sorted again (a header clicked, a search ended): the arrow shows by what.
    connect(&m_searchModel, &QAbstractItemModel::layoutChanged, this,
            [this] { m_search.header()->setSortIndicatorShown(true); });

    BuildBookmarksPane();

    m_properties.setObjectName(QStringLiteral("dxtrlProperties"));
    m_propertiesModel.setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    m_properties.setModel(&m_propertiesModel);
    m_properties.setEditTriggers(QAbstractItemView::NoEditTriggers);
    SetupList(m_properties);

    for (QPlainTextEdit *memo : {&m_comment, &m_text}) {
        memo->setReadOnly(true);
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    m_comment.setObjectName(QStringLiteral("dxmemFileComment"));
    m_text.setObjectName(QStringLiteral("dxmemFileText"));

    // The order of the AddPage calls fixes the page numbers used elsewhere: here 0 is Files and 1
    // is Images, whose mark BuildTabImages and ShowFiles set through widget(1).
    m_filesTabs.setObjectName(QStringLiteral("pcFiles"));
    AddPage(m_filesTabs, m_files, QStringLiteral("tsFolderFiles"), QStringLiteral("Files"));
    AddPage(m_filesTabs, m_images, QStringLiteral("tsFolderImages"), QStringLiteral("Images"));
    // In this strip 0 is Search, 1 Bookmarks, 2 Properties, 3 Comment and 4 Text. BuildTabImages
    // and ShowNotes address pages 2 to 4 by number, so a page inserted before them would shift the
    // marks to the wrong tabs.
    m_notesTabs.setObjectName(QStringLiteral("pcNotes"));
    AddPage(m_notesTabs, m_search, QStringLiteral("tsSearch"), QStringLiteral("Search"));
    AddPage(m_notesTabs, m_bookmarksPane, QStringLiteral("tsBookmarks"), QStringLiteral("Bookmarks"));
    AddPage(m_notesTabs, m_properties, QStringLiteral("tsFileProperties"), QStringLiteral("Properties"));
    AddPage(m_notesTabs, m_comment, QStringLiteral("tsFileComment"), QStringLiteral("Comment"));
    AddPage(m_notesTabs, m_text, QStringLiteral("tsFileText"), QStringLiteral("Text"));
    // The events of the tab bars and, below, of the four views pass through this window's
    // eventFilter before the widgets handle them.
    for (QTabWidget *tabs : {&m_filesTabs, &m_notesTabs})
        tabs->tabBar()->installEventFilter(this);
    for (QWidget *view : {static_cast<QWidget *>(&m_folders), static_cast<QWidget *>(&m_files),
                          static_cast<QWidget *>(&m_search), static_cast<QWidget *>(&m_images)})
        view->installEventFilter(this);

    m_notesSplitter.setObjectName(QStringLiteral("spltProperties"));
    m_notesSplitter.setOrientation(Qt::Vertical);
    m_notesSplitter.addWidget(&m_filesTabs);
    m_notesSplitter.addWidget(&m_notesTabs);
    m_notesSplitter.setChildrenCollapsible(false);
    // Both sides may shrink to a tab strip, so the height shares reach 1/6 and 5/6.
    m_notesTabs.setMinimumHeight(24);
    m_filesTabs.setMinimumHeight(24);
    m_notesSplitter.setStretchFactor(0, 1);

    m_treeSplitter.setObjectName(QStringLiteral("spltFolders"));
    m_treeSplitter.addWidget(&m_folders);
    m_treeSplitter.addWidget(&m_notesSplitter);
    m_treeSplitter.setStretchFactor(1, 1);
    // The two widths add up to the 616 pixels the constructor gives the window. A splitter scales
    // such sizes to the room it has, so they act as proportions: the 250 and 169 below give the
    // upper part about 60 percent.
    m_treeSplitter.setSizes({221, 395});
    m_notesSplitter.setSizes({250, 169});
    setCentralWidget(&m_treeSplitter);
    statusBar()->setObjectName(QStringLiteral("sbarStatus"));
    // A permanent label: menu hints show as temporary messages and must not wipe it.
    m_statusPath.setObjectName(QStringLiteral("sbarStatusPath"));
    // Selectable, so that the path can be copied from the status bar.
    m_statusPath.setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(&m_statusPath, 1);
    m_statusServer.setObjectName(QStringLiteral("sbarStatusServer"));
    m_statusServer.setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addPermanentWidget(&m_statusServer);
    m_statusServer.hide();

    m_folderIcon = EntryIcons::OpenAndClosed(EntryIcons::Folder(false), EntryIcons::Folder(true));
    m_volumeIcon = EntryIcons::OpenAndClosed(EntryIcons::Documents(false), EntryIcons::Documents(true));
    // Both marks must exist before BuildTabImages, which puts the empty one on the tabs.
    m_tabFull = TabMark(true);
    m_tabEmpty = TabMark(false);
    BuildTabImages();
}

// Gives the helper a name and this window as parent, so that it can be found among the window's
// children. The helper is still owned by a member: members are destroyed before the QObject base
// deletes the remaining children, and a dying child leaves its parent's list, so nothing is
// deleted twice.
void TDialogMain::AdoptHelper(QObject &helper, const QString &name)
{
    helper.setObjectName(name);
    helper.setParent(this);
}

// Sets the four tabs that tell whether they have content back to the empty mark; Files, Search and
// Bookmarks get no mark here.
void TDialogMain::BuildTabImages()
{
    for (QWidget *page : {m_filesTabs.widget(1), m_notesTabs.widget(2), m_notesTabs.widget(3),
                          m_notesTabs.widget(4)})
        SetContentTabImage(page, false);
}

void TDialogMain::SetContentTabImage(QWidget *page, bool hasContent)
{
    // The caller need not know which strip holds the page: indexOf gives -1 in the strip that does
    // not have it, and that strip is left alone.
    for (QTabWidget *tabs : {&m_filesTabs, &m_notesTabs}) {
        const int index = tabs->indexOf(page);
        if (index >= 0)
            tabs->setTabIcon(index, hasContent ? m_tabFull : m_tabEmpty);
    }
    page->setProperty("hasContent", hasContent); // the icon's state, readable from outside
}

void TDialogMain::TranslatePanels()
{
    // Column captions and the parentless menus are no widgets of the form, so the
    // language lines for them are applied here.
    for (const FormLine &line : TLanguager::Instance().ReadFormLines(QStringLiteral("DialogMain"))) {
        // Of the language lines for this form just the captions matter here; lines for other
        // properties are skipped.
        if (line.Property.compare(QLatin1String("Caption"), Qt::CaseInsensitive) != 0)
            continue;
        // Names are compared in lower case on both sides, so the spelling in the language file
        // need not match in case. A line for "dxclmPropertiesName", for example, renames column 0
        // of the Properties list.
        const QString name = line.Component.toLower();
        // Both models are searched to the end without stopping at a hit, so a column name used by
        // both gets the caption in both.
        for (EntryListModel *model : std::initializer_list<EntryListModel *>{&m_filesModel, &m_searchModel})
            for (int section = 0; section < model->columnCount(); ++section)
                if (model->ColumnObjectName(section).toLower() == name)
                    model->SetHeaderCaption(section, line.Text);
        if (name == QLatin1String("dxtrlfolders"))
            m_folderModel.setHorizontalHeaderLabels({line.Text});
        else if (name == QLatin1String("dxtrlbookmarks"))
            m_bookmarksModel.setHorizontalHeaderLabels({line.Text});
        else if (name == QLatin1String("dxclmpropertiesname"))
            m_propertiesModel.setHeaderData(0, Qt::Horizontal, line.Text);
        else if (name == QLatin1String("dxclmpropertiesvalue"))
            m_propertiesModel.setHeaderData(1, Qt::Horizontal, line.Text);
        else if (name == QLatin1String("midatabaserecent"))
            m_recentMenu.setTitle(line.Text);
    }
}

// Builds the caption from m_title and the text of the server label, so both must be up to date
// before the call. A writable local catalogue "photos" gives "photos", a dash and the program's
// name; a read-only one has its name set into the language text first.
void TDialogMain::SetCaption()
{
    const QString program = QStringLiteral("Talvern Quorbis");
    // A catalogue on a server is named by its address: the same name may be on
    // several servers.
    const QString name = m_statusServer.text().isEmpty() ? m_title : m_statusServer.text();
    const QString title = m_catalogue.IsReadOnly()
                              ? TLanguager::Instance().GetText(QStringLiteral("msgReadOnlyCaption")).arg(name)
                              : name;
    // The test is on m_title, which CloseDatabase empties, so with no catalogue shown the
    // program's name stands alone.
    setWindowTitle(m_title.isEmpty() ? program : title + QStringLiteral(" - ") + program);
    UpdateStartHint();
}

// An empty m_title is the sign that no catalogue is shown; then the start hint offers the recent
// files.
void TDialogMain::UpdateStartHint()
{
    if (m_title.isEmpty())
        m_startHint.Show(m_recents);
    else
        m_startHint.Hide();
}

void TDialogMain::OnStartLink(const QString &link)
{
    RunCommand(kTagStartLink, [&] {
        // The first two links trigger the menu actions, so they behave just like the menu. For
        // "recent:2" the seven characters of the prefix are cut off and the third recent file is
        // opened; an index beyond the list, or any other link, does nothing.
        if (link == QLatin1String("new"))
            Action(QStringLiteral("actDatabaseNew"))->trigger();
        else if (link == QLatin1String("open"))
            Action(QStringLiteral("actDatabaseOpen"))->trigger();
        else if (const qsizetype index = link.startsWith(QLatin1String("recent:")) ? link.mid(7).toInt() : -1;
                 index >= 0 && index < m_recents.size())
            OnRecent(m_recents.at(index));
    });
}

// The open catalogue is checked first, since the read-only state belongs to it. For a read-only
// catalogue the message is shown here, so a caller just gives up on false.
bool TDialogMain::RequireWritable()
{
    if (!RequireDatabase())
        return false;
    if (!m_catalogue.IsReadOnly())
        return true;
    ShowMessage(QStringLiteral("msgErrDatabaseReadOnly"), m_catalogue.FileName());
    return false;
}

QString TDialogMain::ImageTip(const TQORBFile &file) const
{
    // The six texts are passed in one arg call, which fills %1 to %6 in a single pass. With
    // chained calls, a file name that itself contains "%2" would have the next value put into it.
    return TLanguager::Instance()
        .GetText(QStringLiteral("msgImageTip"))
        .arg(file.Name, FormatKB(file.FileSize), AttributesToText(file.Attributes),
             EntryListModel::DateText(file.Created), EntryListModel::DateText(file.Modified),
             EntryListModel::DateText(file.Accessed));
}

// Closes the current catalogue before the new one is tried, so a failed open leaves none open. The
// missing password means that none has been asked for yet, which differs from an empty one. The
// callback hears nothing if the attempt is overtaken or fails with a report.
void TDialogMain::OpenDatabase(const QString &fileName, std::function<void(OpenResult)> done)
{
    CloseDatabase();
    OpenWithPassword(fileName, std::nullopt, std::move(done));
}

// Sends one attempt to open and deals with its answer. While the answer is PasswordNeeded, the
// user is asked and a new attempt starts with the given text. The answer's lambda is mutable
// because it moves the callback on to that attempt.
void TDialogMain::OpenWithPassword(const QString &fileName, std::optional<QString> password,
                                   std::function<void(OpenResult)> done)
{
    m_catalogue.Open(
        fileName, this,
        [this, fileName, done = std::move(done)](CatalogueOwner::Answer<OpenResult> answer) mutable {
            if (!answer.IsDone())
                return; // overtaken by another open or close, or failed and reported
            RunCommand(kTagOpen, [&] {
                if (answer.result == OpenResult::PasswordNeeded) {
                    // Asked here: the catalogue's thread waits for nobody. Cancel
                    // counts as the empty password.
                    QString given;
                    if (!TDialogPassword::ExecuteRequest(fileName, given))
                        given.clear();
                    // The callback goes along with the new attempt, so the caller gets the final
                    // result and not PasswordNeeded. The return is needed because the callback has
                    // been moved away and must not be used below.
                    OpenWithPassword(fileName, given, std::move(done));
                    return;
                }
                // The tree is set up before the callback runs, so the callback finds the root node
                // in place and focused; the root's children and file rows may still be on their
                // way.
                if (answer.result == OpenResult::Opened)
                    ShowCatalogue(fileName);
                if (done)
                    done(answer.result);
            });
        },
        std::move(password));
}

void TDialogMain::ShowCatalogue(const QString &fileName)
{
    const auto address = CatalogueAddress::Parse(fileName);
    // For a server address the name comes from its path part. Just the last suffix is dropped:
    // "trip.old.qrb" gives "trip.old".
    m_title = QFileInfo(address ? address->Path() : fileName).completeBaseName();
    // Set before SetCaption, which takes the caption from this label when it is not empty.
    m_statusServer.setText(address ? address->Name() : QString());
    m_statusServer.setVisible(address.has_value());
    SetCaption();
    m_searchModel.SetOpenCatalogue(fileName);
    // The root has the ID 0, under which the top-level entries are read. FillFilesPanel makes no
    // check that it still exists, as it does for other folders.
    QList<QStandardItem *> root = FolderTreeModel::MakeNode(m_title, 0, NodeKind::Folder);
    root.first()->setIcon(EntryIcons::Desktop());
    m_folderModel.appendRow(root);
    ReloadNode(RootNode());
    // Focusing the root runs the folder change, which fills the Files tab with the
    // top-level entries.
    m_folders.setCurrentIndex(RootNode()->index());
    LoadBookmarks();
}

// Saves what depends on the open catalogue, closes it, then clears the window. It may be called
// with nothing open; then it still cancels a pending open but leaves the panels as they are.
void TDialogMain::CloseDatabase()
{
    RunCommand(kTagClose, [&] {
        // Read before Close, because afterwards it could no longer be told whether there are
        // panels to clear.
        const bool wasOpen = m_catalogue.IsOpen();
        if (wasOpen) {
            AddRecent(m_catalogue.FileName());
            if (!m_catalogue.IsReadOnly())
                SaveBookmarks();
        }
        // Also cancels an Open still on its way.
        m_catalogue.Close();
        if (!wasOpen)
            return;
        // Raising the counters outdates the folder and notes reads still under way, so their
        // answers cannot fill the cleared panels with rows of the closed catalogue.
        ++m_filesTicket;
        ++m_notesTicket;
        m_filesPending = false;
        m_rowToFocus = -1;
        // Title and server label are emptied before SetCaption, which then shows the bare program
        // name and brings back the start hint.
        m_title.clear();
        m_statusServer.clear();
        m_statusServer.hide();
        SetCaption();
        ClearPanels();
    });
}

void TDialogMain::ClearPanels()
{
    m_bookmarksModel.removeRows(0, m_bookmarksModel.rowCount());
    // Removing the rows can move the tree's focus and so run OnChangeFolder. CloseDatabase has
    // closed the catalogue by then, so that call ends at its IsOpen test.
    m_folderModel.removeRows(0, m_folderModel.rowCount());
    m_contents.Clear();
    // The hits of a library search name their catalogues: they stay, so that one of
    // another catalogue can be opened from the list.
    if (!m_searchModel.FromLibrary())
        m_searchModel.ClearHits();
    m_searchModel.SetOpenCatalogue({});
    m_propertiesModel.removeRows(0, m_propertiesModel.rowCount());
    m_comment.clear();
    m_text.clear();
    m_statusPath.clear();
    BuildTabImages();
}

// The tree has a single top row while a catalogue is shown and none otherwise; callers have to
// expect null.
QStandardItem *TDialogMain::RootNode() const
{
    return m_folderModel.rowCount() > 0 ? m_folderModel.item(0) : nullptr;
}

QStandardItem *TDialogMain::FocusedNode() const
{
    const QModelIndex current = m_folders.currentIndex();
    return current.isValid() ? m_folderModel.itemFromIndex(current) : nullptr;
}

// A persistent index follows its row and becomes invalid when the row is removed. A late answer
// thus gets null here, where a kept item pointer would point to a deleted item.
QStandardItem *TDialogMain::NodeAt(const QPersistentModelIndex &index) const
{
    return index.isValid() ? m_folderModel.itemFromIndex(index) : nullptr;
}

// Making the node current runs OnChangeFolder through the selection model. If it is current
// already, no signal comes and the folder is not read again.
void TDialogMain::SelectNode(QStandardItem *node)
{
    if (!node)
        return;
    m_folders.setCurrentIndex(node->index());
    m_folders.scrollTo(node->index());
}

// Collapsing first lets OnFolderCollapsed move the focus out of the branch before its rows go. A
// node that is not expanded sends no such signal, so Unload is also called here. The node itself
// stays, so the pointer holds; it is expanded at once and its children appear when the answer
// arrives.
void TDialogMain::ReloadNode(QStandardItem *node)
{
    if (!node)
        return;
    m_folders.collapse(node->index());
    m_folderModel.Unload(node, true);
    m_folderModel.Load(node);
    m_folders.expand(node->index());
}

namespace {

// Folders and entries with children become tree nodes; plain files do not.
bool ReadQualifying(TQORBDatabase &database, TQORBFile &record)
{
    // A record that cannot be read does not qualify. The children are looked up just for entries
    // that are not folders.
    return database.ReadEntry(record) && (record.IsFolder() || database.HasChildren(record.ID));
}

// The probe: does the entry have at least one child that becomes a node?
bool ProbeChildren(TQORBDatabase &database, std::int32_t id)
{
    // Looks one level down and stops at the first hit. A folder holding three plain files costs
    // three reads and gives false, although it has children.
    std::vector<std::int32_t> ids;
    database.ReadChildIDs(id, ids);
    for (const std::int32_t child : ids) {
        FilePtr record = TQORBFile::Acquire(child);
        if (ReadQualifying(database, *record))
            return true;
    }
    return false;
}

} // namespace

// The work half of LoadFolderChildren: it gets the database, touches no widget and returns plain
// values from which FillNode builds the items. Besides each child it also probes the
// grandchildren, so the cost grows with both levels.
std::vector<TDialogMain::NodeEntry> TDialogMain::ReadNodeEntries(TQORBDatabase &database,
                                                                 std::int32_t parentId)
{
    std::vector<std::int32_t> ids;
    database.ReadChildIDs(parentId, ids);
    std::vector<NodeEntry> entries;
    for (const std::int32_t id : ids) {
        FilePtr record = TQORBFile::Acquire(id);
        // An entry that cannot be read is left out like a plain file; the rest of the folder still
        // shows.
        if (!ReadQualifying(database, *record))
            continue;
        entries.push_back({id, record->Name, record->Attributes, ProbeChildren(database, id)});
    }
    return entries;
}

void TDialogMain::LoadFolderChildren(QStandardItem *node)
{
    if (!m_catalogue.IsOpen())
        return;
    // The ticket is kept on the node and not compared with one common counter, because several
    // nodes may be loading at once. If a node waiting with ticket 7 is reloaded and gets 8, the
    // answer to 7 no longer matches and is dropped.
    const int ticket = ++m_nodeTicket;
    node->setData(ticket, FolderTreeModel::TicketRole);
    // The answer finds its node through this index, since the node may be deleted before the
    // answer comes.
    const QPersistentModelIndex index(node->index());
    const std::int32_t parentId = node->data(FolderTreeModel::IdRole).toInt();
    m_catalogue.Request<std::vector<NodeEntry>>(
        CatalogueOwner::Wait::Box, this,
        [parentId](TQORBDatabase &database) { return ReadNodeEntries(database, parentId); },
        CatalogueOwner::IfDone([this, index, ticket](std::vector<NodeEntry> entries) {
            RunCommand(kTagChildren, [&] {
                QStandardItem *target = NodeAt(index);
                // A node collapsed, reloaded or opened by a jump meanwhile has moved on.
                if (target && target->data(FolderTreeModel::TicketRole).toInt() == ticket)
                    FillNode(target, entries);
            });
        }));
}

// Replaces the node's children by the entries read. Repainting is off meanwhile, so the tree is
// not redrawn for each row; it must be switched on again on the way out.
void TDialogMain::FillNode(QStandardItem *node, const std::vector<NodeEntry> &entries)
{
    m_folders.setUpdatesEnabled(false);
    if (node->rowCount() > 0)
        node->removeRows(0, node->rowCount());
    node->setData(true, FolderTreeModel::LoadedRole);
    // With the ticket reset, the node no longer counts as waiting for the request just answered.
    node->setData(0, FolderTreeModel::TicketRole);
    for (const NodeEntry &entry : entries) {
        NodeKind kind = NodeKind::Folder;
        QIcon icon = m_folderIcon;
        // The volume bit is tested first, so an entry with both bits becomes a Volume. One with
        // neither is an Archive, a file that has children, and gets the icon for its name.
        if (entry.attributes & faVolume) {
            kind = NodeKind::Volume;
            icon = m_volumeIcon;
        } else if (!(entry.attributes & faDirectory)) {
            kind = NodeKind::Archive;
            icon = EntryIcons::ForEntry(entry.name, false);
        }
        QList<QStandardItem *> child = FolderTreeModel::MakeNode(entry.name, entry.id, kind);
        child.first()->setIcon(icon);
        // The probe's result goes with the node, so that the tree can tell whether it can be
        // opened before its children have been read.
        child.first()->setData(entry.expandable, FolderTreeModel::HasChildrenRole);
        node->appendRow(child);
    }
    // Corrects the earlier probe by what was really found: a node whose subfolders have been
    // deleted since loses the mark.
    node->setData(!entries.empty(), FolderTreeModel::HasChildrenRole);
    // The rows were added in the order of the catalogue, so they are put into the order chosen in
    // the header.
    m_folderModel.SortChildren(node, m_folderModel.SortOrder());
    m_folders.setUpdatesEnabled(true);
}

void TDialogMain::OnFolderCollapsed(const QModelIndex &index)
{
    RunCommand(kTagCollapse, [&] {
        // The focused folder inside the collapsed branch would vanish with it: the
        // collapsed folder takes the focus and its contents show.
        for (QModelIndex up = m_folders.currentIndex().parent(); up.isValid(); up = up.parent()) {
            if (up == index) {
                // The search starts at the parent of the focused folder, so focus on the collapsed
                // folder itself, or outside the branch, is left alone. The move has to precede
                // Unload, which takes the rows of the branch away.
                m_folders.setCurrentIndex(index);
                break;
            }
        }
        // A collapsed node loads afresh from the catalogue when it is opened again.
        m_folderModel.Unload(m_folderModel.itemFromIndex(index));
    });
}

// Starts two independent reads for the focused folder, its entries and its path for the status
// bar, and empties the notes at once so that they do not belong to the folder left behind.
void TDialogMain::OnChangeFolder()
{
    RunCommand(kTagFolder, [&] {
        QStandardItem *node = FocusedNode();
        if (!node || !m_catalogue.IsOpen())
            return;
        const std::int32_t id = node->data(FolderTreeModel::IdRole).toInt();
        FillFilesPanel(id);
        // The notes are read once the folder's rows are in (ShowFiles): read now,
        // they would be read twice.
        ++m_notesTicket;
        ShowNotes({});
        // Compared in the answer alone, so that a slow path cannot overwrite that of a folder
        // chosen later. The files and notes tickets are also read in the work functions, to skip
        // outdated reads early.
        const int ticket = ++m_statusTicket;
        m_catalogue.Request<QString>(
            CatalogueOwner::Wait::Box, this,
            [id](TQORBDatabase &database) { return database.GetEntryPath(id, 0); },
            CatalogueOwner::IfDone([this, ticket](QString path) {
                if (ticket == m_statusTicket)
                    m_statusPath.setText(path);
            }));
    });
}

// Empties the list, reads the folder with its notes and attachments, and hands the rows to
// ShowFiles. The folder's own record is read first, so that a deleted folder is told apart from an
// empty one.
void TDialogMain::FillFilesPanel(std::int32_t folderId)
{
    RunCommand(kTagFiles, [&] {
        if (!m_catalogue.IsOpen())
            return;
        m_contents.Clear();
        // Until the answer comes, FocusFileRowOf notes down the wanted entry instead of looking
        // for it in the emptied list.
        m_filesPending = true;
        const int ticket = ++m_filesTicket;
        struct FolderRead {
            std::shared_ptr<TQORBFileList> records;
            bool gone = false; // deleted by another client since the tree showed it
        };
        m_catalogue.Request<FolderRead>(
            CatalogueOwner::Wait::Cursor, this,
            [this, ticket, folderId](TQORBDatabase &database) {
                FolderRead read;
                if (ticket != m_filesTicket.load())
                    return read; // another folder was chosen meanwhile
                if (folderId != 0) {
                    FilePtr self = TQORBFile::Acquire(folderId);
                    read.gone = !database.ReadEntry(*self);
                    if (read.gone)
                        return read;
                }
                read.records = std::make_shared<TQORBFileList>();
                database.ReadChildren(folderId, *read.records);
                for (const FilePtr &record : *read.records) {
                    database.ReadNotes(*record);
                    database.ReadAttach(*record);
                }
                return read;
            },
            [this, ticket](CatalogueOwner::Answer<FolderRead> answer) {
                if (ticket != m_filesTicket.load())
                    return;
                // A skipped read or a deleted folder gives no record list, so the pointer is
                // tested before ShowFiles takes the records from it. An empty folder does give a
                // list, with no rows, and takes the normal way.
                if (!answer.IsDone() || !answer.result.records) {
                    // Closed, failed or gone: the panel stays empty and waits for nothing.
                    m_filesPending = false;
                    m_rowToFocus = -1;
                    if (answer.IsDone() && answer.result.gone)
                        RunCommand(kTagFiles, [&] {
                            ShowMessage(QStringLiteral("msgEntryGone"));
                            OnViewRefresh(); // the tree as the catalogue has it now
                        });
                    return;
                }
                RunCommand(kTagFiles, [&] { ShowFiles(std::move(*answer.result.records)); });
                // Asked for after the rows are shown, so that the list does not wait for the
                // folder totals.
                FillFolderTotals(ticket);
            });
    });
}

// Adds the totals of the subfolders to rows already shown. It takes the ticket of the rows instead
// of drawing a new one, so choosing another folder outdates both. The IDs are gathered beforehand,
// so the work function uses its own copy and not m_contents.
void TDialogMain::FillFolderTotals(int ticket)
{
    std::vector<std::int32_t> folders;
    for (const FilePtr &record : m_contents.Records())
        if (record->IsFolder())
            folders.push_back(record->ID);
    if (folders.empty())
        return;
    m_catalogue.Request<FolderTotalMap>(
        CatalogueOwner::Wait::None, this,
        [this, ticket, folders](TQORBDatabase &database) {
            FolderTotalMap totals;
            if (ticket != m_filesTicket.load())
                return totals; // another folder is shown by now
            // A folder without a total is left out of the map, not entered as zero.
            for (const std::int32_t id : folders)
                if (const std::optional<FolderTotal> total = database.FolderTotalOf(id))
                    totals.emplace(id, *total);
            return totals;
        },
        [this, ticket](CatalogueOwner::Answer<FolderTotalMap> answer) {
            if (ticket == m_filesTicket.load() && answer.IsDone())
                m_contents.SetTotals(std::move(answer.result));
        });
}

void TDialogMain::ShowFiles(TQORBFileList records)
{
    // Cleared before the rows go in: from here on FocusFileRowOf can search the list itself.
    m_filesPending = false;
    m_files.setUpdatesEnabled(false);
    m_contents.Replace(std::move(records)); // the Files list and the Images view follow
    const int wanted = m_rowToFocus >= 0 ? m_filesModel.RowOfEntry(m_rowToFocus) : -1;
    m_rowToFocus = -1;
    if (m_filesModel.rowCount() > 0) {
        // A wanted row 5 is taken as it is; with nothing wanted, or an entry that is not in the
        // list, -1 becomes 0 and the first row gets the focus.
        const QModelIndex row = m_filesModel.index(std::max(wanted, 0), 0);
        m_files.setCurrentIndex(row);
        m_files.scrollTo(row);
    }
    m_files.setUpdatesEnabled(true);
    // NoUpdate makes the first image current without selecting it, so no selectionChanged is sent
    // and no further notes read starts from here.
    if (m_imagesModel.rowCount() > 0)
        m_images.selectionModel()->setCurrentIndex(m_imagesModel.index(0, 0), QItemSelectionModel::NoUpdate);
    SetContentTabImage(m_filesTabs.widget(1), m_imagesModel.rowCount() > 0);
    // The row that has just taken the focus shows its notes.
    OnUpdateNotesPanel();
}

// While a folder is still loading the ID is kept for ShowFiles, and a later call replaces it.
// Otherwise the row is focused at once; an ID not in the list leaves the focus where it is.
void TDialogMain::FocusFileRowOf(std::int32_t id)
{
    if (m_filesPending) {
        m_rowToFocus = id;
        return;
    }
    const int row = m_filesModel.RowOfEntry(id);
    if (row >= 0) {
        m_files.setCurrentIndex(m_filesModel.index(row, 0));
        m_files.scrollTo(m_filesModel.index(row, 0));
    }
}

void TDialogMain::OnUpdateNotesPanel()
{
    RunCommand(kTagNotes, [&] {
        const std::int32_t id = EntryOfFocusedView(false); // the Search list feeds no notes
        // Raised before the checks, so that a move to no entry also outdates the read of the
        // previous one; its notes would otherwise appear in the cleared panel.
        const int ticket = ++m_notesTicket;
        if (!m_catalogue.IsOpen() || id <= 0) {
            ShowNotes({});
            return;
        }
        m_catalogue.Request<EntryNotes>(
            CatalogueOwner::Wait::Cursor, this,
            [this, ticket, id](TQORBDatabase &database) {
                EntryNotes notes;
                if (ticket != m_notesTicket.load())
                    return notes; // outdated: dropped on arrival
                FilePtr record = TQORBFile::Acquire(id);
                // If the entry or its notes cannot be read, empty notes are returned and the
                // panels are cleared.
                if (!database.ReadEntry(*record) || !database.ReadNotes(*record))
                    return notes;
                notes.comment = record->Comment;
                notes.properties = record->Properties;
                // The attachment is read just when it is text, so other kinds are not loaded for
                // this panel.
                if (record->AttachType == atText && database.ReadAttach(*record)) {
                    const QByteArray &bytes = record->AttachData;
                    // The text ends at the first zero byte: of "abc", a zero and "def" just "abc"
                    // is shown. Without a zero all bytes are taken.
                    const qsizetype zero = bytes.indexOf('\0');
                    notes.text = QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
                }
                return notes;
            },
            CatalogueOwner::IfDone([this, ticket](EntryNotes notes) {
                if (ticket == m_notesTicket.load())
                    RunCommand(kTagNotes, [&] { ShowNotes(notes); });
            }));
    });
}

// Fills the three notes panels and sets their tab marks. Empty notes serve to clear them: no
// property rows, no texts and three empty marks.
void TDialogMain::ShowNotes(const EntryNotes &notes)
{
    m_propertiesModel.removeRows(0, m_propertiesModel.rowCount());
    m_comment.setPlainText(notes.comment);
    m_text.setPlainText(notes.text);
    for (const PropertyLine &line : SplitProperties(notes.properties)) {
        auto name = std::make_unique<QStandardItem>(line.first);
        name->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto value = std::make_unique<QStandardItem>(PropertyValueText(line.second));
        // The tooltip is set when the value shown differs from the stored one, so the original
        // stays visible to the user.
        if (value->text() != line.second)
            value->setToolTip(line.second); // the value as stored
        // The model takes ownership of both items with the row, so the unique_ptrs let go of them
        // here.
        m_propertiesModel.appendRow({name.release(), value.release()});
    }
    // Sorted by name before the first row is focused, so the focus lands on the top row as
    // displayed.
    m_propertiesModel.sort(0);
    if (m_propertiesModel.rowCount() > 0)
        m_properties.setCurrentIndex(m_propertiesModel.index(0, 0));
    SetContentTabImage(m_notesTabs.widget(2), m_propertiesModel.rowCount() > 0);
    SetContentTabImage(m_notesTabs.widget(3), !m_comment.toPlainText().isEmpty());
    SetContentTabImage(m_notesTabs.widget(4), !m_text.toPlainText().isEmpty());
}

} // namespace quorbis
