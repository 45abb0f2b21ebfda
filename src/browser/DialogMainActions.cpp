// The main window's actions, menus and toolbar, and the catalogue commands.

#include "browser/DialogMain.h"

#include "browser/DialogAbout.h"
#include "search/gui/DialogLibrary.h"

#include "catalogue/CatalogueAddress.h"
#include "catalogue/QORBDatabase.h"
#include "catalogue/ServerLogins.h"
#include "shell/ErrorReport.h"
#include "shell/WaitIndicator.h"
#include "shell/gui/FileDialogSpec.h"
#include "shell/Languager.h"
#include "shell/gui/LanguagerForms.h"
#include "shell/gui/CommandFailure.h"
#include "tools/gui/DialogCompress.h"
#include "tools/gui/DialogExport.h"
#include "tools/gui/DialogImport.h"
#include "tools/gui/DialogRepair.h"
#include "tools/gui/DialogTotal.h"

#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>

namespace quorbis {

namespace {

// Turns one table of actions into the window's menus, toolbar and pop-up, and runs the commands
// that create, open, close and maintain catalogues. BuildActions must run before BuildMenus,
// because the menus fetch their entries by object name from m_actions. The Open dialog, the recent
// list and the command line meet in OpenChecked, which leads through OpenReported, for a server by
// way of OpenServer, to OpenDatabase. Outcomes arrive later in callbacks, so these capture names
// by value and enter RunCommand again. The tags below tell RunCommand which kind of command is
// running.
const char kTagNew[] = "{0E7B3D95-A2C6-4F18-9B4D-6C1A8E3F2D70}";
const char kTagOpenCommand[] = "{D3A85F2C-71E9-4B06-8C4A-5F2E9B1D7C38}";
const char kTagRecent[] = "{61F4C8B2-D09A-4E73-A5B1-3E7D2C9F8A04}";
const char kTagServer[] = "{93D1E6B4-2A7F-4C58-B0E9-5F3A8C16D27B}";
const char kTagLost[] = "{1F84C3A9-6D2E-4B70-9A5C-E7B20D4F8136}";
const char kTagStartup[] = "{B7C2E5A9-4D18-4F3B-9E06-8A5D1F3C7B92}";
const char kTagDatabaseTool[] = "{4F8A2C61-B37D-4E90-A5C2-9D16E7B3F048}";
const char kTagFolderTool[] = "{C0D59E27-6A1B-4F3C-8E74-B2A98D51C6E3}";
const char kTagLibrary[] = "{4D7B2E91-C35A-4F08-9B61-E2A07C8D5F13}";

// One row of the action table. The texts are read as Latin-1, an empty shortcut gives an action
// without a key, and ready becomes the action's first enabled state.
struct ActionInfo {
    const char *name;
    const char *caption;
    const char *hint;
    const char *shortcut;
    bool ready; // built in this version; the rest stay disabled until their windows exist
};

// Each name is "act", a capitalised category word and the rest, since CategoryOf cuts the category
// out of it. The code below calls methods on what Action() returns without testing for null, so a
// name used there must have a row here. Up, Down and Volume name their keys only in the hint;
// their shortcut column stays empty.
const ActionInfo kActions[] = {
    {"actDatabaseNew", "New...", "Create new database", "Ctrl+N", true},
    {"actDatabaseOpen", "Open...", "Open existing database", "Ctrl+O", true},
    {"actDatabaseServer", "Server...", "Open or create a database on a database server", "", true},
    {"actDatabasePassword", "Secure...", "Set or remove the database password", "", true},
    {"actDatabaseClose", "Close", "Close the opened database", "", true},
    {"actDatabaseLibrary", "&Library...", "Choose the catalogues a library search looks through", "", true},
    {"actDatabaseRepair", "Repair...", "Repair a corrupted database file", "", true},
    {"actDatabaseCompress", "Compress...", "Compress the database file", "", true},
    {"actFolderAdd", "Add...", "Add a new folder", "Alt+A", true},
    {"actFolderDelete", "Delete", "Delete existing folder", "Alt+D", true},
    {"actFolderImport", "Import...", "Create a new folder and import the content from the existing database", "", true},
    {"actFolderExport", "Export...", "Export the content from the selected folder into a new database", "", true},
    {"actFolderSize", "Total size...", "Calculate the total folder size", "Alt+T", true},
    {"actFolderRescan", "Rescan...", "Scan the volume folder again and update it in place", "", true},
    {"actFolderVerify", "Verify...", "Read the volume's disc or folder again and compare it with the catalogue", "", true},
    {"actFolderMove", "Move", "Change a folder location", "Alt+M", true},
    {"actFolderProperties", "Properties...", "Edit file or folder properties", "Alt+Return", true},
    {"actFolderSearch", "Search...", "Search for files in the selected folder", "Ctrl+Alt+S", true},
    {"actFolderSearchExpress", "Express search...", "Express search for files in the selected folder", "Alt+S", true},
    {"actFolderDuplicates", "Find duplicates...", "Find the files that occur more than once in the selected folder", "", true},
    {"actFolderReport", "Report...", "Produce a report for the selected folder", "Alt+R", true},
    {"actFolderCover", "Cover editor....", "Print a cover for the compact disc box", "Alt+C", true},
    {"actFolderExplorer", "Explore...", "Run Windows explorer with the selected folder or file", "Alt+E", true},
    {"actFolderExplorerDrive", "Explore drive...", "", "", true},
    {"actFolderUp", "Up", "Move to the parent folder (Backspace)", "", true},
    {"actFolderDown", "Down", "Move to the child folder (Enter)", "", true},
    {"actFolderVolume", "Volume", "Go to the volume folder (Ctrl+Home)", "", true},
    {"actViewFiles", "Files panel", "Switch to the files panel", "Alt+1", true},
    {"actViewImages", "Images panel", "Switch to the images panel", "Alt+2", true},
    {"actViewSearch", "Search panel", "Switch to the search panel", "Alt+3", true},
    {"actViewBookmarks", "Bookmark panel", "Switch to the bookmark panel", "Alt+4", true},
    {"actViewProperties", "Property panel", "Switch to the property panel", "Alt+5", true},
    {"actViewComment", "Comment panel", "Switch to the comment panel", "Alt+6", true},
    {"actViewText", "Text panel", "Switch to the text panel", "Alt+7", true},
    {"actViewRefresh", "Refresh", "Read the open folders again, with what others saved meanwhile (F5)", "F5", true},
    {"actViewTightenTop", "Tighten top panel", "Tighten the top panel", "Ctrl+Up", true},
    {"actViewTightenBottom", "Tighten bottom panel", "Tighten the bottom panel", "Ctrl+Down", true},
    {"actViewSearchAdvanced", "Advanced search view", "Toggle the search panel state", "", true},
    {"actViewFilesAdvanced", "Advanced files view", "Toggle the files panel state", "", true},
    {"actSoundsPlay", "Play sounds", "Play selected sounds", "Ctrl+Right", true},
    {"actSoundsStop", "Stop sounds", "Stop playing all pending sounds", "Ctrl+Left", true},
    {"actSoundsVolumeUp", "Volume up", "Increase sounds volume", "Ctrl+Alt+Right", true},
    {"actSoundsVolumeDown", "Volume down", "Decrease sound volume", "Ctrl+Alt+Left", true},
    {"actHelpContent", "Content", "Show help content", "Shift+F1", true},
    {"actHelpIndex", "Index...", "Show help index page", "", true},
    {"actHelpSearch", "Search...", "Show help search page", "", true},
    {"actHelpSupport", "Technical support", "Request for a technical support", "", true},
    {"actHelpAbout", "About...", "Show program about dialog", "", true},
    {"actSystemExit", "Exit", "Exit program", "Alt+F4", true},
    {"actBookmarkAdd", "Add", "Add a new bookmark", "", true},
    {"actBookmarkDelete", "Delete", "Delete the bookmark", "", true},
};

// The action list's category: the word after "act" ("actFolderAdd": "Folder").
QString CategoryOf(const char *name)
{
    // Skips the three letters of "act". The scan starts at 1 because the word's first letter is a
    // capital and would stop it at once. "actFolderSearchExpress" gives "FolderSearchExpress"; the
    // loop stops at the "S" at index 6, and the first six characters are "Folder".
    const QString word = QString::fromLatin1(name + 3);
    qsizetype end = 1;
    while (end < word.size() && word.at(end).isLower())
        ++end;
    const QString category = word.left(end);
    // The bookmark actions are named in the singular but their category is plural, so
    // "actBookmarkAdd" lands in "Bookmarks". "actSoundsPlay" already yields "Sounds" and passes
    // unchanged.
    return category == QLatin1String("Bookmark") ? QStringLiteral("Bookmarks") : category;
}

} // namespace

// Returns null for a name that AddAction never registered. A misspelt name therefore shows up only
// at run time, in the caller that uses the pointer.
QAction *TDialogMain::Action(const QString &name) const
{
    const auto it = m_actions.find(name);
    return it == m_actions.end() ? nullptr : it->second;
}

QAction *TDialogMain::AddAction(const QString &name, const QString &caption, const QString &hint,
                                const QKeySequence &shortcut)
{
    // Adding the action to the window itself, and not just to a menu, keeps its shortcut working
    // even when no menu or toolbar shows it.
    QAction *action = addAction(caption); // owned by the window
    action->setObjectName(name);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    action->setShortcut(shortcut);
    // The name is the key by which menus, icons and other commands find the action. A second
    // action of the same name would take over the entry while the first stayed in the window.
    m_actions[name] = action;
    return action;
}

// Creates the table's actions first and connects them afterwards, since the connections look them
// up by name. The tab pages must exist by now: the panel actions below take their page pointers
// from the two tab widgets.
void TDialogMain::BuildActions()
{
    for (const ActionInfo &info : kActions) {
        QAction *action = AddAction(QString::fromLatin1(info.name), QString::fromLatin1(info.caption),
                                    QString::fromLatin1(info.hint),
                                    QKeySequence(QString::fromLatin1(info.shortcut)));
        action->setEnabled(info.ready);
        action->setProperty("category", CategoryOf(info.name));
    }
    connect(Action(QStringLiteral("actDatabaseNew")), &QAction::triggered, this, [this] { OnDatabaseNew(); });
    connect(Action(QStringLiteral("actDatabaseOpen")), &QAction::triggered, this, [this] { OnDatabaseOpen(); });
    connect(Action(QStringLiteral("actDatabaseServer")), &QAction::triggered, this, [this] {
        // Works on a copy of what the dialog showed last. When the open catalogue's name parses as
        // a server address, that address replaces the remembered one, so the dialog starts at the
        // catalogue in use.
        ServerChoice initial = m_lastServer;
        if (const auto open = CatalogueAddress::Parse(m_catalogue.FileName()))
            initial.address = *open;
        OnDatabaseServer(initial);
    });
    connect(&m_catalogue, &CatalogueOwner::ConnectionLost, this, &TDialogMain::OnConnectionLost);
    connect(Action(QStringLiteral("actDatabaseClose")), &QAction::triggered, this, [this] { OnDatabaseClose(); });
    connect(Action(QStringLiteral("actDatabaseLibrary")), &QAction::triggered, this,
            [this] { RunCommand(kTagLibrary, [&] { DialogLibrary::Execute(m_recents, this); }); });
    // Leaves through QWidget::close, so Exit passes closeEvent just as closing the window by its
    // frame does.
    connect(Action(QStringLiteral("actSystemExit")), &QAction::triggered, this, &QWidget::close);
    ConnectSoundActions();
    ConnectHelpActions();
    ConnectRescanAction();
    connect(Action(QStringLiteral("actDatabasePassword")), &QAction::triggered, this, [this] { OnDatabasePassword(); });
    connect(Action(QStringLiteral("actFolderAdd")), &QAction::triggered, this, [this] { OnFolderAdd(); });
    connect(Action(QStringLiteral("actFolderDelete")), &QAction::triggered, this, [this] { OnFolderDelete(); });
    connect(Action(QStringLiteral("actFolderMove")), &QAction::triggered, this, [this] { OnFolderMove(); });
    connect(Action(QStringLiteral("actFolderExplorer")), &QAction::triggered, this, [this] { OnFolderExplorer({}); });
    connect(Action(QStringLiteral("actHelpSupport")), &QAction::triggered, this, [this] { OnHelpSupport(); });
    connect(Action(QStringLiteral("actHelpAbout")), &QAction::triggered, this, [this] { TDialogAbout::Execute(this); });
    connect(Action(QStringLiteral("actFolderProperties")), &QAction::triggered, this, [this] { OnFolderProperties(); });
    connect(Action(QStringLiteral("actBookmarkAdd")), &QAction::triggered, this, [this] { OnBookmarkAdd(); });
    connect(Action(QStringLiteral("actBookmarkDelete")), &QAction::triggered, this, [this] { OnBookmarkDelete(); });
    connect(Action(QStringLiteral("actFolderSearch")), &QAction::triggered, this, [this] { OnFolderSearch(); });
    connect(Action(QStringLiteral("actFolderSearchExpress")), &QAction::triggered, this, [this] { OnFolderSearchExpress(); });
    connect(Action(QStringLiteral("actFolderReport")), &QAction::triggered, this, [this] { OnFolderReport(); });
    connect(Action(QStringLiteral("actFolderDuplicates")), &QAction::triggered, this, [this] { OnFolderDuplicates(); });
    connect(Action(QStringLiteral("actFolderCover")), &QAction::triggered, this, [this] { OnFolderCover(); });
    connect(Action(QStringLiteral("actFolderUp")), &QAction::triggered, this, [this] { OnFolderUp(); });
    connect(Action(QStringLiteral("actFolderDown")), &QAction::triggered, this, [this] { OnFolderDown(); });
    connect(Action(QStringLiteral("actFolderVolume")), &QAction::triggered, this, [this] { OnFolderVolume(); });
    connect(Action(QStringLiteral("actDatabaseCompress")), &QAction::triggered, this, [this] { OnDatabaseTool(true); });
    connect(Action(QStringLiteral("actDatabaseRepair")), &QAction::triggered, this, [this] { OnDatabaseTool(false); });
    // The three folder tools share one handler, which tells them apart by the action name that
    // each connection carries as its own copy.
    for (const char *name : {"actFolderImport", "actFolderExport", "actFolderSize"})
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this,
                [this, action = QString::fromLatin1(name)] { OnFolderTool(action); });
    // Pairs each panel action with a page by its tab position: Files and Images are 0 and 1 of the
    // upper tabs, Search to Text are 0 to 4 of the lower ones. Whoever changes the order in which
    // the pages are added must change these numbers too.
    const std::pair<const char *, QWidget *> panels[] = {
        {"actViewFiles", m_filesTabs.widget(0)},       {"actViewImages", m_filesTabs.widget(1)},
        {"actViewSearch", m_notesTabs.widget(0)},      {"actViewBookmarks", m_notesTabs.widget(1)},
        {"actViewProperties", m_notesTabs.widget(2)},  {"actViewComment", m_notesTabs.widget(3)},
        {"actViewText", m_notesTabs.widget(4)}};
    // The page goes into a capture of its own, because a structured binding cannot be captured by
    // name before C++20. The pointer is taken once here, so the action keeps meaning that page
    // even if its tab moves.
    for (const auto &[name, page] : panels)
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this,
                [this, target = page] { OnViewPanel(target); });
    connect(Action(QStringLiteral("actViewRefresh")), &QAction::triggered, this, [this] { OnViewRefresh(); });
    connect(Action(QStringLiteral("actViewTightenTop")), &QAction::triggered, this, [this] { OnViewTighten(true); });
    connect(Action(QStringLiteral("actViewTightenBottom")), &QAction::triggered, this, [this] { OnViewTighten(false); });
    QAction *searchAdvanced = Action(QStringLiteral("actViewSearchAdvanced"));
    QAction *filesAdvanced = Action(QStringLiteral("actViewFilesAdvanced"));
    searchAdvanced->setCheckable(true);
    // Checked before the toggled signal is connected, so the Search view does not hear of it. That
    // is why SetPreviewEnabled(true) is called by hand below; the Files action starts unchecked
    // and needs no such call.
    searchAdvanced->setChecked(true);
    filesAdvanced->setCheckable(true);
    connect(searchAdvanced, &QAction::toggled, &m_search, &PreviewTreeView::SetPreviewEnabled);
    connect(filesAdvanced, &QAction::toggled, &m_files, &PreviewTreeView::SetPreviewEnabled);
    m_search.SetPreviewEnabled(true);

    // Theme icon names by action. Where the icon theme lacks a name, QIcon::fromTheme gives a null
    // icon and the action simply shows none. The pop-up's items copy their icons from these
    // actions.
    const struct { const char *icon; const char *action; } icons[] = {
        {"document-new", "actDatabaseNew"}, {"document-open", "actDatabaseOpen"},
        {"list-add", "actFolderAdd"}, {"edit-delete", "actFolderDelete"},
        {"edit-find", "actFolderSearch"}, {"system-search", "actFolderSearchExpress"},
        {"media-optical", "actFolderCover"}, {"x-office-document", "actFolderReport"},
        {"edit-copy", "actFolderDuplicates"},
        {"document-properties", "actFolderProperties"}, {"go-up", "actFolderUp"},
        {"go-down", "actFolderDown"}, {"go-home", "actFolderVolume"},
        {"media-playback-start", "actSoundsPlay"}, {"media-playback-stop", "actSoundsStop"},
        {"audio-volume-high", "actSoundsVolumeUp"}, {"audio-volume-low", "actSoundsVolumeDown"},
        {"help-contents", "actHelpContent"}, {"application-exit", "actSystemExit"},
        {"help-about", "actHelpAbout"}, {"bookmark-new", "actBookmarkAdd"},
        {"list-remove", "actBookmarkDelete"}, {"system-file-manager", "actFolderExplorer"},
        {"drive-harddisk", "actFolderExplorerDrive"}, {"dialog-password", "actDatabasePassword"},
        {"go-jump", "actFolderMove"}};
    for (const auto &entry : icons)
        Action(QString::fromLatin1(entry.action))->setIcon(QIcon::fromTheme(QString::fromLatin1(entry.icon)));
}

// Hands the same QAction objects to the menu bar, the toolbar and the bookmarks' menu and toolbar,
// so that enabling, renaming or retranslating an action shows in all of them at once. The Files
// pop-up is the exception and gets items of its own from AddPopupItem.
void TDialogMain::BuildMenus()
{
    // A name that begins with "-" stands for a separator; everything else is looked up as an
    // action and must have been made by BuildActions.
    const auto add = [this](QMenu *menu, std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (*name == '-')
                menu->addSeparator();
            else
                menu->addAction(Action(QString::fromLatin1(name)));
        }
    };
    QMenu *database = menuBar()->addMenu(QStringLiteral("Data&base"));
    database->setObjectName(QStringLiteral("miDatabase"));
    add(database, {"actDatabaseNew", "actDatabaseOpen", "actDatabaseServer", "actDatabasePassword", "actDatabaseClose", "-"});
    add(database, {"actDatabaseLibrary", "-"});
    // The Recent submenu is a member because RebuildRecentMenu empties and refills it while the
    // program runs. Adding an existing menu does not pass its ownership to the Database menu.
    m_recentMenu.setTitle(QStringLiteral("Recent"));
    m_recentMenu.setObjectName(QStringLiteral("miDatabaseRecent"));
    database->addMenu(&m_recentMenu);
    QMenu *tools = database->addMenu(QStringLiteral("Tools"));
    tools->setObjectName(QStringLiteral("miDatabaseTools"));
    add(tools, {"actDatabaseRepair", "actDatabaseCompress"});
    add(database, {"-", "actSystemExit"});

    QMenu *folder = menuBar()->addMenu(QStringLiteral("&Folder"));
    folder->setObjectName(QStringLiteral("miFolder"));
    add(folder, {"actFolderAdd", "actFolderDelete", "actFolderImport", "actFolderExport",
                 "actFolderSize", "actFolderRescan", "actFolderVerify", "actFolderMove", "actFolderProperties", "-", "actFolderSearch",
                 "actFolderSearchExpress", "actFolderDuplicates", "-", "actFolderReport", "actFolderCover", "-"});
    QMenu *explorer = folder->addMenu(QStringLiteral("Explorer"));
    explorer->setObjectName(QStringLiteral("miFolderExplorer"));
    add(explorer, {"actFolderExplorer"});
    AddDriveItems(*explorer);
    QMenu *sound = folder->addMenu(QStringLiteral("Sound"));
    sound->setObjectName(QStringLiteral("miFolderSound"));
    add(sound, {"actSoundsPlay", "actSoundsStop", "actSoundsVolumeUp", "actSoundsVolumeDown"});

    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("miView"));
    QMenu *language = view->addMenu(QStringLiteral("Language"));
    language->setObjectName(QStringLiteral("miViewLanguage"));
    const std::pair<const char *, const char *> items[] = {{"miViewLanguageEng", "English (ENG)"},
                                                           {"miViewLanguageRus", "Russian (RUS)"}};
    // The tag is the index that ApplyLanguage passes to TLanguager and that is compared with its
    // current index here: 0 is English, 1 is Russian. A new language needs a row above, a higher
    // loop limit and the matching index in TLanguager.
    for (int tag = 0; tag < 2; ++tag) {
        QAction *item = language->addAction(QString::fromUtf8(items[tag].second));
        item->setObjectName(QString::fromLatin1(items[tag].first));
        item->setCheckable(true);
        item->setChecked(TLanguager::Instance().Index() == tag);
        // An action group is exclusive unless told otherwise, so choosing one language takes the
        // check mark off the other without further code.
        m_languages.addAction(item);
        connect(item, &QAction::triggered, this, [this, tag] { ApplyLanguage(tag); });
    }
    add(view, {"actViewRefresh", "-", "actViewTightenTop", "actViewTightenBottom", "-", "actViewSearchAdvanced",
               "actViewFilesAdvanced", "-", "actViewFiles", "actViewImages", "actViewSearch",
               "actViewBookmarks", "actViewProperties", "actViewComment", "actViewText"});

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("miHelp"));
    add(help, {"actHelpContent", "actHelpIndex", "actHelpSearch", "-", "actHelpSupport", "-",
               "actHelpAbout"});

    BuildFilesPopup();
    for (const char *name : {"actBookmarkAdd", "actBookmarkDelete"}) {
        m_bookmarksMenu.addAction(Action(QString::fromLatin1(name)));
        m_bookmarksToolbar.addAction(Action(QString::fromLatin1(name)));
    }

    m_toolbar.setObjectName(QStringLiteral("tbarToolbar"));
    m_toolbar.setMovable(false);
    m_toolbar.setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(&m_toolbar);
    const char *const toolbar[] = {"actDatabaseNew", "actDatabaseOpen", "-", "actFolderAdd",
                                   "actFolderDelete", "actFolderSearch", "actFolderSearchExpress",
                                   "actFolderCover", "actFolderReport", "actFolderProperties", "-",
                                   "actFolderUp", "actFolderDown", "actFolderVolume", "-",
                                   "actSoundsPlay", "actSoundsStop", "actSoundsVolumeUp",
                                   "actSoundsVolumeDown", "-", "actHelpContent"};
    for (const char *name : toolbar) {
        if (*name == '-')
            m_toolbar.addSeparator();
        else
            m_toolbar.addAction(Action(QString::fromLatin1(name)));
    }
    // The toolbar's pattern: one-pixel lines, every odd one 10 % darker.
    QImage pattern(120, 120, QImage::Format_RGB32);
    // The two colours come from the palette's button colour at the time the menus are built. Each
    // component is scaled and rounded by itself: a face value of 240 gives 216 for the dark line.
    const QColor face = palette().color(QPalette::Button);
    const QColor dark(qMin(255, qRound(face.red() * 0.9)), qMin(255, qRound(face.green() * 0.9)),
                      qMin(255, qRound(face.blue() * 0.9)));
    // Row 0 is the plain face colour and row 1 the dark one. As the height is even, the pattern
    // ends on a dark row and joins without a visible seam when it repeats.
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
            pattern.setPixel(x, y, (y % 2 ? dark : face).rgb());
    m_toolbarPattern = QPixmap::fromImage(pattern);
    QPalette toolbarPalette = m_toolbar.palette();
    // The brush keeps the face colour too: styles derive shades and text colours from it.
    toolbarPalette.setBrush(QPalette::Window, QBrush(face, m_toolbarPattern));
    m_toolbar.setPalette(toolbarPalette);
    // A child widget does not fill its background by default and lets its parent's show through;
    // this makes the toolbar paint the Window brush set above.
    m_toolbar.setAutoFillBackground(true);
    // Comes after the actions have their icons, because the entries of the recent list borrow the
    // one of actDatabaseOpen.
    RebuildRecentMenu();
}

// Makes a pop-up item that mirrors text, icon, hint and enabled state of the named action and
// triggers it when chosen. Visibility is not mirrored, so an item the pop-up has hidden is not
// brought back by a change of its action.
QAction *TDialogMain::AddPopupItem(QMenu &menu, const QString &name)
{
    // An item of its own that follows its action: the pop-up hides items by where
    // it opens, and that must not hide the action in the main menu.
    const QAction *source = Action(name);
    QAction *item = menu.addAction(QString());
    item->setObjectName(name + QStringLiteral("Item")); // the language file names the action
    // The key is written into the text after a tab, which a menu shows in its shortcut column, for
    // instance "Add...", tab, "Alt+A". Setting it as a real shortcut of the item would give two
    // actions the same key, and Qt treats such a key as ambiguous.
    const auto follow = [item, source] {
        const QString keys = source->shortcut().toString(QKeySequence::NativeText);
        item->setText(keys.isEmpty() ? source->text() : source->text() + QLatin1Char('\t') + keys);
        item->setIcon(source->icon());
        item->setStatusTip(source->statusTip());
        item->setEnabled(source->isEnabled());
    };
    // The first copy has to be made by hand, as the changed signal reports only what happens after
    // the connection. With the item as context, the connection ends when the item is destroyed.
    follow();
    connect(source, &QAction::changed, item, follow);
    connect(item, &QAction::triggered, Action(name), &QAction::trigger);
    // Filed under the action's own name, without the "Item" ending of the object name, so that
    // code which shows or hides items can use the names of the action table.
    m_filesPopupItems[name] = item;
    return item;
}

void TDialogMain::BuildFilesPopup()
{
    m_filesPopup.setObjectName(QStringLiteral("mnuFiles"));
    // setParent without the flags would reset the window type and turn the menu into an ordinary
    // child area of the window. Although the window is now its parent, the menu is not deleted
    // twice: members are destroyed before the base class deletes its remaining children.
    m_filesPopup.setParent(this, m_filesPopup.windowFlags()); // found with the window's widgets, still a popup
    const auto add = [this](QMenu &menu, std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (*name == '-')
                menu.addSeparator();
            else
                AddPopupItem(menu, QString::fromLatin1(name));
        }
    };
    add(m_filesPopup, {"actFolderAdd", "actFolderDelete", "actFolderImport", "actFolderExport",
                       "actFolderSize", "actFolderRescan", "actFolderVerify", "actFolderMove", "actFolderProperties", "-", "actFolderSearch",
                       "actFolderSearchExpress", "-", "actFolderCover", "actFolderReport", "-"});
    QMenu *explorer = m_filesPopup.addMenu(QStringLiteral("Explorer"));
    explorer->setObjectName(QStringLiteral("miFilesExplorer"));
    add(*explorer, {"actFolderExplorer"});
    AddDriveItems(*explorer);
    QMenu *sounds = m_filesPopup.addMenu(QStringLiteral("Sounds"));
    sounds->setObjectName(QStringLiteral("miFilesSounds"));
    add(*sounds, {"actSoundsPlay", "actSoundsStop", "actSoundsVolumeUp", "actSoundsVolumeDown"});
    // The divider and Columns... have no entry in the action table, so they are kept under keys of
    // their own, where they can be found together with the mirrored items.
    m_filesPopupItems[QStringLiteral("miFilesColumnsDivider")] = m_filesPopup.addSeparator();
    QAction *columns = m_filesPopup.addAction(QStringLiteral("Columns..."));
    columns->setObjectName(QStringLiteral("miFilesColumns"));
    connect(columns, &QAction::triggered, this, [this] { OnColumns(); });
    m_filesPopupItems[QStringLiteral("miFilesColumns")] = columns;
    // The tree, both upper lists and the Search list share this one menu. OnFilesPopup runs before
    // the menu is shown, so the items are already adapted to the list it opens on; popup() then
    // returns at once and does not wait for a choice.
    for (QAbstractItemView *list : std::initializer_list<QAbstractItemView *>{&m_folders, &m_files, &m_images, &m_search}) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint &at) {
            OnFilesPopup(list);
            m_filesPopup.popup(list->viewport()->mapToGlobal(at)); // at: viewport coordinates
        });
    }
}

void TDialogMain::ShowMessage(const QString &key, const QString &argument, const QString &reason)
{
    QString text = TLanguager::Instance().GetText(key);
    // An empty argument leaves the text untouched, so a text with a %1 needs one.
    if (!argument.isEmpty())
        text = text.arg(argument);
    // The reason is appended after the %1 was filled; a percent sign and digit inside the reason
    // are therefore shown as they are and not taken for a placeholder.
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n") + reason;
    QMessageBox::warning(this, QStringLiteral("Talvern Quorbis"), text);
}

// Rebuilds the whole submenu from m_recents; clearing it also deletes the old entries, which
// belong to the menu. Whatever changes the list must call this, or the menu goes on offering the
// old names.
void TDialogMain::RebuildRecentMenu()
{
    m_recentMenu.clear();
    for (const QString &fileName : m_recents) {
        // A file name is shown as it is: "&" would make an accelerator.
        QAction *item = m_recentMenu.addAction(QString(fileName).replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setIcon(Action(QStringLiteral("actDatabaseOpen"))->icon());
        // Each entry keeps its own copy of the name and not a position, so a reordered list cannot
        // make it open another catalogue.
        connect(item, &QAction::triggered, this, [this, fileName] { OnRecent(fileName); });
    }
    // With no entries the submenu is greyed out instead of opening empty.
    m_recentMenu.setEnabled(!m_recents.isEmpty());
    UpdateStartHint();
}

namespace {

// File names compare without regard to case, as on the system the list began on.
qsizetype RecentIndex(const QStringList &recents, const QString &fileName)
{
    // Gives the first match or -1. "Disc.db" and "disc.db" count as one entry, also where the file
    // system would tell them apart.
    for (qsizetype i = 0; i < recents.size(); ++i)
        if (recents.at(i).compare(fileName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

// Puts the name at the front of the list. A known name moves there, and a new one pushes out the
// oldest entry once the list is full, so a catalogue appears at most once.
void TDialogMain::AddRecent(const QString &fileName)
{
    const qsizetype known = RecentIndex(m_recents, fileName);
    if (known >= 0) {
        // Moves the stored entry itself, so the spelling first recorded stays even when fileName
        // differs from it in case.
        m_recents.move(known, 0);
    } else {
        // Holds the list at four names: with 4 entries, 4 > 3 drops the last and the new one makes
        // 4 again; with 3 entries nothing is dropped.
        if (m_recents.size() > 3)
            m_recents.removeLast();
        m_recents.prepend(fileName);
    }
    RebuildRecentMenu();
}

// A name that is not in the list leaves it as it is; the menu is rebuilt in either case.
void TDialogMain::RemoveRecent(const QString &fileName)
{
    const qsizetype known = RecentIndex(m_recents, fileName);
    if (known >= 0)
        m_recents.removeAt(known);
    RebuildRecentMenu();
}

void TDialogMain::OnDatabaseNew()
{
    RunCommand(kTagNew, [&] {
        QFileDialog dialog(this);
        m_saveDialogSpec->ApplyTo(dialog);
        // The modes are set after the spec has been applied, so they hold whatever the spec
        // brought along. AnyFile lets the user type the name of a file that does not exist yet.
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDirectory(m_saveFolder);
        m_lastSaveFile.clear(); // a cancelled dialog leaves its setting as it was
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        const QString fileName = dialog.selectedFiles().first();
        m_lastSaveFile = fileName;
        CreateDatabase(fileName);
    });
}

// Closes, creates and then opens, for a file as well as for a server catalogue, whose name comes
// from its address. The creation answers in a callback, and only a true result leads on to
// OpenReported, so a catalogue that could not be made is never opened.
void TDialogMain::CreateDatabase(const QString &fileName)
{
    CloseDatabase(); // the file may be the open catalogue itself
    m_catalogue.Create(fileName, this, [this, fileName](CatalogueOwner::Answer<bool> created) {
        if (created.outcome == CatalogueOwner::Outcome::Failed)
            return; // reported
        RunCommand(kTagNew, [&] {
            if (created.result)
                OpenReported(fileName);
            else
                ShowMessage(QStringLiteral("msgErrDatabaseCreate"), fileName);
        });
    });
}

// Opens the catalogue and shows a message for any result but Opened, then passes the result on.
// The message box waits for the user, so done runs after it has been dismissed and need not report
// the failure again.
void TDialogMain::OpenReported(const QString &fileName, std::function<void(OpenResult)> done)
{
    OpenDatabase(fileName, [this, fileName, done = std::move(done)](OpenResult result) {
        // A result for which OpenResultKey has a text key of its own is told with that text, ahead
        // of the tests below. InUse and Missing have fixed texts; what remains gets the general
        // text with the reason under it.
        if (const QString serverKey = TQORBDatabase::OpenResultKey(result); !serverKey.isEmpty())
            ShowMessage(serverKey, fileName);
        else if (result == OpenResult::InUse)
            ShowMessage(QStringLiteral("msgErrDatabaseShare"), fileName);
        else if (result == OpenResult::Missing)
            ShowMessage(QStringLiteral("msgErrDatabaseExists"), fileName);
        else if (result != OpenResult::Opened)
            ShowMessage(QStringLiteral("msgErrDatabaseOpen"), fileName,
                        TQORBDatabase::OpenResultText(result));
        if (done)
            done(result);
    });
}

// True means that the opening was taken on, not that it succeeded; the outcome reaches the caller
// only through done. False comes back for a missing local file alone, and done is then not called.
// It is not called either when the check for other users fails or the user declines the space
// warning.
bool TDialogMain::OpenChecked(const QString &fileName, bool checkSpace, std::function<void(OpenResult)> done)
{
    // On a server the server keeps the file and its locks: nothing to look at here.
    if (const auto address = CatalogueAddress::Parse(fileName)) {
        OpenServer(*address, std::move(done));
        return true;
    }
    // Tested before anything is closed, so a wrong name costs the user nothing but the message.
    if (!QFileInfo::exists(fileName)) {
        ShowMessage(QStringLiteral("msgErrDatabaseExists"), fileName);
        return false;
    }
    // A file another program holds is refused before the catalogue open now is
    // closed, so that the user keeps it.
    m_catalogue.IsFree(fileName, this,
                       [this, fileName, checkSpace, done = std::move(done)](CatalogueOwner::Answer<bool> free) mutable {
        if (!free.IsDone())
            return; // reported
        RunCommand(kTagOpenCommand, [&] {
            if (!free.result) {
                ShowMessage(QStringLiteral("msgErrDatabaseShare"), fileName);
                if (done)
                    done(OpenResult::InUse);
                return;
            }
            // The Open dialog asks for the space check; the recent list and the command line do
            // not. The tests run from left to right, so the question appears only when the file's
            // folder is short of space, and No is its default button.
            if (checkSpace && !HasFreeSpace(QFileInfo(fileName).absolutePath(), 100)
                && QMessageBox::warning(this, QStringLiteral("Talvern Quorbis"),
                                        TLanguager::Instance().GetText(QStringLiteral("msgDiskSpaceWarning")),
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                       != QMessageBox::Yes)
                return;
            // The callback is moved out of the lambda, which is why the lambda is mutable. Nothing
            // after this line may use done.
            OpenReported(fileName, std::move(done));
        });
    });
    return true;
}

void TDialogMain::OnDatabaseOpen()
{
    RunCommand(kTagOpenCommand, [&] {
        QFileDialog dialog(this);
        m_openDialogSpec->ApplyTo(dialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDirectory(m_openFolder);
        // FreeSpaceConfirmed reads this name too: after a cancelled dialog it is empty, and the
        // tools then check the current directory instead of the last catalogue's folder.
        m_lastOpenFile.clear();
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        const QString fileName = dialog.selectedFiles().first();
        m_lastOpenFile = fileName;
        // The return value is not needed here, because OpenChecked has already told the user about
        // a missing file.
        OpenChecked(fileName, true);
    });
}

void TDialogMain::OnDatabaseServer(const ServerChoice &initial)
{
    RunCommand(kTagServer, [&] {
        const std::optional<ServerChoice> choice = ServerDialog::Execute(initial, this);
        if (!choice)
            return;
        // Remembers the choice for the next dialog but without its password, and with create
        // switched off so that the dialog does not start out on making a catalogue again.
        m_lastServer = *choice;
        m_lastServer.login.password.clear();
        m_lastServer.create = false;
        // Has to come before the opening: OpenServer looks the login up in ServerLogins and would
        // show the dialog once more if it found no user name there.
        ServerLogins::Set(choice->address.Server(), choice->login);
        if (choice->create)
            CreateDatabase(choice->address.Name());
        else
            OpenServer(choice->address, {});
    });
}

// Opens directly when a user name is kept for the server and otherwise hands over to the server
// dialog. That dialog starts an opening of its own without a callback, so done is carried only by
// the direct way and is dropped when the login is missing or refused.
void TDialogMain::OpenServer(const CatalogueAddress &address, std::function<void(OpenResult)> done)
{
    ServerChoice initial = m_lastServer;
    initial.address = address;
    const QString server = address.Server();
    if (ServerLogins::For(server).user.isEmpty()) {
        // Not logged in to that server in this session (Recent, the start-up argument).
        OnDatabaseServer(initial);
        return;
    }
    OpenReported(address.Name(), [this, server, initial, done = std::move(done)](OpenResult result) {
        // Only a refused login brings the dialog back; other failures go on to done. The login is
        // forgotten first, so if the user cancels the dialog, the next opening on that server asks
        // again instead of repeating the refused one.
        if (result == OpenResult::ServerLoginRefused) {
            // Told already; asked again, the password empty.
            ServerLogins::Forget(server);
            OnDatabaseServer(initial);
            return;
        }
        if (done)
            done(result);
    });
}

// Closing also puts the catalogue into the recent list, so the user can pick it there once the
// server answers again.
void TDialogMain::OnConnectionLost(QString address)
{
    RunCommand(kTagLost, [&] {
        // Closed before the message: nothing asks the dead connection meanwhile.
        CloseDatabase();
        // The close may still be on its way; no hourglass over the message.
        const WaitSuspension noWait;
        ShowMessage(QStringLiteral("msgErrServerLost"), address);
    });
}

void TDialogMain::OnRecent(const QString &fileName, std::function<void(OpenResult)> done)
{
    RunCommand(kTagRecent, [&] {
        // Only a missing local file gets past this line, after its message was shown. A server
        // address counts as taken on, so a server that is down does not lead to the question about
        // removing the entry.
        if (OpenChecked(fileName, false, std::move(done)))
            return;
        if (QMessageBox::warning(this, QStringLiteral("Talvern Quorbis"),
                                 TLanguager::Instance().GetText(QStringLiteral("msgRemoveRecentWarning")),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes)
            RemoveRecent(fileName);
    });
}

void TDialogMain::OnDatabaseClose()
{
    CloseDatabase();
}

bool TDialogMain::FreeSpaceConfirmed()
{
    // The volume of the catalogue last chosen in the Open dialog, else the current one.
    const QString where = m_lastOpenFile.isEmpty() ? QDir::currentPath() : QFileInfo(m_lastOpenFile).absolutePath();
    // The question is asked only when the space is short, and No is the default button, so a hasty
    // Enter does not start the tool.
    return HasFreeSpace(where, 100)
           || QMessageBox::warning(this, QStringLiteral("Talvern Quorbis"),
                                   TLanguager::Instance().GetText(QStringLiteral("msgDiskSpaceWarning")),
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                  == QMessageBox::Yes;
}

// Unlike the folder tools this needs no open catalogue, so only the free space is checked before
// the dialog.
void TDialogMain::OnDatabaseTool(bool compress)
{
    RunCommand(kTagDatabaseTool, [&] {
        if (!FreeSpaceConfirmed())
            return;
        // The tools attach the file themselves: the one open here is refused as in use.
        if (compress)
            TDialogCompress::Execute(this);
        else
            TDialogRepair::Execute(this);
    });
}

// Runs the checks from the cheapest need to the largest. Total size only reads and leaves before
// the others; Import alone needs a catalogue that can be written; Import and Export both need free
// space.
void TDialogMain::OnFolderTool(const QString &action)
{
    RunCommand(kTagFolderTool, [&] {
        const QStandardItem *node = RequireFolder();
        if (!node)
            return;
        // The ID is copied now because the node pointer may not outlive the tool's dialog, while
        // the ID is still needed to refill the Files list.
        const std::int32_t folderId = node->data(FolderTreeModel::IdRole).toInt();
        if (action == QStringLiteral("actFolderSize")) {
            TDialogTotal::Execute(m_catalogue, folderId, this);
            return;
        }
        if (action == QStringLiteral("actFolderImport") && !RequireWritable())
            return;
        if (!FreeSpaceConfirmed())
            return;
        // The tree can change while the dialog is open. A persistent index follows its row and
        // turns invalid when the row goes, and NodeAt is asked again below instead of using the
        // old pointer.
        const QPersistentModelIndex index(node->index());
        if (action == QStringLiteral("actFolderImport"))
            TDialogImport::Execute(m_catalogue, folderId, this);
        else
            TDialogExport::Execute(m_catalogue, folderId, this);
        // What a tool wrote (or a cancelled one left) is kept.
        m_catalogue.Post(CatalogueOwner::Wait::Cursor, this, [](TQORBDatabase &database) { database.Commit(); });
        // Only an import changes this catalogue's folders, so an export refreshes nothing. If the
        // folder has left the tree meanwhile, both the reload and the Files list are skipped.
        if (action == QStringLiteral("actFolderImport") && NodeAt(index)) {
            ReloadNode(NodeAt(index));
            FillFilesPanel(folderId);
        }
        // Kept apart from the refresh above, because the search index is due after an import even
        // when the folder's node is gone.
        if (action == QStringLiteral("actFolderImport"))
            RefreshSearchIndexLater();
    });
}

// Selects the language first, since the locale, the translated texts and the repainted lists all
// depend on it. The index is the tag of the Language menu's entry.
void TDialogMain::ApplyLanguage(int index)
{
    TLanguager::Instance().SelectLanguage(index);
    TLanguager::Instance().ApplyLocale();
    m_files.viewport()->update(); // dates, sizes and type names follow the language
    m_search.viewport()->update();
    TranslateForm(*this);
    TranslatePanels();
    SetCaption(); // the form's caption line would drop the catalogue title
}

// Takes the arguments without the program's name, as the first one is already read as the switch
// or the catalogue. No argument opens the most recent catalogue, or does nothing if there is none.
void TDialogMain::HandleStartup(const QStringList &arguments)
{
    RunCommand(kTagStartup, [&] {
        const QString first = arguments.value(0);
        if (first.isEmpty()) {
            if (!m_recents.isEmpty())
                OnRecent(m_recents.first());
        } else if (first.size() == 2 && first.startsWith(QLatin1Char('/'))) {
            // Two characters starting with "/" count as a switch and not as a file name. Case does
            // not matter, so "/a" works like "/A", and a switch with another letter, such as "/x",
            // does nothing.
            const QChar letter = first.at(1).toUpper();
            if ((letter == QLatin1Char('A') || letter == QLatin1Char('S')) && !m_recents.isEmpty()) {
                // The last catalogue, then its Add... or Search... command.
                const QString action = letter == QLatin1Char('A') ? QStringLiteral("actFolderAdd")
                                                                  : QStringLiteral("actFolderSearch");
                // The command waits for the callback, because OnRecent returns before the
                // catalogue is open. It runs only after Opened, so a failed opening does not end
                // in a scan or search dialog without a catalogue.
                OnRecent(m_recents.first(), [this, action](OpenResult result) {
                    if (result == OpenResult::Opened && Action(action)->isEnabled())
                        Action(action)->trigger();
                });
            }
        } else {
            // The result is ignored, so a missing file named on the command line gives its message
            // but no question about the recent list.
            OpenChecked(first, false); // the same messages as the Open command
        }
    });
}

} // namespace quorbis
