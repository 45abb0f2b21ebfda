// The main window's sound and help commands over a real catalogue.

#include "BrowserWindow.h"
#include "catalogue/QORBDatabase.h"
#include "shell/help/HelpWindow.h"
#include "shell/help/THelpViewer.h"
#include "sound/GsmCoder.h"
#include "support/TestSupport.h"

#include <QItemSelectionModel>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

// Four files at the top of a new catalogue: three with sound previews of 3, 5 and 4
// frames and one with a text attachment; the frame counts tell the clips apart.
QString MakeSoundCatalogue()
{
    const QString fileName = TestSupport::NewFolder(QStringLiteral("sounds")) + QStringLiteral("/Sounds.qrb");
    EXPECT_TRUE(TQORBDatabase::CreateDatabase(fileName));
    TQORBDatabase database;
    EXPECT_TRUE(database.Open(fileName));
    const struct {
        const char *name;
        char attachType;
        int frames;
    } files[] = {{"a.wav", atSound, 3}, {"b.txt", atText, 2}, {"c.wav", atSound, 5}, {"d.wav", atSound, 4}};
    for (const auto &file : files) {
        FilePtr record = TQORBFile::Acquire(database.CreateEntry(0));
        record->Name = QString::fromLatin1(file.name);
        record->Attributes = faArchive;
        // Each record is written as entry and notes first; its attachment fields are filled and
        // written afterwards by a separate call.
        database.WriteEntry(*record);
        database.WriteNotes(*record);
        record->AttachType = file.attachType;
        // The length is the frame count times GsmFrameBytes, so a.wav carries three whole frames.
        // One repeated byte is enough, because the tests compare frame counts and not sound.
        record->AttachData = QByteArray(file.frames * GsmFrameBytes, '\xD0');
        database.WriteAttach(*record);
    }
    // Closed before the path is returned, so the windows of the tests open a file that this object
    // no longer holds.
    database.Close();
    return fileName;
}

class DialogMainSoundHelpTest : public ::testing::Test {
protected:
    // Besides opening the catalogue, this pins the starting row order. The expected clip lists,
    // such as 3, 5, 4, are derived from it.
    void SetUp() override
    {
        ShowActive(m_window);
        ASSERT_EQ(OpenAndSettle(m_window, s_fileName), TDialogMain::OpenResult::Opened);
        ASSERT_EQ(RowNames(FilesModel(m_window)),
                  (QStringList{QStringLiteral("a.wav"), QStringLiteral("b.txt"), QStringLiteral("c.wav"),
                               QStringLiteral("d.wav")}));
        // The window is the context object, so the connection ends with it. Each started clip adds
        // its frame count to m_started, which makes the vector a log of the play order.
        QObject::connect(&FindChild<TSoundPlayer>(m_window, "SoundPlayer"), &TSoundPlayer::ClipStarted, &m_window,
                         [this](int frames) { m_started.push_back(frames); });
    }
    // Playback has to end before the members are destroyed: m_started goes before m_window, and a
    // clip started in between would write to a dead vector.
    void TearDown() override { FindChild<TSoundPlayer>(m_window, "SoundPlayer").StopAll(); }

    void Trigger(const char *action) { m_window.Action(QString::fromLatin1(action))->trigger(); }
    // Gives false if the player is still busy after 30 seconds. Callers assert it, so that
    // m_started is complete before they compare it.
    [[nodiscard]] bool WaitIdle()
    {
        return QTest::qWaitFor([this] { return !FindChild<TSoundPlayer>(m_window, "SoundPlayer").IsPlaying(); }, 30000);
    }

    // Made once for all the tests here, which open the same file and must leave its contents as
    // they are.
    static void SetUpTestSuite() { s_fileName = MakeSoundCatalogue(); }
    static QString s_fileName;
    THelpViewer m_viewer; // before the window, as the program creates it
    TDialogMain m_window;
    std::vector<int> m_started;
};

QString DialogMainSoundHelpTest::s_fileName;

} // namespace

TEST_F(DialogMainSoundHelpTest, PlayTakesTheFocusedListsSelectedRowsInDisplayOrder)
{
    FilesView(m_window).setFocus();
    // b.txt is selected too, but its attachment is text, so it adds no clip between 3 and 5.
    FilesView(m_window).selectAll();
    Trigger("actSoundsPlay");
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_started, (std::vector<int>{3, 5, 4}));

    // Sorted the other way round, and only two of the rows.
    FilesModel(m_window).sort(EntryListModel::ColName, Qt::DescendingOrder);
    QItemSelectionModel *selection = FilesView(m_window).selectionModel();
    selection->clearSelection();
    // Descending order is d, c, b, a, so rows 0 and 3 are d.wav with 4 frames and a.wav with 3.
    for (const int row : {0, 3})
        selection->select(FilesModel(m_window).index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_started.clear();
    Trigger("actSoundsPlay");
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_started, (std::vector<int>{4, 3}));

    // Play while playing starts the selection again; with the tree focused it only stops.
    FilesView(m_window).selectAll();
    m_started.clear();
    Trigger("actSoundsPlay");
    Trigger("actSoundsPlay");
    ASSERT_TRUE(WaitIdle());
    // The first 4 is d.wav from the first command. The second command cuts that run off and goes
    // through d, c and a again, giving 4, 5, 3.
    EXPECT_EQ(m_started, (std::vector<int>{4, 4, 5, 3}));
    m_started.clear();
    Trigger("actSoundsPlay");
    FolderView(m_window).setFocus();
    Trigger("actSoundsPlay");
    ASSERT_TRUE(WaitIdle());
    // d.wav had started before the focus moved. The second command stops it and finds no rows to
    // play in the tree.
    EXPECT_EQ(m_started, std::vector<int>{4});
}

TEST_F(DialogMainSoundHelpTest, StopAndVolumeCommands)
{
    FilesView(m_window).setFocus();
    FilesView(m_window).selectAll();
    Trigger("actSoundsPlay");
    Trigger("actSoundsStop");
    ASSERT_TRUE(WaitIdle());
    // The first clip is reported as soon as Play is triggered, so it is in the log although Stop
    // follows at once. The clips behind it leave the queue unplayed.
    EXPECT_EQ(m_started, std::vector<int>{3});
    EXPECT_EQ(FindChild<TSoundPlayer>(m_window, "SoundPlayer").QueuedCount(), 0);

    TSoundPlayer &player = FindChild<TSoundPlayer>(m_window, "SoundPlayer");
    // One step is 8192 and the result is held within 0 to 65535: 60000 + 8192 would be 68192 and
    // ends at 65535, and 5000 - 8192 ends at 0.
    player.SetVolume(60000);
    Trigger("actSoundsVolumeUp");
    EXPECT_EQ(player.GetVolume(), 65535);
    player.SetVolume(5000);
    Trigger("actSoundsVolumeDown");
    EXPECT_EQ(player.GetVolume(), 0);
    Trigger("actSoundsVolumeUp");
    EXPECT_EQ(player.GetVolume(), 8192);
}

TEST_F(DialogMainSoundHelpTest, HelpCommandsAndF1)
{
    const QUrl introduction = m_viewer.TopicUrl(QStringLiteral("Global/Introduction.html"));
    FilesView(m_window).setFocus();
    QTest::keyClick(&FilesView(m_window), Qt::Key_F1);
    // Asserted rather than expected, because the lines below dereference the help window.
    ASSERT_NE(m_viewer.Window(), nullptr);
    EXPECT_TRUE(m_viewer.Window()->isVisible());
    EXPECT_EQ(m_viewer.Window()->Browser().source(), introduction);

    const std::pair<const char *, HelpWindow::Page> actions[] = {{"actHelpIndex", HelpWindow::IndexPage},
                                                                {"actHelpSearch", HelpWindow::SearchPage},
                                                                {"actHelpContent", HelpWindow::ContentsPage}};
    for (const auto &[action, page] : actions) {
        SCOPED_TRACE(action);
        Trigger(action);
        // The Page values double as tab indexes, so the order of the tabs and of the enumeration
        // must stay the same.
        EXPECT_EQ(m_viewer.Window()->Tabs().currentIndex(), page);
    }
    EXPECT_EQ(m_window.Action(QStringLiteral("actHelpContent"))->shortcut(), QKeySequence(QStringLiteral("Shift+F1")));
}
