/*
 * Runs the built qrb program as a child process on small folder trees and checks its exit code,
 * its output and the rows it leaves in the catalogue. The ID that a scan prints on standard output
 * links the two sides: the tests turn it into a number, open the same catalogue in this process
 * and look up the volume under that ID. A killed scan prints no usable ID, so its volume is found
 * among the children of 0 instead. The child must have ended before its output is taken as
 * complete and its catalogue is read. Names that are not valid UTF-8 go through raw system calls
 * or a shell, because a QString cannot hold their bytes.
 */
#include "ScanFixture.h"
#include "support/TerminalProcess.h"
#include "support/TestSupport.h"

#include "entry/PropertyList.h"
#include "scanning/engine/DiskName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorbis;

using namespace ScanFixture;
using TestSupport::WriteFile;

namespace {

// The program comes from the build tree, so a qrb installed elsewhere on PATH is not the one
// tested.
QString Qrb()
{
    return TestSupport::BinaryDir() + QStringLiteral("/src/cli/qrb");
}

// Starts qrb with args. Under LeakSanitizer its exit-time check is left out here:
// after this program has opened catalogues itself, the sanitizer's own tracer
// crashes in the child at exit (a sanitizer fault, not a leak); the other command
// tests keep checking qrb for leaks.
void StartQrb(QProcess &qrb, const QStringList &args)
{
    // Setting a process environment replaces the inherited one as a whole, so the copy is needed
    // to keep PATH and the rest. An ASAN_OPTIONS value set by the caller is overwritten, not
    // extended.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    qrb.setProcessEnvironment(environment);
    qrb.start(Qrb(), args);
}

QString NewCatalogueFile(const QString &name)
{
    // This returns a value, so a failure can only be noted with EXPECT; the ASSERT macros work in
    // void functions alone. The path comes back even when creation failed, and the test goes on
    // with it.
    const QString file = TestSupport::NewFolder(name) + QStringLiteral("/c.qrb");
    EXPECT_TRUE(TQORBDatabase::CreateDatabase(file));
    return file;
}

TEST(QrbScan, PrintsTheNewRootAndStoresTheTree)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("cli-tree"));
    WriteFile(tree + QStringLiteral("/keep.txt"), "text");
    WriteFile(tree + QStringLiteral("/skip.log"), "log");
    WriteFile(tree + QStringLiteral("/sub/inner.txt"), "inner");
    const QString catalogue = NewCatalogueFile(QStringLiteral("cli-scan"));
    QProcess qrb;
    // The tree is passed with a trailing "/./" so that the path check below also shows it being
    // tidied to a single closing slash. The exclude pattern must drop skip.log and leave both .txt
    // files.
    StartQrb(qrb, {QStringLiteral("scan"), catalogue, tree + QStringLiteral("/./"),
                      QStringLiteral("--exclude"), QStringLiteral("*.log"), QStringLiteral("--caption"),
                      QStringLiteral("Disk A")});
    ASSERT_TRUE(qrb.waitForFinished(120000));
    // Text streamed into a check is evaluated only when the check fails. On success standard error
    // is therefore still unread, and the later check that it is empty sees all of it.
    EXPECT_EQ(qrb.exitCode(), 0) << qrb.readAllStandardError().toStdString();
    const QByteArray out = qrb.readAllStandardOutput();
    bool isNumber = false;
    // The newline after the ID is trimmed first. The flag is needed because toInt also gives 0 for
    // text that is no number.
    const int rootId = out.trimmed().toInt(&isNumber);
    ASSERT_TRUE(isNumber) << out.toStdString();
    EXPECT_TRUE(qrb.readAllStandardError().isEmpty()); // no terminal, no progress

    TQORBDatabase database;
    ASSERT_TRUE(database.Open(catalogue));
    // The row is loaded in two steps: Name and ParentID are checked after ReadEntry, while
    // Properties needs ReadNotes as well.
    FilePtr root = TQORBFile::Acquire(rootId);
    ASSERT_TRUE(database.ReadEntry(*root));
    database.ReadNotes(*root);
    EXPECT_EQ(root->Name, QStringLiteral("Disk A"));
    EXPECT_EQ(root->ParentID, 0);
    EXPECT_EQ(SplitProperties(root->Properties).front().second, tree + QLatin1Char('/'));
    const auto stored = Catalogued(database, rootId);
    // The keys are paths below the volume, so the root itself is not in the list. The full
    // comparison also proves that skip.log is absent.
    EXPECT_EQ(Paths(stored), (QStringList{QStringLiteral("keep.txt"), QStringLiteral("sub"),
                                          QStringLiteral("sub/inner.txt")}));
    EXPECT_EQ(stored.at(QStringLiteral("keep.txt")).AttachType, 'T');
}

// The property a checksum scan stored, by path below the volume ("" when none).
std::map<QString, QString> ChecksumsOf(const QString &catalogue, const QStringList &options, const QString &tree)
{
    QProcess qrb;
    StartQrb(qrb, QStringList{QStringLiteral("scan"), catalogue, tree} + options);
    // Failures are only noted here, since the function returns a map; the caller's comparison
    // still runs afterwards.
    EXPECT_TRUE(qrb.waitForFinished(120000));
    EXPECT_EQ(qrb.exitCode(), 0) << qrb.readAllStandardError().toStdString();
    TQORBDatabase database;
    EXPECT_TRUE(database.Open(catalogue));
    std::map<QString, QString> sums;
    for (const auto &[path, stored] : Catalogued(database, qrb.readAllStandardOutput().trimmed().toInt())) {
        // Indexing the map creates an empty entry even when no checksum follows. Folders and
        // archive members thus stay visible to the caller, who can tell "no checksum" from "not
        // catalogued".
        QString &sum = sums[path];
        // Values are appended, not assigned, so a checksum stored twice gives 128 digits instead
        // of 64 and fails the comparison.
        for (const auto &[name, value] : SplitProperties(stored.Properties))
            if (name == QStringLiteral("SHA-256"))
                sum += value;
    }
    return sums;
}

TEST(QrbScan, ChecksumsAreSha256sumsOfRegularFilesOnly)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("cli-sums"));
    // An empty file still has a digest, that of zero bytes, and must not be treated like an entry
    // without one.
    WriteFile(tree + QStringLiteral("/empty.bin"), QByteArray());
    // The size is 3145745 bytes. The odd 17 at the end makes the last read a short one for any
    // even block size, so a reader that hashes its whole buffer each time gives a wrong sum.
    QByteArray big(3 * 1024 * 1024 + 17, '\0'); // more than any read block
    // The content varies: i = 1 gives 7919 >> 3 = 989, kept as its low byte 221. The index has to
    // be a wide type, because the product reaches about 24.9 billion near the end, beyond a 32-bit
    // int.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 7919) >> 3);
    WriteFile(tree + QStringLiteral("/big.bin"), big);
    WriteFile(tree + QStringLiteral("/sub/inner.txt"), "inner");
    // The j option stores the member without its folders, which is why it is expected as
    // pack.zip/inner.txt and not under a longer path.
    ASSERT_EQ(TestSupport::Run(QStringLiteral("zip"), {QStringLiteral("-qj"), tree + QStringLiteral("/pack.zip"),
                                                      tree + QStringLiteral("/sub/inner.txt")}),
              0);
    std::map<QString, QString> expected;
    for (const char *name : {"empty.bin", "big.bin", "sub/inner.txt", "pack.zip"}) {
        QByteArray out;
        ASSERT_EQ(TestSupport::Run(QStringLiteral("sha256sum"), {tree + QLatin1Char('/') + QLatin1String(name)}, &out), 0);
        // sha256sum prints 64 hex digits followed by the file name, so the first 64 characters are
        // the digest alone.
        expected[QLatin1String(name)] = QString::fromLatin1(out.left(64));
    }
    expected[QStringLiteral("sub")] = QString();
    expected[QStringLiteral("pack.zip/inner.txt")] = QString(); // a member is no file on disk

    // A fixed disk is hashed by its own read, a removable one by the read-through check.
    for (const QString &mode : {QString(), QStringLiteral("--removable")}) {
        const QStringList options = mode.isEmpty() ? QStringList{QStringLiteral("--checksums")}
                                                   : QStringList{QStringLiteral("--checksums"), mode};
        // Both modes must give the same map in a catalogue made for that run. Comparing whole maps
        // also catches missing and extra paths, not just wrong sums.
        EXPECT_EQ(ChecksumsOf(NewCatalogueFile(QStringLiteral("cli-sums-db")), options, tree), expected)
            << mode.toStdString();
    }
    // Without the option no entry may carry a checksum, not even the regular files.
    for (const auto &[path, sum] : ChecksumsOf(NewCatalogueFile(QStringLiteral("cli-sums-off")), {}, tree))
        EXPECT_TRUE(sum.isEmpty()) << path.toStdString();
}

TEST(QrbScan, RefusesWhatItCannotScan)
{
    const QString catalogue = NewCatalogueFile(QStringLiteral("cli-refuse"));
    const QString tree = TestSupport::NewFolder(QStringLiteral("cli-refuse-tree"));
    // The first two cases are command lines that cannot be used, a missing tree and a size source
    // of "x", and end with 2. The last two are well formed but fail when carried out, on a missing
    // folder and an unknown parent, and end with 1.
    const std::pair<QStringList, int> cases[] = {
        {{QStringLiteral("scan"), catalogue}, 2},
        {{QStringLiteral("scan"), catalogue, tree, QStringLiteral("--size-from"), QStringLiteral("x")}, 2},
        {{QStringLiteral("scan"), catalogue, tree + QStringLiteral("/missing")}, 1},
        {{QStringLiteral("scan"), catalogue, tree, QStringLiteral("--parent"), QStringLiteral("999")}, 1},
    };
    for (const auto &[args, code] : cases) {
        QByteArray output;
        EXPECT_EQ(TestSupport::Run(Qrb(), args, &output), code) << args.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(QrbScan, CtrlCStopsBetweenEntriesAndKeepsWhatWasWritten)
{
    // 40 folders of 250 files make 10000 files, the bound that the stopped scan has to stay below
    // at the end of the test.
    const QString tree = TestSupport::NewFolder(QStringLiteral("cli-cancel"));
    for (int folder = 0; folder < 40; ++folder)
        for (int i = 0; i < 250; ++i)
            WriteFile(tree + QStringLiteral("/d%1/f%2.txt").arg(folder).arg(i), "some text");
    const QString catalogue = NewCatalogueFile(QStringLiteral("cli-cancel"));
    QProcess qrb;
    StartQrb(qrb, {QStringLiteral("scan"), catalogue, tree});
    ASSERT_TRUE(qrb.waitForStarted());
    // Once the catalogue is open and the walk under way, as a user would after a
    // moment: the engine holds the catalogue file open while it is attached.
    const QString catalogueFile = QFileInfo(catalogue).canonicalFilePath();
    // Each entry in the process's fd folder is a link to an open file, and its target is the real
    // path. The catalogue's path has to be canonical too, or a symlink in the temporary folder's
    // path would keep the two from matching.
    const auto attached = [&] {
        const QString fds = QStringLiteral("/proc/%1/fd").arg(qrb.processId());
        for (const QFileInfo &fd : QDir(fds).entryInfoList(QDir::System | QDir::Files))
            if (fd.symLinkTarget() == catalogueFile)
                return true;
        return false;
    };
    // Polls for at most 600 times 50 ms, which is 30 seconds, and gives up early when the child is
    // no longer running.
    for (int wait = 0; wait < 600 && qrb.state() == QProcess::Running && !attached(); ++wait)
        QThread::msleep(50);
    // An open catalogue does not yet mean stored files, so the scan gets a little longer to write
    // some before the signal.
    QThread::msleep(200);
    ASSERT_EQ(qrb.state(), QProcess::Running) << "the scan ended before it could be stopped";
    ::kill(static_cast<pid_t>(qrb.processId()), SIGINT);
    ASSERT_TRUE(qrb.waitForFinished(60000));
    // 130 is 128 plus 2, the number of SIGINT, as shells report it. The program has to end by
    // itself with this code, since it must still print the root's ID after the signal.
    EXPECT_EQ(qrb.exitCode(), 130);
    const int rootId = qrb.readAllStandardOutput().trimmed().toInt();
    ASSERT_GT(rootId, 0);

    TQORBDatabase database;
    ASSERT_TRUE(database.Open(catalogue));
    const auto stored = Catalogued(database, rootId);
    int files = 0;
    for (const auto &[path, entry] : stored) {
        // An empty path or one ending in a slash would be a row stored without its name.
        EXPECT_FALSE(path.isEmpty() || path.endsWith(QLatin1Char('/')));
        files += entry.IsFolder() ? 0 : 1;
    }
    // Both bounds matter: with no files the stop would have lost the work done, and with all 10000
    // it would have come too late to prove anything.
    EXPECT_GT(files, 0);
    EXPECT_LT(files, 10000);
}

// Runs qrb scan; the new root's ID from its output, -1 when it failed.
int ScanInto(const QString &catalogue, const QString &tree)
{
    QProcess qrb;
    StartQrb(qrb, {QStringLiteral("scan"), catalogue, tree});
    // Callers check for an ID above 0, which rejects both this -1 and the 0 that toInt gives for
    // output that is no number.
    if (!qrb.waitForFinished(120000) || qrb.exitCode() != 0)
        return -1;
    return qrb.readAllStandardOutput().trimmed().toInt();
}

// Writes bytes to a file whose name is given as raw bytes (not valid UTF-8).
void WriteRawFile(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A failed ASSERT leaves only this helper, not the calling test. The parent folder must
    // already exist, because open creates just the file.
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, bytes.constData(), bytes.size()), bytes.size());
    ::close(fd);
}

// qrb run by sh, with D and S naming folders whose names are not valid UTF-8 (the
// test's QString arguments could not carry them) below the folder BASE.
QProcess::ExitStatus RunRawArguments(const QString &base, const QString &script, int &code, QByteArray &out,
                                     QByteArray &err)
{
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    // The program and the base folder are passed as variables, so the scripts can quote them and
    // no path has to be escaped into the script text.
    environment.insert(QStringLiteral("QRB"), Qrb());
    environment.insert(QStringLiteral("BASE"), base);
    shell.setProcessEnvironment(environment);
    // printf turns the octal escapes into single bytes: 377 and 376 are FF and FE, and 351 is E9.
    // They must match the folder names that the test makes with hex escapes, or D and S would
    // point nowhere.
    shell.start(QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("D=\"$(printf '%s/d\\377\\376' \"$BASE\")\"; "
                                                      "S=\"$(printf '%s/s\\351' \"$BASE\")\"; ")
                                           + script});
    shell.waitForFinished(120000);
    // An exit code means something only after a normal exit. The -1 equals none of the codes the
    // test expects, so a shell ended by a signal cannot pass for a result.
    code = shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : -1;
    out = shell.readAllStandardOutput();
    err = shell.readAllStandardError();
    return shell.exitStatus();
}

TEST(QrbScan, PathArgumentsThatAreNotUtf8AreTakenAsTheirBytes)
{
    const QString base = TestSupport::NewFolder(QStringLiteral("cli-raw-arguments"));
    // In these literals a hex escape takes in every hex digit that follows it, so the character
    // after one must not be 0-9 or a-f. Here the literal ends, and in the file names a dot
    // follows.
    const QByteArray folder = QFile::encodeName(base) + "/d\xff\xfe"; // the catalogue's
    const QByteArray tree = QFile::encodeName(base) + "/s\xe9";       // the scanned one
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    ASSERT_EQ(::mkdir(tree.constData(), 0755), 0);
    WriteRawFile(tree + "/a.txt", "alpha");
    WriteRawFile(tree + "/b\xe9.txt", "beta");

    int code = -1;
    QByteArray out;
    QByteArray err;
    // The engine refuses a catalogue's path that is not UTF-8 (it resolves every way
    // to the file's own path): a clear message, and nothing is made.
    RunRawArguments(base, QStringLiteral("\"$QRB\" create \"$D/c.qrb\""), code, out, err);
    EXPECT_EQ(code, 1);
    // Each byte that is not valid becomes U+FFFD, written in UTF-8 as EF BF BD. The folder's two
    // bad bytes therefore appear as two such groups in the message.
    EXPECT_TRUE(err.contains("not valid UTF-8") && err.contains("d\xef\xbf\xbd\xef\xbf\xbd/c.qrb")) << err.toStdString();
    EXPECT_NE(::access((folder + "/c.qrb").constData(), F_OK), 0);

    // From here on the catalogue has a plain path, so that only the scanned folder and the
    // report's path carry raw bytes.
    const QString catalogue = base + QStringLiteral("/c.qrb");
    RunRawArguments(base, QStringLiteral("\"$QRB\" create \"$BASE/c.qrb\""), code, out, err);
    ASSERT_EQ(code, 0) << err.toStdString();
    RunRawArguments(base, QStringLiteral("\"$QRB\" info \"$S/a.txt\" --json"), code, out, err);
    EXPECT_EQ(code, 0) << err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(out).object().value(QStringLiteral("name")).toString(), QStringLiteral("a.txt"))
        << out.toStdString();
    RunRawArguments(base, QStringLiteral("\"$QRB\" scan \"$BASE/c.qrb\" \"$S\""), code, out, err);
    ASSERT_EQ(code, 0) << err.toStdString();
    const int rootId = out.trimmed().toInt();
    ASSERT_GT(rootId, 0) << out.toStdString();
    RunRawArguments(base,
                    QStringLiteral("\"$QRB\" report \"$BASE/c.qrb\" %1 \"$D/r.txt\" --format text").arg(rootId),
                    code, out, err);
    EXPECT_EQ(code, 0) << err.toStdString();
    const int reportFd = ::open((folder + "/r.txt").constData(), O_RDONLY);
    ASSERT_GE(reportFd, 0) << "the report is written under the bytes given";
    // The buffer starts zeroed and the read leaves its last byte alone, so the text is terminated
    // whatever the report's length. After a failed read it is simply empty, and the search below
    // fails.
    char reportText[4096] = {};
    const ssize_t reportSize = ::read(reportFd, reportText, sizeof reportText - 1);
    ::close(reportFd);
    EXPECT_GT(reportSize, 0);
    EXPECT_TRUE(QByteArray(reportText).contains("a.txt")) << reportText;
    // A report whose own name is not UTF-8 gets that name, not its readable form.
    RunRawArguments(base,
                    QStringLiteral("R=\"$(printf '%s/r\\351.txt' \"$D\")\"; "
                                   "\"$QRB\" report \"$BASE/c.qrb\" %1 \"$R\" --format text")
                        .arg(rootId),
                    code, out, err);
    EXPECT_EQ(code, 0) << err.toStdString();
    EXPECT_EQ(::access((folder + "/r\xe9.txt").constData(), F_OK), 0) << "named by the bytes given";
    EXPECT_NE(::access((folder + "/r\xef\xbf\xbd.txt").constData(), F_OK), 0) << "not by its readable form";
    // A message names the path as given, readable, not the way the program reached it.
    RunRawArguments(base, QStringLiteral("\"$QRB\" info \"$D/none.txt\""), code, out, err);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(err.contains("d\xef\xbf\xbd\xef\xbf\xbd/none.txt") && !err.contains("/proc/self/fd"))
        << err.toStdString();

    TQORBDatabase database;
    ASSERT_TRUE(database.Open(catalogue));
    const auto stored = Catalogued(database, rootId);
    const QString latin = QStringLiteral("b\uFFFD.txt");
    EXPECT_EQ(Paths(stored), (QStringList{QStringLiteral("a.txt"), latin}));
    // The stored name shows U+FFFD in place of the byte, which cannot be turned back. The RawName
    // property keeps the byte itself in percent form, E9 as %E9.
    EXPECT_TRUE(stored.at(latin).Properties.contains(QStringLiteral("RawName=b%E9.txt")));
    EXPECT_EQ(stored.at(latin).AttachType, 'T') << "read by its bytes";
    FilePtr root = TQORBFile::Acquire(rootId);
    ASSERT_TRUE(database.ReadEntry(*root));
    database.ReadNotes(*root);
    // The root's path is stored in its readable form with a closing slash, even though the walk
    // had to use the real bytes.
    EXPECT_TRUE(root->Properties.startsWith(QStringLiteral("PATH=") + base + QStringLiteral("/s\uFFFD/")))
        << root->Properties.toStdString();
    // The test folder's own removal cannot name these.
    for (const QByteArray &path : {tree + "/a.txt", tree + "/b\xe9.txt", folder + "/r.txt", folder + "/r\xe9.txt"})
        ::unlink(path.constData());
    ::rmdir(tree.constData());
    ::rmdir(folder.constData());
}

TEST(QrbScan, NamesThatAreNotUtf8AreReadByTheirBytes)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("cli-raw"));
    const QByteArray root = QFile::encodeName(tree);
    // The name holds a percent sign as well as a bad byte, to test that the escaping used for
    // RawName can be undone without doubt.
    const QByteArray fileName("caf\xe9 50%.txt");   // Latin-1 bytes
    const QByteArray folderName("d\xff\xfe");
    ASSERT_EQ(::mkdir((root + '/' + folderName).constData(), 0755), 0);
    WriteRawFile(root + '/' + fileName, "latin text");
    WriteRawFile(root + '/' + folderName + "/inner.txt", "inner text");
    const QString catalogue = NewCatalogueFile(QStringLiteral("cli-raw"));
    const int rootId = ScanInto(catalogue, tree);
    ASSERT_GT(rootId, 0);

    TQORBDatabase database;
    ASSERT_TRUE(database.Open(catalogue));
    const auto stored = Catalogued(database, rootId);
    const QString file = QStringLiteral("caf\uFFFD 50%.txt");
    const QString folder = QStringLiteral("d\uFFFD\uFFFD");
    EXPECT_EQ(Paths(stored), (QStringList{file, folder, folder + QStringLiteral("/inner.txt")}));
    // Read like any other file: the text cache came from the real bytes.
    for (const QString &path : {file, folder + QStringLiteral("/inner.txt")})
        EXPECT_EQ(stored.at(path).AttachType, 'T') << path.toStdString();
    // E9 becomes %E9 and the name's own percent sign becomes %25, while the space stays. Left
    // unescaped, that sign could be taken for the start of an encoded byte.
    EXPECT_TRUE(stored.at(file).Properties.contains(QStringLiteral("RawName=caf%E9 50%25.txt")))
        << stored.at(file).Properties.toStdString();
    EXPECT_TRUE(stored.at(folder).Properties.contains(QStringLiteral("RawName=d%FF%FE")));
    // Only an entry whose own name is not UTF-8 carries the property. This file's name is plain,
    // and the odd bytes in its path belong to its folder.
    EXPECT_FALSE(stored.at(folder + QStringLiteral("/inner.txt")).Properties.contains(kRawNameProperty));

    // The bytes come back whole: the on-disk path opens the file.
    const QByteArray inner = OriginalDiskPath(database, stored.at(folder + QStringLiteral("/inner.txt")).ID);
    // The path must join the tree, the folder's real bytes and the plain file name; the readable
    // form with U+FFFD would name nothing on the disk.
    EXPECT_EQ(inner, root + '/' + folderName + "/inner.txt");
    EXPECT_EQ(OriginalDiskPath(database, stored.at(file).ID), root + '/' + fileName);
    const int fd = ::open(inner.constData(), O_RDONLY);
    EXPECT_GE(fd, 0);
    if (fd >= 0)
        ::close(fd);
}

TEST(QrbScan, AScanKilledMidwayLeavesNamedFoldersAndAnUnfinishedVolume)
{
    // 60 folders of 500 files make 30000, twenty times the count at which the scan is killed. The
    // files are spread over six subfolders each, so nested folders are among the rows checked
    // afterwards.
    const QString tree = TestSupport::NewFolder(QStringLiteral("cli-kill"));
    // Enough files that the walk outlasts a few progress lines on a fast machine.
    for (int folder = 0; folder < 60; ++folder)
        for (int i = 0; i < 500; ++i)
            WriteFile(tree + QStringLiteral("/d%1/e%2/f%3.txt").arg(folder).arg(i % 6).arg(i), "some text");
    const QString catalogue = NewCatalogueFile(QStringLiteral("cli-kill"));
    // On a terminal qrb shows its progress: it is killed once a batch is committed,
    // well before the end, however fast this machine scans.
    TestSupport::TerminalProcess qrb(Qrb(), {QStringLiteral("scan"), catalogue, tree, QStringLiteral("--caption"),
                                             QStringLiteral("Killed")});
    ASSERT_TRUE(qrb.Started());
    // Takes the newest count, the digits between the last " scanned" and the last K before it:
    // "K1500 scanned" gives 1500 and is enough. Without a K the text is read from its start, and
    // anything that is no number counts as 0, so the wait goes on. Before any " scanned" appears,
    // end is -1 and the result is false.
    const auto pastFirstBatch = [](const QByteArray &seen) {
        const qsizetype end = seen.lastIndexOf(" scanned");
        const qsizetype start = seen.lastIndexOf('K', end) + 1;
        return end > 0 && seen.mid(start, end - start).toInt() >= 1500;
    };
    ASSERT_TRUE(qrb.WaitForOutput(pastFirstBatch, 120000)) << qrb.Seen().toStdString();
    ::kill(qrb.Pid(), SIGKILL);
    const int status = qrb.WaitForEnd(60000);
    // The wait status tells a death by signal from a normal end, so a scan that finished first is
    // not mistaken for a killed one.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the scan ended before it could be killed";

    TQORBDatabase database;
    ASSERT_TRUE(database.Open(catalogue));
    TQORBFileList top;
    // Top-level volumes have 0 as their parent. The catalogue was new, so the one child found is
    // the interrupted volume.
    ASSERT_EQ(database.ReadChildren(0, top), 1) << "no batch was committed before the kill";
    TQORBFile &root = top.Items(0);
    database.ReadNotes(root);
    EXPECT_EQ(root.Name, QStringLiteral("Killed"));
    // The process had no chance to tidy up after SIGKILL, so this mark must already have been
    // stored along with the committed rows.
    EXPECT_TRUE(root.Properties.contains(QStringLiteral("Scan=unfinished"))) << root.Properties.toStdString();
    const auto stored = Catalogued(database, root.ID);
    EXPECT_GT(stored.size(), 0u);
    for (const auto &[path, entry] : stored) {
        // Splitting finds an empty name at any depth: "d1//f3.txt" gives "d1", "" and "f3.txt".
        // Checking only the end of the path would miss a nameless folder with children.
        EXPECT_FALSE(path.split(QLatin1Char('/')).contains(QString())) << "a row without a name: " << path.toStdString();
        EXPECT_NE(entry.Attributes, 0u) << path.toStdString();
    }
}

TEST(QrbScan, AFinishedScanIsNotMarkedUnfinished)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("cli-done"));
    WriteFile(tree + QStringLiteral("/sub/a.txt"), "a");
    const QString catalogue = NewCatalogueFile(QStringLiteral("cli-done"));
    const int rootId = ScanInto(catalogue, tree);
    ASSERT_GT(rootId, 0);
    TQORBDatabase database;
    ASSERT_TRUE(database.Open(catalogue));
    FilePtr root = TQORBFile::Acquire(rootId);
    ASSERT_TRUE(database.ReadNotes(*root));
    // The search is for the property's start, so a finished volume may not carry it with any
    // value, not just "unfinished".
    EXPECT_FALSE(root->Properties.contains(QStringLiteral("Scan="))) << root->Properties.toStdString();
}

// A small tmpfs, unmounted when the test ends.
class SmallDisk {
public:
    explicit SmallDisk(const QString &folder) : m_path(QFile::encodeName(folder))
    {
        // The result is kept so that the destructor unmounts only what this object mounted. The 3
        // MB limit is what makes the disk run full.
        m_mounted = ::mount("tmpfs", m_path.constData(), "tmpfs", 0, "size=3m") == 0;
    }
    // The lazy unmount detaches the folder at once even if a file on it is still open, for
    // instance when a failed check ends the test early.
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    // A copy would unmount the same folder a second time.
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    bool Mounted() const { return m_mounted; }

private:
    QByteArray m_path;
    bool m_mounted = false;
};

TEST(QrbScan, AScanIntoAFullDiskFailsWithTheEnginesMessage)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small disk needs root";
    const QString tree = TestSupport::NewFolder(QStringLiteral("cli-full-tree"));
    // The files hold 6000000 bytes of text, nearly twice the size of the small disk. They lie
    // outside it, so the catalogue alone fills it.
    for (int i = 0; i < 1500; ++i)
        WriteFile(tree + QStringLiteral("/f%1.txt").arg(i), QByteArray(4000, static_cast<char>('a' + i % 26)));
    const QString disk = TestSupport::NewFolder(QStringLiteral("cli-full-disk"));
    // The disk has to be mounted before the catalogue is created, or the file would land in the
    // folder underneath. Being declared before the processes, it is also destroyed after them.
    const SmallDisk small(disk);
    ASSERT_TRUE(small.Mounted());
    const QString catalogue = disk + QStringLiteral("/c.qrb");
    QByteArray output;
    ASSERT_EQ(TestSupport::Run(Qrb(), {QStringLiteral("create"), catalogue}, &output), 0) << output.constData();

    QProcess scan;
    scan.start(Qrb(), {QStringLiteral("scan"), catalogue, tree});
    ASSERT_TRUE(scan.waitForFinished(120000));
    // Running out of space must end in a reported error, not in a crash.
    EXPECT_EQ(scan.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(scan.exitCode(), 1);
    const QByteArray err = scan.readAllStandardError();
    EXPECT_TRUE(err.contains("qrb scan: Fatal database error")) << err.toStdString();
    EXPECT_TRUE(err.contains("No space left on device")) << err.toStdString();
    // A failed scan prints no ID, so a script reading standard output cannot take the partial
    // volume for a complete one.
    EXPECT_TRUE(scan.readAllStandardOutput().isEmpty());

    // The catalogue still opens and lists the volume that was being written.
    QProcess ls;
    ls.start(Qrb(), {QStringLiteral("ls"), catalogue, QStringLiteral("--json")});
    ASSERT_TRUE(ls.waitForFinished(60000));
    EXPECT_EQ(ls.exitCode(), 0) << ls.readAllStandardError().toStdString();
    // The listing holds exactly one volume, so what was written before the disk filled up is still
    // there and readable.
    EXPECT_EQ(QJsonDocument::fromJson(ls.readAllStandardOutput()).array().size(), 1);
}

} // namespace
