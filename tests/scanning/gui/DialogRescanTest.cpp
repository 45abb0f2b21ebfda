// Rescan... in the main window over a real catalogue and a real folder: the command
// offered on volume folders only, the path question with the recorded folder, the
// run with its summary, and the tree and Files list showing the result.

#include "browser/BrowserWindow.h"
#include "browser/DialogProperty.h"
#include "catalogue/QORBDatabase.h"
#include "scanning/chain/FileInfoChain.h"
#include "scanning/engine/VolumeScan.h"
#include "scanning/gui/DialogRescan.h"
#include "scanning/gui/DialogRescanPath.h"
#include "shell/gui/FormHelpers.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

// A folder scanned as the volume "Disk" of a new catalogue: a.txt, b.txt and sub/c.txt.
struct ScannedVolume {
    // The scanned tree and the catalogue file lie under two folders of their own, so the .qrb file
    // is not itself part of what gets scanned.
    QString tree;
    QString fileName;
};

// Failures are recorded with EXPECT because ASSERT cannot be used in a function that returns a
// value. The local database object is gone when the function returns, before the window opens the
// same file.
ScannedVolume ScanVolume(const QString &name)
{
    ScannedVolume made;
    made.tree = TestSupport::NewFolder(name + QStringLiteral("-tree"));
    TestSupport::WriteFile(made.tree + QStringLiteral("/a.txt"), "a");
    TestSupport::WriteFile(made.tree + QStringLiteral("/b.txt"), "b");
    TestSupport::WriteFile(made.tree + QStringLiteral("/sub/c.txt"), "c");
    made.fileName = TestSupport::NewFolder(name) + QStringLiteral("/disks.qrb");
    EXPECT_TRUE(TQORBDatabase::CreateDatabase(made.fileName));
    TQORBDatabase database;
    EXPECT_TRUE(database.Open(made.fileName));
    ScanSettings settings;
    settings.FolderPath = made.tree;
    settings.Caption = QStringLiteral("Disk");
    VolumeScan scan(database, 0, RunFileInfoChain);
    EXPECT_TRUE(scan.Run(settings));
    return made;
}

class RescanWindowTest : public ::testing::Test {
protected:
    // The volume has to be complete on disk before the window opens the catalogue. If opening
    // fails, the ASSERT here keeps the test body from running.
    void SetUp() override
    {
        m_volume = ScanVolume(QStringLiteral("rescan-window"));
        ShowActive(m_window);
        ASSERT_EQ(OpenAndSettle(m_window, m_volume.fileName), TDialogMain::OpenResult::Opened);
    }
    // Looks through the direct children, not deeper levels, and returns the first match. The
    // result is null if the row is not in the model, so it has to be checked or known to exist
    // before Select uses it.
    QStandardItem *Node(QStandardItem *parent, const QString &caption)
    {
        for (int row = 0; row < parent->rowCount(); ++row)
            if (parent->child(row)->text() == caption)
                return parent->child(row);
        return nullptr;
    }
    // The tree gets the focus before its current row is set, since the folder commands go by the
    // focused volume. Settling afterwards lets the enabled state of the actions catch up. The
    // ASSERT leaves this helper, not the test that called it.
    void Select(QStandardItem *node)
    {
        FolderView(m_window).setFocus();
        FolderView(m_window).setCurrentIndex(node->index());
        ASSERT_TRUE(Settle(m_window));
    }
    QAction *RescanAction() { return m_window.Action(QStringLiteral("actFolderRescan")); }

    ScannedVolume m_volume;
    TDialogMain m_window;
};

TEST_F(RescanWindowTest, RescansTheFocusedVolumeAndShowsTheSummary)
{
    QStandardItem *disk = Node(FolderModel(m_window).item(0), QStringLiteral("Disk"));
    ASSERT_NE(disk, nullptr);
    Select(disk);
    EXPECT_TRUE(RescanAction()->isEnabled());
    // The row of "sub" is looked up after the volume has been expanded and the window has settled.
    // Looked up too early, Node could return null and Select would dereference it.
    FolderView(m_window).expand(disk->index());
    ASSERT_TRUE(Settle(m_window));
    Select(Node(disk, QStringLiteral("sub")));
    EXPECT_FALSE(RescanAction()->isEnabled()) << "a folder inside the volume has no scan of its own";
    Select(disk);

    // One file comes and one goes, while a.txt and sub/c.txt stay as they were. The counts of the
    // expected summary follow from these two changes.
    TestSupport::WriteFile(m_volume.tree + QStringLiteral("/new.txt"), "new");
    ASSERT_TRUE(QFile::remove(m_volume.tree + QStringLiteral("/b.txt")));
    QString offered;
    std::vector<ShownBox> shown;
    const QObject scope; // the call goes with the locals it uses
    // Set up before the command is triggered, because trigger() does not return while the dialogs
    // are open. The lambda runs inside their event loop.
    QTimer::singleShot(50, &scope, [&] {
        DialogRescanPath *question = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            question = qobject_cast<DialogRescanPath *>(QApplication::activeModalWidget());
            return question != nullptr;
        }));
        // The offered path is copied before OK is clicked, while the dialog is certain to exist.
        // The answer to the summary is also prepared before that click, which starts the run.
        offered = question->findChild<QLineEdit *>(QStringLiteral("dxedtRescanPath"))->text();
        AnswerMessageBoxes({QMessageBox::Ok}, nullptr, &shown);
        question->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    RescanAction()->trigger(); // modal until the summary is answered
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, 60000));
    ASSERT_TRUE(Settle(m_window));
    EXPECT_EQ(offered, m_volume.tree);
    EXPECT_EQ(shown.front().icon, QMessageBox::Information);
    EXPECT_EQ(shown.front().text, Text("msgRescanSummary").arg(1).arg(0).arg(1).arg(2))
        << shown.front().text.toStdString();
    // The list is polled because it may fill after the window has settled. The folder comes before
    // the files, b.txt is gone and new.txt is there.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return RowNames(FilesModel(m_window)) == QStringList({QStringLiteral("sub"), QStringLiteral("a.txt"),
                                                                 QStringLiteral("new.txt")});
    }, 30000)) << RowNames(FilesModel(m_window)).join(QLatin1Char(' ')).toStdString();
}

TEST_F(RescanWindowTest, VerifyReportsWhatChangedOnTheDiscAndChangesNoEntry)
{
    QStandardItem *disk = Node(FolderModel(m_window).item(0), QStringLiteral("Disk"));
    ASSERT_NE(disk, nullptr);
    QAction *verify = m_window.Action(QStringLiteral("actFolderVerify"));
    Select(disk);
    EXPECT_TRUE(verify->isEnabled());
    // Taken before the disc changes, as the state that the list must still have after the
    // verification.
    const QStringList rowsBefore = RowNames(FilesModel(m_window));
    const std::int32_t volumeId = disk->data(FolderTreeModel::IdRole).toInt();
    // The volume's Properties give its last verification.
    const auto verifiedLine = [&]() -> QString {
        // Builds a new dialog on each call, so the line shows what the catalogue holds at that
        // moment. The two texts in brackets tell a dialog that did not load from a line that is
        // hidden.
        TDialogProperty properties(volumeId, m_window.Catalogue());
        properties.show();
        if (!QTest::qWaitFor([&] { return properties.IsLoaded(); }, 30000))
            return QStringLiteral("(not loaded)");
        const auto *line = properties.findChild<QLineEdit *>(QStringLiteral("dxedtInfoVerified"));
        return line && !line->isHidden() ? line->text() : QStringLiteral("(hidden)");
    };
    EXPECT_EQ(verifiedLine(), Text("msgHealthNever"));

    TestSupport::WriteFile(m_volume.tree + QStringLiteral("/new.txt"), "new");
    ASSERT_TRUE(QFile::remove(m_volume.tree + QStringLiteral("/b.txt")));
    std::vector<ShownBox> shown;
    // Prepared before the trigger, which blocks until the box is closed.
    const TestPoll answer = AnswerMessageBoxes({QMessageBox::Ok}, nullptr, &shown);
    verify->trigger(); // modal until the findings are answered
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, 60000));
    EXPECT_EQ(shown.front().icon, QMessageBox::Warning);
    const QString &text = shown.front().text;
    // The missing b.txt and the added new.txt make two findings. The heading is checked as the
    // start of the text and each list by its own heading and file line, so the order of the lists
    // does not matter.
    EXPECT_TRUE(text.startsWith(Text("msgVerifyProblems").arg(2).arg(2))) << text.toStdString();
    EXPECT_TRUE(text.contains(Text("msgVerifyMissing").arg(1) + QStringLiteral("\n  b.txt"))) << text.toStdString();
    EXPECT_TRUE(text.contains(Text("msgVerifyAdded").arg(1) + QStringLiteral("\n  new.txt"))) << text.toStdString();
    ASSERT_TRUE(Settle(m_window));
    EXPECT_EQ(RowNames(FilesModel(m_window)), rowsBefore) << "no entry changes";
    // The time of the verification is not known to the test, so "@" takes its place in the
    // expected text. What follows the "@" is then compared with the end of the line shown.
    const QString after = Text("msgHealthProblems").arg(QStringLiteral("@")).arg(2).arg(2);
    EXPECT_TRUE(verifiedLine().endsWith(after.mid(after.indexOf(QLatin1Char('@')) + 1))) << verifiedLine().toStdString();
}

TEST_F(RescanWindowTest, AFolderThatIsNotThereIsRefusedInTheQuestion)
{
    // Shown with show() instead of exec(), so the test itself can click, read the refusal and try
    // again on the same dialog.
    DialogRescanPath question(m_volume.tree + QStringLiteral("/missing"), &m_window);
    question.show();
    QStringList texts;
    AnswerMessageBoxes({QMessageBox::Ok}, &texts);
    question.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !texts.isEmpty(); }, 30000));
    EXPECT_EQ(texts.front(), Text("msgRescanPathMissing").arg(m_volume.tree + QStringLiteral("/missing")));
    EXPECT_TRUE(question.isVisible());
    // The refusal leaves the dialog usable. A folder that exists is then accepted, and Path()
    // gives the corrected text, not the path passed to the constructor.
    question.findChild<QLineEdit *>(QStringLiteral("dxedtRescanPath"))->setText(m_volume.tree + QStringLiteral("/sub"));
    question.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    EXPECT_EQ(question.result(), QDialog::Accepted);
    EXPECT_EQ(question.Path(), m_volume.tree + QStringLiteral("/sub"));
}

} // namespace
