// Verifying a volume against its folder: each kind of problem found, with qrb and
// with the core job, and the entries left exactly as they were.

#include "ScanFixture.h"
#include "cli/QrbProcess.h"
#include "support/TerminalProcess.h"
#include "support/TestSupport.h"

#include "catalogue/HealthRecord.h"
#include "scanning/engine/VolumeHealth.h"
#include "scanning/engine/VolumeVerify.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QJsonObject>
#include <QSet>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorbis;
using namespace ScanFixture;
using TestSupport::WriteFile;

namespace {

// Switches off the leak check of AddressSanitizer in the child process, so that a leak report
// cannot alter the exit code or the error output that the tests compare. Other builds ignore the
// variable.
QrbResult RunQrb(const QStringList &args)
{
    return quorbis::Qrb(args, {QStringLiteral("ASAN_OPTIONS=detect_leaks=0")});
}

QString NewCatalogueFile(const QString &name)
{
    const QString file = TestSupport::NewFolder(name) + QStringLiteral("/c.qrb");
    EXPECT_TRUE(TQORBDatabase::CreateDatabase(file));
    return file;
}

// Returns the volume's ID, which the scan prints as its output. Text that is no number becomes 0,
// so a value above 0 shows that an ID was printed.
int ScanInto(const QString &catalogue, const QString &tree, const QStringList &options = {})
{
    const QrbResult run = RunQrb(QStringList{QStringLiteral("scan"), catalogue, tree} + options);
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    return run.out.trimmed().toInt();
}

// The database is opened read-only and closed again on return, so this helper holds no catalogue
// open while the next qrb command runs.
QStringList Rows(const QString &catalogue)
{
    TQORBDatabase database;
    EXPECT_TRUE(database.Open(catalogue, TQORBDatabase::Access::ReadOnly));
    return DumpRows(database);
}

// With text given, it also receives the raw value stored under the volume's health name, read from
// the same open database as the record.
QJsonObject StoredHealth(const QString &catalogue, int volumeId, QString *text = nullptr)
{
    TQORBDatabase database;
    EXPECT_TRUE(database.Open(catalogue, TQORBDatabase::Access::ReadOnly));
    if (text)
        *text = database.ReadValue(HealthValueName(volumeId));
    return ReadHealthRecord(database, volumeId);
}

// "kind path" of each listed problem, in any order.
QSet<QString> Problems(const QJsonObject &health)
{
    QSet<QString> found;
    for (const QJsonValue &value : health.value(QStringLiteral("problems")).toArray()) {
        const QJsonObject problem = value.toObject();
        found << problem.value(QStringLiteral("kind")).toString() + QLatin1Char(' ')
                     + problem.value(QStringLiteral("path")).toString();
    }
    return found;
}

// New bytes of the same length, the modified time put back: only a checksum can tell.
void RewriteKeepingSizeAndTime(const QString &path)
{
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    QByteArray bytes = TestSupport::ReadFile(path);
    // XOR with a constant other than zero changes every byte and keeps the length: 'c' (0x63)
    // becomes '9' (0x39).
    for (char &byte : bytes)
        byte = static_cast<char>(byte ^ 0x5A);
    WriteFile(path, bytes);
    // Stamped after the write, which would move the time again. Only whole seconds are put back,
    // so the fraction of the first time is lost.
    SetFileTime(path, before.st_mtim.tv_sec);
}

} // namespace

// Runs the program end to end: scan with checksums, rename one entry, verify without a problem,
// then alter the tree in a different way per kind of problem and verify twice more, as JSON and as
// text. The rows are dumped before and after, because verification may write its own record but
// must leave every entry alone.
TEST(VolumeVerify, FindsEachKindOfProblemAndChangesNoEntry)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("verify-tree"));
    QDir(tree).mkpath(QStringLiteral("sub/deep"));
    WriteFile(tree + QStringLiteral("/same.txt"), "stays as it was");
    WriteFile(tree + QStringLiteral("/renamed.txt"), "renamed in the catalogue only");
    WriteFile(tree + QStringLiteral("/content.bin"), QByteArray(5000, 'c'));
    WriteFile(tree + QStringLiteral("/gone.txt"), "removed from the disk");
    WriteFile(tree + QStringLiteral("/sub/grown.txt"), "short");
    WriteFile(tree + QStringLiteral("/sub/locked.txt"), "cannot be opened later");
    WriteFile(tree + QStringLiteral("/sub/deep/old.txt"), "its folder goes");
    const QString catalogue = NewCatalogueFile(QStringLiteral("verify-cat"));
    const int volumeId = ScanInto(catalogue, tree, {QStringLiteral("--checksums")});
    ASSERT_GT(volumeId, 0);

    // An entry the user renamed is still found by its name on the disk.
    std::int32_t renamedId = -1;
    {
        // The block closes this connection before the edit command opens the catalogue. The ID is
        // looked up now, while the old name is still the key.
        TQORBDatabase database;
        ASSERT_TRUE(database.Open(catalogue, TQORBDatabase::Access::ReadOnly));
        renamedId = Catalogued(database, volumeId).at(QStringLiteral("renamed.txt")).ID;
    }
    const QrbResult edit = RunQrb({QStringLiteral("edit"), catalogue, QString::number(renamedId),
                                   QStringLiteral("--name"), QStringLiteral("My name")});
    ASSERT_EQ(edit.code, 0) << edit.err.toStdString();

    const QStringList verify{QStringLiteral("verify"), catalogue, QString::number(volumeId)};
    const QrbResult clean = RunQrb(verify);
    EXPECT_EQ(clean.code, 0) << clean.out.toStdString() << clean.err.toStdString();
    // If the walk compared the name shown in the catalogue, the rename would count as one missing
    // and one added entry.
    EXPECT_TRUE(clean.out.contains("missing 0, added 0, changed 0, content changed 0, unreadable 0"))
        << clean.out.toStdString();

    RewriteKeepingSizeAndTime(tree + QStringLiteral("/content.bin"));
    ASSERT_TRUE(QFile::remove(tree + QStringLiteral("/gone.txt")));
    // The folder goes with its file, yet one problem is expected, for the folder: sub/deep/ with a
    // closing slash, and no entry for old.txt.
    ASSERT_TRUE(QDir(tree + QStringLiteral("/sub/deep")).removeRecursively());
    WriteFile(tree + QStringLiteral("/sub/grown.txt"), "longer than before");
    SetFileTime(tree + QStringLiteral("/sub/grown.txt"), 1500000000); // not the scan's second
    WriteFile(tree + QStringLiteral("/sub/new.txt"), "not catalogued");
    QDir(tree).mkpath(QStringLiteral("newdir"));
    // Root opens any file: an unreadable file is then left to the core test below.
    const bool canLock = ::geteuid() != 0;
    if (canLock) {
        // Taking the permissions away changes neither size nor modified time, so the file passes
        // that comparison and fails only when it is opened.
        ASSERT_EQ(::chmod(QFile::encodeName(tree + QStringLiteral("/sub/locked.txt")).constData(), 0), 0);
    }

    const QStringList rowsBefore = Rows(catalogue);
    const QrbResult found = RunQrb(verify + QStringList{QStringLiteral("--json")});
    // Code 1 stands for problems found, but a refused volume ends with 1 as well, so the printed
    // record is checked too.
    EXPECT_EQ(found.code, 1) << found.err.toStdString();
    const QJsonObject printed = QJsonDocument::fromJson(found.out).object();
    QSet<QString> expected{QStringLiteral("content content.bin"), QStringLiteral("missing gone.txt"),
                           QStringLiteral("missing sub/deep/"), QStringLiteral("changed sub/grown.txt"),
                           QStringLiteral("added sub/new.txt"), QStringLiteral("added newdir/")};
    if (canLock)
        expected << QStringLiteral("unreadable sub/locked.txt");
    EXPECT_EQ(Problems(printed), expected) << found.out.toStdString();
    EXPECT_TRUE(printed.value(QStringLiteral("checksums")).toBool());
    EXPECT_TRUE(printed.value(QStringLiteral("completed")).toBool());
    EXPECT_EQ(printed.value(QStringLiteral("content_changed")).toInt(), 1);
    EXPECT_EQ(printed.value(QStringLiteral("missing")).toInt(), 2);

    EXPECT_EQ(Rows(catalogue), rowsBefore) << "verify changed an entry";
    QString when;
    // StoredHealth fills the time here, so this line has to run before the next one compares it.
    // The value under the health name is the time of verification alone.
    EXPECT_EQ(StoredHealth(catalogue, volumeId, &when), printed) << "--json prints the stored record";
    EXPECT_EQ(when, printed.value(QStringLiteral("verified")).toString());

    // The text form lists each problem under its category.
    const QrbResult text = RunQrb(verify);
    EXPECT_EQ(text.code, 1);
    for (const char *line : {"content changed (1):\n  content.bin\n", "missing (2):\n", "  sub/deep/\n",
                             "added (2):\n", "changed (1):\n  sub/grown.txt  (size and modified time)\n"}) {
        EXPECT_TRUE(text.out.contains(line)) << line << "\n" << text.out.toStdString();
    }
    EXPECT_EQ(Rows(catalogue), rowsBefore);
}

// The file's bytes change while size and time stay, as in the test above, but the scan kept no
// checksum. The file is read, nothing is compared, the exit code stays 0, and the error output
// says that there are no checksums.
TEST(VolumeVerify, WithoutChecksumsContentIsReadButNotCompared)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("verify-plain-tree"));
    WriteFile(tree + QStringLiteral("/a.bin"), QByteArray(3000, 'a'));
    const QString catalogue = NewCatalogueFile(QStringLiteral("verify-plain-cat"));
    const int volumeId = ScanInto(catalogue, tree);
    ASSERT_GT(volumeId, 0);
    RewriteKeepingSizeAndTime(tree + QStringLiteral("/a.bin"));

    const QrbResult run = RunQrb({QStringLiteral("verify"), catalogue, QString::number(volumeId), QStringLiteral("--json")});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("no checksums")) << run.err.toStdString();
    const QJsonObject health = QJsonDocument::fromJson(run.out).object();
    EXPECT_FALSE(health.value(QStringLiteral("checksums")).toBool());
    EXPECT_EQ(health.value(QStringLiteral("files_read")).toInt(), 1);
    EXPECT_EQ(health.value(QStringLiteral("files_compared")).toInt(), 0);
}

// Verifies two volumes made from the same tree, one before and one after its only file is removed,
// so that the report shows a good and a bad result side by side. Both forms of the report are read
// back line by line.
TEST(VolumeVerify, AReportListsEachVolumesLastVerification)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("verify-report-tree"));
    WriteFile(tree + QStringLiteral("/a.bin"), QByteArray(3000, 'a'));
    const QString catalogue = NewCatalogueFile(QStringLiteral("verify-report-cat"));
    const int checked = ScanInto(catalogue, tree);
    const int unchecked = ScanInto(catalogue, tree);
    ASSERT_GT(checked, 0);
    ASSERT_EQ(RunQrb({QStringLiteral("verify"), catalogue, QString::number(checked)}).code, 0);
    QFile::remove(tree + QStringLiteral("/a.bin"));
    ASSERT_EQ(RunQrb({QStringLiteral("verify"), catalogue, QString::number(unchecked)}).code, 1);

    const QString out = TestSupport::NewFolder(QStringLiteral("verify-report-out")) + QStringLiteral("/r.csv");
    for (const bool exact : {true, false}) {
        SCOPED_TRACE(exact);
        QStringList args{QStringLiteral("report"), catalogue, QStringLiteral("0"), out, QStringLiteral("--format"),
                         QStringLiteral("text"), QStringLiteral("--subfolders"), QStringLiteral("--health")};
        if (exact)
            args << QStringLiteral("--exact");
        const QrbResult run = RunQrb(args);
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // Header, then each volume followed by its file; the column is last.
        ASSERT_EQ(lines.size(), 5) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral(",Verified")));
        // The closing quote is optional, so the pattern holds whether or not the field is quoted.
        // The exact form gives a UTC time and counters, the other a sentence.
        const QRegularExpression clean(exact ? QStringLiteral(",\"?\\d{4}-\\d\\d-\\d\\dT[\\d:]+Z problems=0 files_read=1\"?$")
                                             : QStringLiteral("everything matched \\(1 files read\\)\"?$"));
        const QRegularExpression problem(exact ? QStringLiteral("Z problems=1 files_read=0\"?$")
                                               : QStringLiteral(": 1 problems \\(0 files read\\)\"?$"));
        // Rows in the Files list's order: both volumes share the scan's caption, then ID.
        EXPECT_TRUE(lines[1].contains(clean)) << lines[1].toStdString();
        EXPECT_TRUE(lines[2].endsWith(QLatin1Char(','))) << "a file has no record: " << lines[2].toStdString();
        EXPECT_TRUE(lines[3].contains(problem)) << lines[3].toStdString();
        EXPECT_TRUE(lines[4].endsWith(QLatin1Char(',')));
    }

    // A deleted volume's record goes with the next verification of another.
    ASSERT_EQ(RunQrb({QStringLiteral("rm"), catalogue, QString::number(checked)}).code, 0);
    EXPECT_FALSE(StoredHealth(catalogue, checked).isEmpty());
    ASSERT_EQ(RunQrb({QStringLiteral("verify"), catalogue, QString::number(unchecked)}).code, 1);
    EXPECT_TRUE(StoredHealth(catalogue, checked).isEmpty());
    EXPECT_FALSE(StoredHealth(catalogue, unchecked).isEmpty());
}

// Two kinds of refusal: a wrong number of arguments ends with 2, a target that cannot be verified
// with 1. The latter are a plain folder entry made by mkdir, and a file given where the volume's
// folder belongs. None may change a row or leave a record.
TEST(VolumeVerify, UsageAndNoVolumeAreRefused)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("verify-usage-tree"));
    WriteFile(tree + QStringLiteral("/a.txt"), "a");
    const QString catalogue = NewCatalogueFile(QStringLiteral("verify-usage-cat"));
    const int volumeId = ScanInto(catalogue, tree);
    const QrbResult folder = RunQrb({QStringLiteral("mkdir"), catalogue, QStringLiteral("0"), QStringLiteral("Box")});
    ASSERT_EQ(folder.code, 0);
    struct Case {
        QStringList args;
        int code;
    };
    const std::vector<Case> cases{
        {{QStringLiteral("verify"), catalogue}, 2},
        {{QStringLiteral("verify"), catalogue, QString::number(volumeId), tree, QStringLiteral("extra")}, 2},
        {{QStringLiteral("verify"), catalogue, QString::fromUtf8(folder.out.trimmed())}, 1},
        {{QStringLiteral("verify"), catalogue, QString::number(volumeId), tree + QStringLiteral("/a.txt")}, 1},
    };
    const QStringList rows = Rows(catalogue);
    for (const Case &c : cases) {
        const QrbResult run = RunQrb(c.args);
        EXPECT_EQ(run.code, c.code) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(run.err.isEmpty());
    }
    EXPECT_EQ(Rows(catalogue), rows);
    EXPECT_TRUE(StoredHealth(catalogue, volumeId).isEmpty());
}

// The machine runs the tests as root, who opens every file: a read that fails as a
// bad sector fails is given by the job's block reader, the one part replaced here.
TEST(VolumeVerify, AFailedReadGivesItsOffsetAndTheWalkGoesOn)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("verify-bad-tree"));
    constexpr std::int64_t kBadAt = 2 << 20;
    WriteFile(tree + QStringLiteral("/bad.bin"), QByteArray(3 << 20, 'b'));
    WriteFile(tree + QStringLiteral("/good.bin"), QByteArray(1 << 20, 'g'));
    const QString catalogue = NewCatalogueFile(QStringLiteral("verify-bad-cat"));
    const int volumeId = ScanInto(catalogue, tree, {QStringLiteral("--checksums")});
    ASSERT_GT(volumeId, 0);

    TQORBDatabase database;
    ASSERT_TRUE(database.Open(catalogue));
    const QStringList rows = DumpRows(database);
    VolumeVerify verify(database, volumeId);
    // A block that reaches across the bad offset is cut short, and the next one, starting on it,
    // fails. With a block of 1 MiB at 1.5 MiB, say, the first half is delivered and the read at
    // 2097152 fails. The offset found is thus the same whatever block size the job uses.
    verify.SetBlockReader([](const QByteArray &rawPath, int fd, char *buffer, std::size_t size, std::int64_t offset) {
        if (rawPath.endsWith("/bad.bin") && offset + static_cast<std::int64_t>(size) > kBadAt) {
            if (offset < kBadAt)
                size = static_cast<std::size_t>(kBadAt - offset);
            else {
                errno = EIO;
                return -1L;
            }
        }
        return static_cast<long>(::pread(fd, buffer, size, offset));
    });
    RunControl control;
    const VerifyResult result = verify.Run({}, control);
    EXPECT_TRUE(result.Completed);
    ASSERT_EQ(result.Unreadable.size(), 1u);
    EXPECT_EQ(result.Unreadable[0].Path, QStringLiteral("bad.bin"));
    EXPECT_EQ(result.Unreadable[0].Offset, kBadAt);
    EXPECT_FALSE(result.Unreadable[0].Detail.isEmpty());
    // Only good.bin counts as read; a file that failed partway does not.
    EXPECT_EQ(result.FilesRead, 1);
    EXPECT_EQ(result.FilesCompared, 1) << "good.bin was read and compared after the failure";
    EXPECT_TRUE(result.ContentChanged.empty());

    VolumeHealth::Save(database, volumeId, result);
    const QJsonArray problems = ReadHealthRecord(database, volumeId).value(QStringLiteral("problems")).toArray();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0].toObject().value(QStringLiteral("offset")).toInteger(), kBadAt);
    EXPECT_EQ(DumpRows(database), rows);
}

// The reader blocks until the test opens a gate, and the gate opens only after Run has returned.
// So Run can come back only by leaving the pending read behind, once the second thread has asked
// for the stop and given the reads up.
TEST(VolumeVerify, AReadThatBlocksForGoodIsGivenUpAfterTheStop)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("verify-blocked-tree"));
    WriteFile(tree + QStringLiteral("/stuck.bin"), QByteArray(4096, 's'));
    const QString catalogue = NewCatalogueFile(QStringLiteral("verify-blocked-cat"));
    const int volumeId = ScanInto(catalogue, tree);
    ASSERT_GT(volumeId, 0);

    TQORBDatabase database;
    ASSERT_TRUE(database.Open(catalogue));
    // A medium that never answers: the read waits until the test lets it go.
    struct Gate {
        // The lock guards release, whose change is announced through the condition; entered is
        // atomic because the other thread polls it without the lock.
        std::mutex lock;
        std::condition_variable opened;
        bool release = false;
        std::atomic<bool> entered{false};
    };
    // Shared ownership keeps the gate alive for a read that is still waiting after Run has
    // returned; the reader holds a copy of the pointer.
    auto gate = std::make_shared<Gate>();
    VolumeVerify verify(database, volumeId);
    verify.SetBlockReader([gate](const QByteArray &, int, char *, std::size_t, std::int64_t) {
        gate->entered = true;
        std::unique_lock<std::mutex> guard(gate->lock);
        // The condition is checked under the lock, so a release that comes before the wait is
        // seen, and a wakeup without a release goes back to waiting.
        gate->opened.wait(guard, [&gate] { return gate->release; });
        errno = EIO;
        return -1L;
    });
    RunControl control;
    std::thread user([&control, gate] {
        // Stopping before the read has begun could end the run without testing a blocked one.
        while (!gate->entered)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        control.RequestStop();
        control.AbandonReads(); // as the window does once the stop wait has passed
    });
    const VerifyResult result = verify.Run({}, control);
    user.join();
    EXPECT_FALSE(result.Completed);
    EXPECT_TRUE(result.Unreadable.empty()) << "a read given up is no finding";
    {
        const std::lock_guard<std::mutex> guard(gate->lock);
        gate->release = true;
    }
    gate->opened.notify_all();
}

// Runs the program on a terminal, since the key press is to reach it as it would from a user. The
// test waits until the file's name is shown, presses the key during the read, and expects an
// orderly exit with no record saved.
TEST(VolumeVerify, CtrlCInALongReadExits130AndWritesNothing)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("verify-long-tree"));
    // A sparse file: more to read than the wait below allows, unless the read itself
    // answers the stop; it takes no space.
    QFile big(tree + QStringLiteral("/big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(qint64(1) << 40));
    big.close();
    const QString catalogue = NewCatalogueFile(QStringLiteral("verify-long-cat"));
    const int volumeId = ScanInto(catalogue, tree);
    ASSERT_GT(volumeId, 0);
    const QStringList rows = Rows(catalogue);

    TestSupport::TerminalProcess qrb(QrbProgram(), {QStringLiteral("verify"), catalogue, QString::number(volumeId)});
    ASSERT_TRUE(qrb.Started());
    ASSERT_TRUE(qrb.WaitForOutput([](const QByteArray &seen) { return seen.contains("big.bin"); }, 120000))
        << qrb.Seen().toStdString();
    // Byte 3 is what Ctrl+C sends; the terminal turns it into SIGINT for the program in the
    // foreground.
    ASSERT_TRUE(qrb.Type("\x03"));
    const int status = qrb.WaitForEnd(60000);
    // The exit code is defined only for a process that ended by itself, so a death by signal stops
    // the test here.
    ASSERT_TRUE(WIFEXITED(status)) << qrb.Seen().toStdString();
    // 130 is 128 plus 2, the number of SIGINT, by shell convention.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(Rows(catalogue), rows);
    EXPECT_TRUE(StoredHealth(catalogue, volumeId).isEmpty()) << "a partial check is not kept as the volume's health";
}

// A full run leaves a record; a second run, stopped before it starts, must neither replace it nor
// report the file removed in between. VerifyVolume saves the record itself here, so no call to
// Save appears.
TEST(VolumeVerify, AStoppedRunKeepsTheRecordOfTheLastFullCheck)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("verify-record-tree"));
    WriteFile(tree + QStringLiteral("/a.txt"), "alpha");
    const QString catalogue = NewCatalogueFile(QStringLiteral("verify-record-cat"));
    const int volumeId = ScanInto(catalogue, tree, {QStringLiteral("--checksums")});
    ASSERT_GT(volumeId, 0);

    TQORBDatabase database;
    ASSERT_TRUE(database.Open(catalogue));
    {
        RunControl control;
        const VerifyResult full = VerifyVolume(database, volumeId, {}, control);
        EXPECT_TRUE(full.Completed && full.Clean());
    }
    const QJsonObject record = ReadHealthRecord(database, volumeId);
    EXPECT_TRUE(record.value(QStringLiteral("completed")).toBool());
    EXPECT_EQ(record.value(QStringLiteral("files_compared")).toInt(), 1);

    // A full run would now report a.txt as missing, so an empty list shows that the early stop
    // held the finding back.
    ASSERT_TRUE(QFile::remove(tree + QStringLiteral("/a.txt")));
    RunControl stopped;
    stopped.RequestStop();
    const VerifyResult partial = VerifyVolume(database, volumeId, {}, stopped);
    EXPECT_FALSE(partial.Completed);
    EXPECT_TRUE(partial.Missing.empty()) << "a walk stopped early cannot tell what is gone";
    EXPECT_EQ(ReadHealthRecord(database, volumeId), record);
}
