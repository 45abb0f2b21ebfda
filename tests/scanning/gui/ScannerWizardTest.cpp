// The scan wizard over a real catalogue owned as the main window owns it: the page
// flow of a volume and of a virtual folder with the buttons of every page, the
// caption rules, options that survive reopening, a stopped scan whose blocked read
// is abandoned and whose folder is kept or deleted as answered, and Add... of the
// main window.

#include "browser/BrowserWindow.h"
#include "catalogue/CatalogueOwner.h"
#include "catalogue/QORBDatabase.h"
#include "entry/PropertyList.h"
#include "scanning/chain/FileInfoChain.h"
#include "scanning/archives/OemDecoder.h"
#include "scanning/cddb/OpticalDrives.h"
#include "scanning/gui/DialogScanner.h"
#include "scanning/info/FileInfoReaders.h"
#include "shell/SettingsStore.h"
#include "shell/gui/FormHelpers.h"
#include "shell/gui/Trayer.h"
#include "support/CddbTestServer.h"
#include "support/LeasedFile.h"
#include "support/OwnerOpen.h"
#include "support/TestSupport.h"
#include "tools/CatalogueTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtEndian>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

using namespace quorbis;

namespace {

// The file whose read the test chain blocks on ("stuck.bin" stands for a file of a
// scratched disc), and whether the walk has reached it. Read under a lock and copied:
// a chain given up on still runs while the next test sets it.
std::mutex g_blockingLock;
// Empty means that no read blocks. Go through BlockingFile and SetBlockingFile, which take the
// lock.
QString g_blockingFile;
// Set by the chain during the walk and polled by the test, hence atomic.
std::atomic<bool> g_blocked{false};

QString BlockingFile()
{
    // The copy for the caller is made before the guard releases the lock, so the caller works on a
    // string of its own.
    const std::lock_guard<std::mutex> guard(g_blockingLock);
    return g_blockingFile;
}

void SetBlockingFile(const QString &path)
{
    const std::lock_guard<std::mutex> guard(g_blockingLock);
    g_blockingFile = path;
}

// The extractors of these tests: the audio-CD track reader without its drive check,
// and the read-through check of the blocking file.
void TestChain(const QString &fileName, TQORBFile &file, TScanningParams &params)
{
    // The comparison is case-sensitive, so the test files need the extension in lower case.
    if (fileName.endsWith(QStringLiteral(".cda")))
        ReadCDATrack(fileName, file, params);
    // Fetched once, so that the check for empty and the read below use the same path even if the
    // test changes it in between.
    const QString blocking = BlockingFile();
    // The name stuck.bin decides when to block, but the file that is read is the one set as
    // blocking. The flag is set before the read: set after it, a waiting test would see it when
    // the read had already ended.
    if (QFileInfo(fileName).fileName() == QStringLiteral("stuck.bin") && !blocking.isEmpty()) {
        g_blocked = true;
        CheckFileReadable(blocking, file, params);
    }
}

// A track file as an audio CD shows it: 44 bytes, start and length in frames.
QByteArray CdaTrack(int track, int startFrames, int lengthFrames)
{
    // The sizes have to agree with the bytes appended: 36 is the whole 44 bytes without the first
    // 8, and 24 is what follows the second size field at offset 20.
    QByteArray bytes;
    const auto u16 = [&bytes](quint16 v) { bytes.append(reinterpret_cast<const char *>(&v), 2); };
    const auto u32 = [&bytes](quint32 v) { bytes.append(reinterpret_cast<const char *>(&v), 4); };
    // Writes frame, second, minute and a zero byte, at 75 frames a second and 4500 a minute. For
    // 19850 frames that is 50, 24 and 4, which reads as 4:24 and 50 frames.
    const auto msf = [&bytes](int frames) {
        bytes.append(static_cast<char>(frames % 75));
        bytes.append(static_cast<char>(frames / 75 % 60));
        bytes.append(static_cast<char>(frames / 4500));
        bytes.append('\0');
    };
    bytes.append("RIFF");
    u32(qToLittleEndian<quint32>(36));
    bytes.append("CDDAfmt ");
    u32(qToLittleEndian<quint32>(24));
    u16(qToLittleEndian<quint16>(1));
    u16(qToLittleEndian<quint16>(static_cast<quint16>(track)));
    u32(qToLittleEndian<quint32>(0x1603E603));
    // This field counts from the end of the two-second lead-in of 150 frames, while the time
    // written further down includes it. Start 150 gives 0 here and 20000 gives 19850. A start
    // below 150 would wrap round to a huge unsigned number.
    u32(qToLittleEndian<quint32>(static_cast<quint32>(startFrames - 150)));
    u32(qToLittleEndian<quint32>(static_cast<quint32>(lengthFrames)));
    msf(startFrames);
    msf(lengthFrames);
    return bytes;
}

// The handlers connected to the button run before this returns. A disabled button ignores click()
// without any error, so a test has to wait until the button is enabled or the page has come.
void Click(QWidget &dialog, const char *button)
{
    Child<QPushButton>(dialog, button)->click();
}

// Waits for the page and for the end of the scan together, since the page number alone does not
// tell whether a scan is still running. The result must be used, as a timeout shows in nothing
// else.
[[nodiscard]] bool WaitPage(const TDialogScanner &dialog, int page, int timeoutMs = 60000)
{
    return QTest::qWaitFor([&] { return dialog.CurrentPage() == page && !dialog.IsScanning(); }, timeoutMs);
}

// Back, Next, OK and Cancel as enabled on the page shown.
std::string Buttons(QWidget &dialog)
{
    // One digit for each button in the order of the list: "0101" means that Next and Cancel are
    // enabled while Back and OK are not.
    std::string state;
    for (const char *name : {"btnBack", "btnNext", "btnOK", "btnCancel"})
        state += Child<QPushButton>(dialog, name)->isEnabled() ? '1' : '0';
    return state;
}

// The wizard that exec() shows, once it is up.
TDialogScanner *ShownWizard()
{
    // Called from a timer that fires inside the event loop of exec(). The wait keeps handling
    // events, so the wizard can still come up meanwhile. After 30 seconds without one the result
    // is null, which the callers check.
    TDialogScanner *wizard = nullptr;
    (void)QTest::qWaitFor([&] {
        wizard = qobject_cast<TDialogScanner *>(QApplication::activeModalWidget());
        return wizard != nullptr;
    }, 30000);
    return wizard;
}

// Plain copies of an entry's values, so a test can compare them after the entry object has been
// released.
struct ReadBack {
    // True if both the entry and its notes could be read. If it is false, the other fields say
    // nothing about the catalogue.
    bool found = false;
    QString name;
    QString comment;
    QString properties;
    std::uint32_t attributes = 0;
    QStringList children;
};

ReadBack ReadEntry(TQORBDatabase &db, std::int32_t id)
{
    ReadBack back;
    FilePtr file = TQORBFile::Acquire(id);
    // The notes are not asked for if the entry itself is missing.
    back.found = db.ReadEntry(*file) && db.ReadNotes(*file);
    back.name = file->Name;
    back.comment = file->Comment;
    back.properties = file->Properties;
    back.attributes = file->Attributes;
    TQORBFileList children;
    db.ReadChildren(id, children);
    for (int i = 0; i < children.Count(); ++i)
        back.children << children.Items(i).Name;
    // Sorted by name, so the expected lists do not depend on the order in which the database
    // returns the children.
    back.children.sort();
    return back;
}

class ScannerWizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops the stored wizard options, so that those saved by an earlier test do not fill in
        // the pages of this one.
        SettingsStore(QStringLiteral("Scanner")).RemoveKey();
        m_fileName = TestSupport::NewFolder(QStringLiteral("catalogue")) + QStringLiteral("/disks.qrb");
        ASSERT_TRUE(TQORBDatabase::CreateDatabase(m_fileName));
        ASSERT_TRUE(TestSupport::OpenInOwner(m_owner, m_fileName));
    }
    void TearDown() override
    {
        // A later test may scan a stuck.bin of its own. With the path emptied, the chain no longer
        // blocks on it.
        SetBlockingFile({});
        g_blocked = false;
    }

    // True once the owner has no request waiting. This member hides the function of the same name
    // that takes a window, so the tests below call that one as quorbis::Settle.
    [[nodiscard]] bool Settle() { return QTest::qWaitFor([this] { return m_owner.Pending() == 0; }, 60000); }

    // Reads entries after every request of the wizard has run.
    template <class Body>
    void Inspect(Body body)
    {
        // Requests still queued by the wizard are run first, so the body sees their writes. The
        // body and the flag are captured by reference, which is why the function waits for the
        // completion call before it returns. An ASSERT in the body leaves the body alone, not the
        // test.
        ASSERT_TRUE(Settle());
        bool done = false;
        m_owner.Post(CatalogueOwner::Wait::None, &m_owner, [&](TQORBDatabase &db) { body(db); },
                     [&done](CatalogueOwner::Outcome) { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, 60000));
    }

    QString m_fileName;
    CatalogueOwner m_owner;
};

TEST_F(ScannerWizardTest, VolumeFlowWithTracks)
{
    const QString disk = TestSupport::NewFolder(QStringLiteral("disk"));
    // The tracks join without a gap: the first starts at frame 150 and is 19850 long, so the
    // second starts at 20000. It ends at 45000, which is 600 seconds.
    TestSupport::WriteFile(disk + QStringLiteral("/Track01.cda"), CdaTrack(1, 150, 19850));
    TestSupport::WriteFile(disk + QStringLiteral("/Track02.cda"), CdaTrack(2, 20000, 25000));
    TestSupport::WriteFile(disk + QStringLiteral("/sub/notes.txt"), "text");

    // Shown with show() instead of exec(), so the test can step through the pages in a straight
    // line.
    TDialogScanner dialog(m_owner, 0, TestChain);
    dialog.show();
    EXPECT_EQ(dialog.CurrentPage(), TDialogScanner::Choose);
    // The first page has nothing to go back to, and OK stays off until the last page.
    EXPECT_EQ(Buttons(dialog), "0101");
    EXPECT_EQ(dialog.HelpTopic(), QStringLiteral("Folders/Add.html#Choose"));
    // The caption starts as "msgNewFolder" with the date and time.
    const QString start = Text("msgNewFolder").section(QStringLiteral("%1"), 0, 0);
    EXPECT_TRUE(Child<QLineEdit>(dialog, "dxedtCaption")->text().startsWith(start));
    EXPECT_EQ(Child<QComboBox>(dialog, "dxcmbDate")->count(), 4);
    EXPECT_EQ(Child<QComboBox>(dialog, "dxcmbSize")->count(), 2);

    Click(dialog, "btnNext");
    EXPECT_EQ(dialog.CurrentPage(), TDialogScanner::Files);
    EXPECT_EQ(Buttons(dialog), "1101");
    // No folder: a warning, and the page stays.
    QStringList texts;
    AnswerMessageBoxes({QMessageBox::Ok}, &texts);
    // Blanks alone count as no folder.
    Child<QLineEdit>(dialog, "dxedtFolderPath")->setText(QStringLiteral("   "));
    Click(dialog, "btnNext");
    ASSERT_TRUE(QTest::qWaitFor([&texts] { return !texts.isEmpty(); }, 30000));
    EXPECT_EQ(texts, QStringList{Text("msgEmptyFolderPath")});
    EXPECT_EQ(dialog.CurrentPage(), TDialogScanner::Files);
    // What is not a folder that can be read is refused on the page, naming it.
    const QString missing = disk + QStringLiteral("/no such folder");
    const QString plainFile = disk + QStringLiteral("/Track01.cda");
    for (const QString &path : {missing, plainFile}) {
        // Emptied for each path: the text left from the round before would end the wait below at
        // once.
        texts.clear();
        AnswerMessageBoxes({QMessageBox::Ok}, &texts);
        Child<QLineEdit>(dialog, "dxedtFolderPath")->setText(path);
        Click(dialog, "btnNext");
        ASSERT_TRUE(QTest::qWaitFor([&texts] { return !texts.isEmpty(); }, 30000));
        EXPECT_EQ(texts, QStringList{Text("msgErrFolderPath").arg(path)});
        EXPECT_EQ(dialog.CurrentPage(), TDialogScanner::Files);
    }
    // Coming back to the page, the path is selected: typing replaces it.
    Click(dialog, "btnBack");
    Click(dialog, "btnNext");
    auto *folderPath = Child<QLineEdit>(dialog, "dxedtFolderPath");
    // The path that was refused last is still in the field, and all of it is selected.
    EXPECT_EQ(folderPath->selectedText(), plainFile);
    // A widget has the focus only in an active window, and a test desktop need not activate this
    // one. The focus is therefore required just when the window is active.
    EXPECT_TRUE(folderPath->hasFocus() || !dialog.isActiveWindow());

    Child<QLineEdit>(dialog, "dxedtFolderPath")->setText(disk);
    Click(dialog, "btnNext");
    EXPECT_EQ(dialog.CurrentPage(), TDialogScanner::Process);
    EXPECT_EQ(Buttons(dialog), "1101");
    // Reaching the Scanning page starts nothing. One can still go back from it, and it takes a
    // further Next on that page to start the walk.
    Click(dialog, "btnNext");
    EXPECT_EQ(dialog.CurrentPage(), TDialogScanner::Scanning);
    EXPECT_EQ(Buttons(dialog), "1101");
    Click(dialog, "btnBack");
    EXPECT_EQ(dialog.CurrentPage(), TDialogScanner::Process);
    Click(dialog, "btnNext");

    Click(dialog, "btnNext"); // the scan
    // After the scan, Back is off on this page: the volume is already in the catalogue.
    ASSERT_TRUE(WaitPage(dialog, TDialogScanner::Download));
    EXPECT_EQ(Buttons(dialog), "0101");
    EXPECT_FALSE(Child<QPushButton>(dialog, "btnMinimize")->isVisible());
    EXPECT_EQ(Child<QLineEdit>(dialog, "dxedtScanned")->text().toInt(), 8); // "." and ".." of both folders, 3 names, 1 below
    // With the download skipped, Next leads straight to the Folder page, with no album to select.
    Child<QCheckBox>(dialog, "dxchckSkipDownload")->setChecked(true);
    Click(dialog, "btnNext");
    EXPECT_EQ(dialog.CurrentPage(), TDialogScanner::Folder);
    EXPECT_EQ(Buttons(dialog), "0101");

    // A caption of blanks is refused; leading blanks are kept.
    texts.clear();
    AnswerMessageBoxes({QMessageBox::Ok}, &texts);
    Child<QLineEdit>(dialog, "dxedtCaption")->setText(QStringLiteral("   "));
    Click(dialog, "btnNext");
    ASSERT_TRUE(QTest::qWaitFor([&texts] { return !texts.isEmpty(); }, 30000));
    EXPECT_EQ(texts, QStringList{Text("msgEmptyFolderCaption")});
    EXPECT_EQ(dialog.CurrentPage(), TDialogScanner::Folder);
    Child<QLineEdit>(dialog, "dxedtCaption")->setText(QStringLiteral("  Audio CD"));
    Child<QPlainTextEdit>(dialog, "dxmmComment")->setPlainText(QStringLiteral("first\nsecond"));
    Click(dialog, "btnNext");
    ASSERT_TRUE(WaitPage(dialog, TDialogScanner::Done));
    // Everything is written by now, so OK is the one button left.
    EXPECT_EQ(Buttons(dialog), "0010");
    Click(dialog, "btnOK");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    const std::int32_t root = dialog.RootID();
    ASSERT_GT(root, 0);
    Inspect([&](TQORBDatabase &db) {
        const ReadBack back = ReadEntry(db, root);
        EXPECT_EQ(back.name, QStringLiteral("  Audio CD"));
        EXPECT_EQ(back.comment, QStringLiteral("first\nsecond"));
        // 0x10 is the directory attribute, which a virtual folder has alone. The volume has
        // 0x20000 in addition.
        EXPECT_EQ(back.attributes, 0x20010u);
        // The mark that a stopped scan leaves on its root must not be there after a complete one.
        EXPECT_FALSE(back.properties.contains(QStringLiteral("unfinished")));
        EXPECT_EQ(back.children, (QStringList{QStringLiteral("Track01.cda"), QStringLiteral("Track02.cda"),
                                              QStringLiteral("sub")}));
    });
}

TEST_F(ScannerWizardTest, VirtualFolderCancelledOnFolderPage)
{
    // No keeps the folder and Yes deletes it; the entry is looked up afterwards in both cases.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        std::int32_t made = -1;
        std::string buttonsOnFolderPage;
        QStringList texts;
        const QObject scope; // the call goes with the locals it uses
        // Has to be set before ExecuteScanner, which blocks until the wizard closes. The lambda
        // then runs in the wizard's own event loop.
        QTimer::singleShot(0, &scope, [&] {
            TDialogScanner *wizard = ShownWizard();
            ASSERT_NE(wizard, nullptr);
            Child<QRadioButton>(*wizard, "rbFolder")->setChecked(true);
            Child<QLineEdit>(*wizard, "dxedtCaption")->setText(QStringLiteral("Group"));
            Click(*wizard, "btnNext");
            ASSERT_TRUE(WaitPage(*wizard, TDialogScanner::Folder));
            // The folder already has its ID on this page, so it is in the catalogue before the
            // wizard is finished. That is why Cancel asks whether to delete it.
            made = wizard->RootID();
            buttonsOnFolderPage = Buttons(*wizard);
            AnswerMessageBoxes({answer}, &texts);
            Click(*wizard, "btnCancel");
        });
        // True after Cancel too, and whether the folder was kept or deleted, so the result does
        // not tell that a folder was made.
        EXPECT_TRUE(ExecuteScanner(m_owner, 0, QString(), nullptr, TestChain));
        EXPECT_EQ(buttonsOnFolderPage, "0101");
        EXPECT_EQ(texts, QStringList{Text("msgScannedDeleteConfirm")});
        ASSERT_GT(made, 0);
        Inspect([&](TQORBDatabase &db) {
            const ReadBack back = ReadEntry(db, made);
            EXPECT_EQ(back.found, answer == QMessageBox::No);
            if (back.found) {
                EXPECT_EQ(back.name, QStringLiteral("Group"));
                EXPECT_EQ(back.attributes, 0x10u);
            }
        });
    }
    // A virtual folder stores no options.
    EXPECT_FALSE(SettingsStore(QStringLiteral("Scanner"), SettingsStore::Mode::ReadOnly)
                     .Contains(QStringLiteral("VirtualFolder")));
}

TEST_F(ScannerWizardTest, AudioDiscDescription)
{
    const QString disk = TestSupport::NewFolder(QStringLiteral("audio"));
    TestSupport::WriteFile(disk + QStringLiteral("/Track01.cda"), CdaTrack(1, 150, 19850));
    TestSupport::WriteFile(disk + QStringLiteral("/Track02.cda"), CdaTrack(2, 20000, 25000));
    CddbTestServer server;
    // Stored before any dialog of this test is made, so that the lookups go to the local server.
    SettingsStore(QStringLiteral("Scanner")).WriteString(QStringLiteral("CDDBServer"), server.Address());
    const QByteArray read = "210 folk 10025602 CD database entry follows\r\nDTITLE=Talvern Trio / Lights\r\n"
                            "DYEAR=1998\r\nTTITLE0=Dawn\r\nTTITLE1=Fjord\r\nEXTT1=live\r\n.\r\n";
    server.Answer(QStringLiteral("cmd=cddb+read+folk+"), read);
    // This entry has one title for a disc of two tracks, to show how a missing title is displayed.
    server.Answer(QStringLiteral("cmd=cddb+read+misc+"), "210 misc\r\nDTITLE=Other\r\nTTITLE0=One\r\n.\r\n");

    // Which row is chosen on the Select page (-1: the lookup finds nothing), and
    // what the root's properties then hold.
    struct Case {
        int row;
        // The track to select below the album, or -1 for the album row itself. Row 1 with child 1
        // selects the track Fjord and must still take the whole album. Row 0 is the entry that
        // skips the album information.
        int child;
        bool written;
    } cases[] = {{1, 1, true}, {0, -1, false}, {-1, -1, false}};
    for (const Case &c : cases) {
        TDialogScanner dialog(m_owner, 0, TestChain);
        Child<QLineEdit>(dialog, "dxedtFolderPath")->setText(disk);
        // Four clicks pass Choose, Files and Process, and the fourth, on the Scanning page, starts
        // the scan.
        for (int page = 0; page < 4; ++page)
            Click(dialog, "btnNext");
        ASSERT_TRUE(WaitPage(dialog, TDialogScanner::Download));
        QStringList texts;
        if (c.row < 0) {
            // With no match there is nothing to select. The message is shown and the wizard goes
            // on to the Folder page.
            server.Answer(QStringLiteral("cmd=cddb+query+"), "202 No match for disc ID 10025602.\r\n");
            AnswerMessageBoxes({QMessageBox::Ok}, &texts);
            Click(dialog, "btnNext");
            ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.CurrentPage() == TDialogScanner::Folder; }, 30000));
            EXPECT_EQ(texts, QStringList{Text("msgDownloadNoResults")});
            continue;
        }
        // No answer first: a warning, and the page stays for another try.
        server.Answer(QStringLiteral("cmd=cddb+query+"), {});
        AnswerMessageBoxes({QMessageBox::Ok}, &texts);
        Click(dialog, "btnNext");
        ASSERT_TRUE(QTest::qWaitFor([&texts] { return !texts.isEmpty(); }, 30000));
        EXPECT_EQ(texts, QStringList{Text("msgErrDownload")});
        // Next has to be enabled again before the second try, since a click on a disabled button
        // would be lost.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Child<QPushButton>(dialog, "btnNext")->isEnabled(); }, 30000));
        EXPECT_EQ(dialog.CurrentPage(), TDialogScanner::Download);

        // From here on this reply is given to the query in place of the empty one. It lists two
        // albums and ends with a line holding a single dot.
        server.Answer(QStringLiteral("cmd=cddb+query+"), "211 Found inexact matches\r\nfolk 10025602 Talvern Trio / Lights\r\n"
                                                         "misc 10025602 Other\r\n.\r\n");
        Click(dialog, "btnNext");
        ASSERT_TRUE(WaitPage(dialog, TDialogScanner::Select, 30000));
        EXPECT_EQ(Buttons(dialog), "1101");
        auto *albums = Child<QTreeWidget>(dialog, "dxtrlAlbums");
        // The row for skipping comes first, followed by the two albums of the reply.
        ASSERT_EQ(albums->topLevelItemCount(), 3);
        EXPECT_EQ(albums->topLevelItem(0)->text(0), Text("msgSkipAlbumInfo"));
        EXPECT_EQ(albums->topLevelItem(1)->text(0), QStringLiteral("Talvern Trio / Lights"));
        // The server numbers titles from 0 and the tree numbers tracks from 1, so TTITLE1 shows as
        // "2. Fjord".
        ASSERT_EQ(albums->topLevelItem(1)->childCount(), 2);
        EXPECT_EQ(albums->topLevelItem(1)->child(1)->text(0), QStringLiteral("2. Fjord"));
        EXPECT_EQ(albums->topLevelItem(2)->child(1)->text(0), QStringLiteral("2. ")); // no title for it
        QTreeWidgetItem *row = albums->topLevelItem(c.row);
        albums->setCurrentItem(c.child >= 0 ? row->child(c.child) : row);
        Click(dialog, "btnNext");
        ASSERT_TRUE(WaitPage(dialog, TDialogScanner::Folder));
        // The Folder page is showing and the wizard is not finished, yet the album information
        // must already be in the catalogue.
        Inspect([&](TQORBDatabase &db) {
            const ReadBack root = ReadEntry(db, dialog.RootID());
            EXPECT_EQ(root.properties.contains(QStringLiteral("CDDB Title=Talvern Trio / Lights\r\nCDDB Year=1998")),
                      c.written);
            std::vector<std::int32_t> ids;
            db.ReadChildIDs(dialog.RootID(), ids);
            ASSERT_EQ(ids.size(), 2u);
            const ReadBack first = ReadEntry(db, ids[0]);
            // The order of the child IDs is not relied on. If the first one is not Track02.cda,
            // the other one must be.
            const ReadBack second = first.name == QStringLiteral("Track02.cda") ? first : ReadEntry(db, ids[1]);
            EXPECT_EQ(second.properties.contains(QStringLiteral("CDDB Title=Fjord\r\nCDDB Extra=live")),
                      c.written);
        });
    }
    // The query named the scanned disc.
    ASSERT_FALSE(server.Requests().empty());
    // The disc ID can be worked out from the two tracks. They start at seconds 2 and 266, whose
    // digits add up to 2 + 14 = 16, or hex 10. The playing time is 600 - 2 = 598 seconds, or hex
    // 0256, and there are 02 tracks. The rest of the query is the track count, both start frames
    // and the total of 600 seconds.
    EXPECT_TRUE(server.Requests().front().body.startsWith("cmd=cddb+query+10025602+2+150+20000+600&hello=guest+"))
        << server.Requests().front().body.constData();
}

TEST_F(ScannerWizardTest, OptionsSurviveReopening)
{
    const QString disk = TestSupport::NewFolder(QStringLiteral("plain"));
    TestSupport::WriteFile(disk + QStringLiteral("/report.txt"), "x");
    {
        TDialogScanner dialog(m_owner, 0, TestChain);
        dialog.LoadSettings();
        Child<QLineEdit>(dialog, "dxedtFolderPath")->setText(disk);
        Child<QLineEdit>(dialog, "dxedtInclude")->setText(QStringLiteral("report"));
        Child<QCheckBox>(dialog, "dxchckSubfolders")->setChecked(false);
        Child<QLineEdit>(dialog, "dxedtExclude")->setText(QStringLiteral("temp"));
        Child<QComboBox>(dialog, "dxcmbDate")->setCurrentIndex(2);
        Child<QDateEdit>(dialog, "dxdtDateFrom")->setDate(QDate(2020, 5, 17));
        Child<QComboBox>(dialog, "dxcmbSize")->setCurrentIndex(1);
        Child<QSpinBox>(dialog, "dxspnSizeUpto")->setValue(123);
        Child<QCheckBox>(dialog, "dxchckScanArchives")->setChecked(false);
        Child<QCheckBox>(dialog, "dxchckCacheAudio")->setChecked(true);
        Child<QSpinBox>(dialog, "dxspnCacheLimit")->setValue(9);
        Child<QCheckBox>(dialog, "chkChecksums")->setChecked(true);
        Child<QCheckBox>(dialog, "dxchckConnectionDefault")->setChecked(false);
        Child<QCheckBox>(dialog, "dxchckHTTPProxyUse")->setChecked(true);
        Child<QLineEdit>(dialog, "dxedtHTTPProxyName")->setText(QStringLiteral("proxy.example:3128"));
        Child<QCheckBox>(dialog, "dxchckSkipDownload")->setChecked(true);
        Child<QCheckBox>(dialog, "dxchckQuickMode")->setChecked(true);
        // SaveSettings is not called in this block. The options have to be stored by the wizard
        // itself on its way through the pages.
        for (int page = 0; page < 4; ++page)
            Click(dialog, "btnNext");
        // The folder holds no audio tracks and the download is skipped, so the scan ends directly
        // on the Folder page.
        ASSERT_TRUE(WaitPage(dialog, TDialogScanner::Folder));
        // The field shows the include masks as the scan used them.
        EXPECT_EQ(Child<QLineEdit>(dialog, "dxedtInclude")->text(), QStringLiteral("report*"));
    }
    TDialogScanner dialog(m_owner, 0, TestChain);
    dialog.LoadSettings();
    EXPECT_EQ(Child<QLineEdit>(dialog, "dxedtFolderPath")->text(), disk);
    // Stored as it was typed, without the asterisk that the scan added to the field.
    EXPECT_EQ(Child<QLineEdit>(dialog, "dxedtInclude")->text(), QStringLiteral("report"));
    EXPECT_FALSE(Child<QCheckBox>(dialog, "dxchckSubfolders")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(dialog, "dxedtExclude")->text(), QStringLiteral("temp"));
    EXPECT_EQ(Child<QComboBox>(dialog, "dxcmbDate")->currentIndex(), 2);
    EXPECT_EQ(Child<QDateEdit>(dialog, "dxdtDateFrom")->date(), QDate(2020, 5, 17));
    // Only the From date was set. The other one comes back as day zero of the date count, which
    // stands for no date.
    EXPECT_EQ(Child<QDateEdit>(dialog, "dxdtDateUpto")->date(), QDate(1899, 12, 30)); // empty
    EXPECT_EQ(Child<QComboBox>(dialog, "dxcmbSize")->currentIndex(), 1);
    EXPECT_EQ(Child<QSpinBox>(dialog, "dxspnSizeUpto")->value(), 123);
    EXPECT_FALSE(Child<QCheckBox>(dialog, "dxchckScanArchives")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(dialog, "dxchckCacheAudio")->isChecked());
    EXPECT_EQ(Child<QSpinBox>(dialog, "dxspnCacheLimit")->value(), 9);
    EXPECT_TRUE(Child<QCheckBox>(dialog, "chkChecksums")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(dialog, "dxchckConnectionDefault")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(dialog, "dxchckHTTPProxyUse")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(dialog, "dxedtHTTPProxyName")->text(), QStringLiteral("proxy.example:3128"));
    EXPECT_TRUE(Child<QCheckBox>(dialog, "dxchckSkipDownload")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(dialog, "dxchckQuickMode")->isChecked()); // never stored
    // The password never lands in the settings file; an old plain one is read as it is.
    const SettingsStore stored(QStringLiteral("Scanner"), SettingsStore::Mode::ReadOnly);
    EXPECT_FALSE(stored.Contains(QStringLiteral("HTTPPasswordName")));
    // Put into the store by hand, because the dialog above left no value under this name. The next
    // dialog must then show it in a field that hides what is typed.
    SettingsStore(QStringLiteral("Scanner")).WriteString(QStringLiteral("HTTPPasswordName"), QStringLiteral("s3cret"));
    TDialogScanner older(m_owner, 0, TestChain);
    older.LoadSettings();
    EXPECT_EQ(Child<QLineEdit>(older, "dxedtHTTPPasswordName")->text(), QStringLiteral("s3cret"));
    EXPECT_EQ(Child<QLineEdit>(older, "dxedtHTTPPasswordName")->echoMode(), QLineEdit::Password);
}

TEST_F(ScannerWizardTest, CodePagesChosenOnTheProcessPageReachTheReaders)
{
    // An MP3 whose ID3v1 title is "Да" in Windows-1251.
    QByteArray tag = QByteArray("TAG") + QByteArray("\xC4\xE0").leftJustified(30, '\0');
    // Artist, album, year and comment stay blank. With the 3 bytes of "TAG", the 30 of the title
    // and the genre byte below, these 94 make the 128 bytes of an ID3v1 tag.
    tag += QByteArray(30 + 30 + 4 + 30, '\0');
    tag += static_cast<char>(255);
    const QString song = TestSupport::NewFolder(QStringLiteral("code-pages")) + QStringLiteral("/song.mp3");
    // The tag has to be the last 128 bytes of the file. The 200 bytes before it are filler and no
    // real audio.
    TestSupport::WriteFile(song, QByteArray(200, '\x01') + tag);
    // Reads the file anew on each call, so a change of the stored code page shows at once. A file
    // without a title gives an empty string.
    const auto title = [&song] {
        FilePtr file = TQORBFile::Acquire(0);
        TScanningParams params;
        ReadMP3Info(song, *file, params);
        for (const PropertyLine &line : SplitProperties(file->Properties))
            if (line.first == QStringLiteral("Title"))
                return line.second;
        return QString();
    };
    // The bytes C4 and E0 are these two letters in Latin-1 and "Да" in Windows-1251.
    EXPECT_EQ(title(), QStringLiteral("Äà")); // Latin-1 until chosen
    {
        TDialogScanner dialog(m_owner, 0, TestChain);
        dialog.LoadSettings();
        QComboBox &tags = *Child<QComboBox>(dialog, "cmbId3CodePage");
        QComboBox &archives = *Child<QComboBox>(dialog, "cmbArchiveCodePage");
        EXPECT_EQ(tags.currentData().toString(), QStringLiteral("ISO-8859-1"));
        EXPECT_EQ(archives.currentData().toString(), QString()); // by the interface language
        // findData gives -1 for a code page that is not in the list, which would leave the box
        // without a choice. The checks after saving would then fail.
        tags.setCurrentIndex(tags.findData(QStringLiteral("CP1251")));
        archives.setCurrentIndex(archives.findData(QStringLiteral("CP866")));
        dialog.SaveSettings();
    }
    // The reader is given fresh parameters that nobody fills in, so the code page must have come
    // from the stored settings.
    EXPECT_EQ(title(), QStringLiteral("Да"));
    EXPECT_EQ(OemDecoder::ConfiguredCodePage(), QStringLiteral("CP866"));
    TDialogScanner again(m_owner, 0, TestChain);
    again.LoadSettings();
    EXPECT_EQ(Child<QComboBox>(again, "cmbId3CodePage")->currentData().toString(), QStringLiteral("CP1251"));
    // Back to the language's default: no value is left to override it.
    QComboBox &archives = *Child<QComboBox>(again, "cmbArchiveCodePage");
    // The first entry stands for the default and carries an empty value. Saving it has to remove
    // the key instead of writing an empty one.
    archives.setCurrentIndex(0);
    again.SaveSettings();
    EXPECT_FALSE(SettingsStore(QStringLiteral("Scanner"), SettingsStore::Mode::ReadOnly)
                     .Contains(QStringLiteral("ArchiveCodePage")));
    // The settings outlive the test, so the code page is removed and later readers start from
    // Latin-1 again.
    SettingsStore(QStringLiteral("Scanner")).Remove(QStringLiteral("ID3v1CodePage"));
}

TEST_F(ScannerWizardTest, TheDrivesMenuListsTheOpticalDrivesOnceLookedAt)
{
    TDialogScanner dialog(m_owner, 0, TestChain);
    dialog.show();
    QMenu &menu = *Child<QMenu>(dialog, "mnuDrives");
    // Until the menu is opened, it holds one entry saying that the drives are being looked for.
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions().constFirst()->text(), Text("msgDrivesLooking"));
    // The signal is sent by hand: it starts the search as opening the menu would, without a popup
    // on the screen.
    emit menu.aboutToShow();
    // Answered from a thread of its own: this machine's drives, or that it has none.
    const std::vector<OpticalDrive> drives = ListOpticalDrives();
    // The placeholder disappears when the answer arrives, whichever answer it is.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.actions().constFirst()->text() != Text("msgDrivesLooking"); },
                                30000));
    if (drives.empty()) {
        ASSERT_EQ(menu.actions().size(), 1);
        EXPECT_EQ(menu.actions().constFirst()->text(), Text("msgDrivesNone"));
        EXPECT_FALSE(menu.actions().constFirst()->isEnabled());
    } else {
        ASSERT_EQ(menu.actions().size(), static_cast<qsizetype>(drives.size()));
        // The entry begins with the device, and more text may follow it.
        EXPECT_TRUE(menu.actions().constFirst()->text().startsWith(drives.front().Device));
    }
}

TEST_F(ScannerWizardTest, StoppedScanWithBlockedReadIsAbandoned)
{
    const QString disk = TestSupport::NewFolder(QStringLiteral("scratched"));
    TestSupport::WriteFile(disk + QStringLiteral("/a.txt"), "a");
    TestSupport::WriteFile(disk + QStringLiteral("/stuck.bin"), "b");
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        // The scan meets stuck.bin in the scanned folder, and TestChain then reads this held file
        // in its place. Each round gets a new one, so the abandoned read of the round before does
        // not matter to it.
        LeasedFile leased(TestSupport::NewFolder(QStringLiteral("lease")) + QStringLiteral("/held.bin"), "held");
        SetBlockingFile(leased.Path());
        // Cleared for each round. Left set by the first, it would let the second go on before its
        // own walk had reached the blocked read.
        g_blocked = false;
        std::int32_t root = -1;
        qint64 stopMs = -1;
        QString errorText;
        bool closeRefused = false;
        QStringList texts;
        const QObject scope; // the call goes with the locals it uses
        QTimer::singleShot(0, &scope, [&] {
            TDialogScanner *wizard = ShownWizard();
            ASSERT_NE(wizard, nullptr);
            // 300 ms is far below the 5 seconds after which the read itself gives up, so an early
            // end of the scan must be due to this wait.
            wizard->SetStopWait(300);
            Child<QLineEdit>(*wizard, "dxedtFolderPath")->setText(disk);
            for (int page = 0; page < 4; ++page)
                Click(*wizard, "btnNext");
            // What follows has to happen in the middle of a scan, and from this point the walk is
            // held in the read.
            ASSERT_TRUE(QTest::qWaitFor([] { return g_blocked.load(); }, 30000));
            EXPECT_TRUE(wizard->IsScanning());
            EXPECT_EQ(Buttons(*wizard), "0001");
            EXPECT_TRUE(Child<QPushButton>(*wizard, "btnMinimize")->isVisible());
            Click(*wizard, "btnMinimize");
            EXPECT_TRUE(TTrayer::Instance().IsInTray());
            EXPECT_TRUE(wizard->isMinimized());
            // The title bar's button asks whether to stop; No goes on scanning.
            QStringList closeTexts;
            AnswerMessageBoxes({QMessageBox::No}, &closeTexts);
            // The question is answered before close() returns, so the state of the wizard can be
            // read on the next line.
            wizard->close();
            closeRefused = wizard->isVisible() && wizard->IsScanning();
            EXPECT_EQ(closeTexts, QStringList{Text("msgInterruptScanning")});
            // The answers are used in this order. Yes goes to the question whether to stop, and
            // the second one goes to the question about the folder, which comes with the second
            // click on Cancel.
            AnswerMessageBoxes({QMessageBox::Yes, answer}, &texts);
            QElapsedTimer clock;
            clock.start();
            Click(*wizard, "btnCancel");
            ASSERT_TRUE(WaitPage(*wizard, TDialogScanner::Error, 30000));
            stopMs = clock.elapsed();
            EXPECT_FALSE(TTrayer::Instance().IsInTray()); // the end of the walk brings it back
            EXPECT_FALSE(wizard->isMinimized());
            errorText = Child<QLabel>(*wizard, "lblError")->text();
            EXPECT_EQ(Buttons(*wizard), "0001");
            // Read while the wizard is still up, because the click that follows ends it.
            root = wizard->RootID();
            Click(*wizard, "btnCancel");
        });
        EXPECT_TRUE(ExecuteScanner(m_owner, 0, QString(), nullptr, TestChain));
        EXPECT_TRUE(closeRefused);
        // Given up after the stop wait, well before the read's own 5-second limit.
        EXPECT_GE(stopMs, 0);
        EXPECT_LT(stopMs, 4000);
        EXPECT_EQ(errorText, Text("msgScanningInterrupted"));
        EXPECT_EQ(texts, (QStringList{Text("msgInterruptScanning"), Text("msgScannedDeleteConfirm")}));
        ASSERT_GT(root, 0);
        Inspect([&](TQORBDatabase &db) {
            const ReadBack back = ReadEntry(db, root);
            // Both answers follow the same stop, and the choice alone decides whether the root is
            // still there.
            EXPECT_EQ(back.found, answer == QMessageBox::No);
            if (back.found) { // what was written stays, marked as unfinished
                EXPECT_TRUE(back.properties.contains(QStringLiteral("unfinished")));
            }
        });
    }
    // The engine finds nothing wrong with the catalogue afterwards.
    m_owner.Close();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(RepairCatalogue(m_fileName).outcome, ValidationResult::Outcome::Sound);
}

// Closing the main window during a scan asks whether to stop it and stops it; when
// the display goes away mid-scan the scan stops where it is, what it wrote stays
// (marked unfinished), the catalogue is closed within 5 s and stays in Recent.
TEST_F(ScannerWizardTest, ClosingTheWindowOrLosingTheDisplayStopsTheScan)
{
    // The window below opens the same file, so the fixture's owner has to let go of it first.
    m_owner.Close();
    ASSERT_TRUE(Settle());
    const QString disk = TestSupport::NewFolder(QStringLiteral("display"));
    TestSupport::WriteFile(disk + QStringLiteral("/stuck.bin"), "b");
    // Each round adds one volume to the same catalogue and keeps it, which makes the two roots
    // counted at the end.
    for (const bool displayLost : {false, true}) {
        SCOPED_TRACE(displayLost ? "display lost" : "window closed");
        LeasedFile leased(TestSupport::NewFolder(QStringLiteral("lease")) + QStringLiteral("/held.bin"), "held");
        SetBlockingFile(leased.Path());
        g_blocked = false;
        TDialogMain window;
        ShowActive(window);
        // The window has a catalogue owner of its own, and the scan further down runs on that one.
        ASSERT_EQ(OpenAndSettle(window, m_fileName), TDialogMain::OpenResult::Opened);
        QStringList texts;
        qint64 endMs = -1;
        bool stayedOpen = false;
        QTimer::singleShot(0, [&] {
            TDialogScanner *wizard = ShownWizard();
            ASSERT_NE(wizard, nullptr);
            Child<QLineEdit>(*wizard, "dxedtFolderPath")->setText(disk);
            for (int page = 0; page < 4; ++page)
                Click(*wizard, "btnNext");
            ASSERT_TRUE(QTest::qWaitFor([] { return g_blocked.load(); }, 30000));
            QElapsedTimer clock;
            clock.start();
            if (!displayLost) {
                AnswerMessageBoxes({QMessageBox::Yes}, &texts);
                // Closing stops the scan but leaves the window open for now: the wizard still has
                // to show its Error page and ask about the folder.
                window.close();
                stayedOpen = window.isVisible();
                // Stopped: the blocked read is given up at its own limit at the latest.
                ASSERT_TRUE(WaitPage(*wizard, TDialogScanner::Error, 30000));
                endMs = clock.elapsed();
                AnswerMessageBoxes({QMessageBox::No}); // keep the unfinished folder
                Click(*wizard, "btnCancel");
                return;
            }
            // No answer is prepared for this call, as it must not ask anything. The time is taken
            // as soon as it returns, with the read still blocked.
            window.EndWithoutDisplay();
            endMs = clock.elapsed();
            wizard->done(QDialog::Rejected); // the program ends here; nobody answers
        });
        ExecuteScanner(window.Catalogue(), 0, QString(), &window, TestChain);
        // Still -1 if the lambda above gave up at one of its ASSERTs.
        EXPECT_GE(endMs, 0);
        if (displayLost) {
            EXPECT_LT(endMs, 5000); // the program may end at once: nothing waits for the read
            // Here the catalogue is already closed when the wizard ends. In the other case the
            // test closes it itself.
            EXPECT_FALSE(window.IsDatabaseOpen());
            EXPECT_TRUE(window.Recents().contains(m_fileName));
        } else {
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(texts, QStringList{Text("msgInterruptScanning")});
            window.CloseDatabase();
        }
        ASSERT_TRUE(quorbis::Settle(window));
    }
    // Both volumes are kept as written: the root marked unfinished, the file in hand named.
    TQORBDatabase db;
    ASSERT_TRUE(db.Open(m_fileName));
    TQORBFileList roots;
    db.ReadChildren(0, roots);
    ASSERT_EQ(roots.Count(), 2);
    for (int i = 0; i < roots.Count(); ++i) {
        const ReadBack back = ReadEntry(db, roots.Items(i).ID);
        EXPECT_TRUE(back.properties.contains(QStringLiteral("unfinished"))) << i;
        // The entry of stuck.bin is there although its read was cut short, so a stopped scan keeps
        // the file it was working on.
        EXPECT_EQ(back.children, QStringList{QStringLiteral("stuck.bin")}) << i;
    }
}

TEST_F(ScannerWizardTest, AddCommandOfTheMainWindow)
{
    TDialogMain window;
    ShowActive(window);
    // Gives the file free for the window, which opens it through its own owner.
    m_owner.Close();
    ASSERT_TRUE(Settle());

    // "/A" opens the last catalogue and runs Add... on it.
    window.AddRecent(m_fileName);
    bool startedByCommandLine = false;
    QString refused;
    // Polled from whichever event loop runs: the wizard's own, once it is shown.
    QTimer poll;
    // A repeating timer is used because either the wizard or a message box may come up. A box is
    // closed and its text kept, so an unexpected refusal fails the test with that text instead of
    // blocking it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *wizard = qobject_cast<TDialogScanner *>(modal)) {
            startedByCommandLine = true;
            Click(*wizard, "btnCancel");
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            refused = box->text();
            box->accept();
        }
    });
    poll.start(50);
    window.HandleStartup({QStringLiteral("/A")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return startedByCommandLine || !refused.isEmpty(); }, 30000));
    // Stopped before the second wizard is opened, which the poll would otherwise cancel as well.
    poll.stop();
    EXPECT_TRUE(startedByCommandLine) << refused.toStdString();
    ASSERT_TRUE(quorbis::Settle(window));
    ASSERT_TRUE(window.IsDatabaseOpen());

    FolderView(window).setFocus();
    // The first row is the catalogue itself, so the new folder must appear directly below it.
    FolderView(window).setCurrentIndex(FolderModel(window).index(0, 0));
    const QObject scope; // the call goes with the locals it uses
    QTimer::singleShot(0, &scope, [&] {
        TDialogScanner *wizard = ShownWizard();
        ASSERT_NE(wizard, nullptr);
        Child<QRadioButton>(*wizard, "rbFolder")->setChecked(true);
        Click(*wizard, "btnNext");
        ASSERT_TRUE(WaitPage(*wizard, TDialogScanner::Folder));
        // The folder was already made by the Next of the first page. The caption entered here has
        // to replace the one it was given then.
        Child<QLineEdit>(*wizard, "dxedtCaption")->setText(QStringLiteral("Archive shelf"));
        Click(*wizard, "btnNext");
        ASSERT_TRUE(WaitPage(*wizard, TDialogScanner::Done));
        Click(*wizard, "btnOK");
    });
    // Triggering a disabled action does nothing, and the timer's lambda would then wait in vain
    // for a wizard.
    ASSERT_TRUE(window.Action(QStringLiteral("actFolderAdd"))->isEnabled());
    // Returns after the wizard has closed, so the result can be checked once the window has
    // settled.
    window.Action(QStringLiteral("actFolderAdd"))->trigger();
    ASSERT_TRUE(quorbis::Settle(window));
    // The tree shows the new folder and has moved to it.
    const QModelIndex current = FolderView(window).currentIndex();
    EXPECT_EQ(current.data().toString(), QStringLiteral("Archive shelf"));
    EXPECT_EQ(current.parent(), FolderModel(window).index(0, 0));
}

} // namespace
