// The recent list, the window settings and the start-up command line.

#include "BrowserCatalogue.h"
#include "BrowserWindow.h"
#include "catalogue/QORBDatabase.h"
#include "shell/SettingsStore.h"
#include "support/TestSupport.h"

#include <QSplitter>
#include <gtest/gtest.h>

namespace {

QStringList Names(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *name : names)
        list << QString::fromUtf8(name);
    return list;
}

void WriteRecents(std::initializer_list<std::pair<const char *, const char *>> values)
{
    TSettingsStore store(QStringLiteral("Recents"));
    store.RemoveKey();
    TSettingsStore fresh(QStringLiteral("Recents"));
    for (const auto &[name, value] : values)
        fresh.WriteString(QString::fromUtf8(name), QString::fromUtf8(value));
}

TEST(RecentList, AddMovesToTopAndKeepsFour)
{
    WriteRecents({});
    TDialogMain window;
    for (const char *name : {"/c/a.qrb", "/c/b.qrb", "/c/c.qrb", "/c/d.qrb"})
        window.AddRecent(QString::fromUtf8(name));
    EXPECT_EQ(window.Recents(), Names({"/c/d.qrb", "/c/c.qrb", "/c/b.qrb", "/c/a.qrb"}));
    window.AddRecent(QStringLiteral("/c/B.QRB")); // third, compared without case
    EXPECT_EQ(window.Recents(), Names({"/c/b.qrb", "/c/d.qrb", "/c/c.qrb", "/c/a.qrb"}));
    window.AddRecent(QStringLiteral("/c/e.qrb")); // a fifth drops the oldest
    EXPECT_EQ(window.Recents(), Names({"/c/e.qrb", "/c/b.qrb", "/c/d.qrb", "/c/c.qrb"}));
    window.RemoveRecent(QStringLiteral("/c/D.qrb"));
    EXPECT_EQ(window.Recents(), Names({"/c/e.qrb", "/c/b.qrb", "/c/c.qrb"}));
}

TEST(RecentList, LoadStopsAtTheFirstGapAndSaveRewrites)
{
    WriteRecents({{"Recent0", "/c/one.qrb"}, {"Recent2", "/c/three.qrb"}});
    {
        TDialogMain window;
        EXPECT_EQ(window.Recents(), Names({"/c/one.qrb"}));
        window.AddRecent(QStringLiteral("/c/two.qrb"));
    }
    const TSettingsStore store(QStringLiteral("Recents"), TSettingsStore::Mode::ReadOnly);
    EXPECT_EQ(store.ReadString(QStringLiteral("Recent0")), QStringLiteral("/c/two.qrb"));
    EXPECT_EQ(store.ReadString(QStringLiteral("Recent1")), QStringLiteral("/c/one.qrb"));
    EXPECT_FALSE(store.Contains(QStringLiteral("Recent2")));
}

TEST(WindowSettings, RoundTrip)
{
    TSettingsStore(QStringLiteral("Settings")).RemoveKey();
    QRect geometry;
    QList<int> folders;
    QList<int> notes;
    {
        TDialogMain window;
        EXPECT_TRUE(window.Action(QStringLiteral("actViewSearchAdvanced"))->isChecked());
        EXPECT_FALSE(window.Action(QStringLiteral("actViewFilesAdvanced"))->isChecked());
        ShowActive(window);
        window.setGeometry(QRect(40, 50, 700, 520));
        window.findChild<QSplitter *>(QStringLiteral("spltFolders"))->setSizes({180, 500});
        window.SetNotesShare(0.5);
        window.Action(QStringLiteral("actViewSearchAdvanced"))->setChecked(false);
        window.Action(QStringLiteral("actViewFilesAdvanced"))->setChecked(true);
        window.FilesView().setColumnHidden(window.FilesModel().SectionOf(TEntryListModel::ColCreated), false);
        geometry = window.geometry();
        folders = window.findChild<QSplitter *>(QStringLiteral("spltFolders"))->sizes();
        notes = window.findChild<QSplitter *>(QStringLiteral("spltProperties"))->sizes();
    }
    const TSettingsStore store(QStringLiteral("Settings"), TSettingsStore::Mode::ReadOnly);
    EXPECT_EQ(store.ReadBinary(QStringLiteral("MainWindow")).size(), 44);
    EXPECT_EQ(store.ReadInteger(QStringLiteral("FoldersPanel")), folders.value(0));
    EXPECT_EQ(store.ReadInteger(QStringLiteral("NotesPanel")), notes.value(1));

    TDialogMain again;
    ShowActive(again);
    EXPECT_EQ(again.geometry(), geometry);
    EXPECT_EQ(again.findChild<QSplitter *>(QStringLiteral("spltFolders"))->sizes().value(0), folders.value(0));
    EXPECT_EQ(again.findChild<QSplitter *>(QStringLiteral("spltProperties"))->sizes().value(1), notes.value(1));
    EXPECT_FALSE(again.Action(QStringLiteral("actViewSearchAdvanced"))->isChecked());
    EXPECT_FALSE(again.SearchView().PreviewEnabled());
    EXPECT_TRUE(again.FilesView().PreviewEnabled());
    EXPECT_FALSE(again.FilesView().isColumnHidden(again.FilesModel().SectionOf(TEntryListModel::ColCreated)));
}

TEST(StartupCommandLine, NoneCatalogueAndSwitches)
{
    const TBrowserCatalogue catalogue = MakeBrowserCatalogue(QStringLiteral("startup"));
    const QString missing = TestSupport::HomeFolder() + QStringLiteral("/gone.qrb");

    WriteRecents({});
    {
        TDialogMain window;
        window.HandleStartup({QStringLiteral("/a")}); // empty recent list: nothing
        EXPECT_EQ(window.Database(), nullptr);
        window.HandleStartup({missing}); // fails without a message
        EXPECT_EQ(window.Database(), nullptr);
        window.HandleStartup({catalogue.fileName});
        ASSERT_NE(window.Database(), nullptr);
        EXPECT_EQ(window.DatabaseTitle(), QStringLiteral("Music"));
    } // closing records it as the most recent

    TDialogMain window;
    ASSERT_EQ(window.Recents().value(0), catalogue.fileName);
    window.HandleStartup({});
    ASSERT_NE(window.Database(), nullptr);
    EXPECT_EQ(window.Database()->FileName(), catalogue.fileName);
    window.CloseDatabase();
    window.HandleStartup({QStringLiteral("/S")});
    EXPECT_NE(window.Database(), nullptr);
}

TEST(StartupCommandLine, GoneRecentAsksAndRemovesOnYes)
{
    const QString missing = TestSupport::HomeFolder() + QStringLiteral("/gone.qrb");
    WriteRecents({{"Recent0", missing.toUtf8().constData()}});
    TDialogMain window;
    ShowActive(window);
    QStringList texts;
    AnswerMessageBoxes({QMessageBox::Ok, QMessageBox::No}, &texts);
    window.HandleStartup({});
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts.at(0).contains(missing));
    EXPECT_EQ(window.Recents(), QStringList{missing});

    AnswerMessageBoxes({QMessageBox::Ok, QMessageBox::Yes});
    window.HandleStartup({});
    EXPECT_TRUE(window.Recents().isEmpty());
}

} // namespace
