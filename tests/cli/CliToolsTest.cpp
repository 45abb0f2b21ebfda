// The maintenance commands of qrb (compress, repair, export, import, total), run as
// the built program.

#include "QrbProcess.h"
#include "catalogue/QORBDatabase.h"
#include "support/TerminalProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>

using namespace quorbis;

namespace {

// Names of every entry below parent, each with its catalogue path.
void CollectPaths(TQORBDatabase &db, std::int32_t parent, const QString &path, QStringList &paths)
{
    // The path argument is empty or ends in a slash, so a top-level entry comes out as a bare name
    // such as folder0 and one below it as folder0/file0.txt.
    TQORBFileList children;
    db.ReadChildren(parent, children);
    for (const FilePtr &file : children) {
        paths << path + file->Name;
        // The walk goes into each entry, file or folder, and ends where ReadChildren yields
        // nothing.
        CollectPaths(db, file->ID, path + file->Name + QLatin1Char('/'), paths);
    }
}

// The sorted paths of the whole catalogue; empty when it does not open.
QStringList CataloguePaths(const QString &fileName, const QString &password = {})
{
    TQORBDatabase db;
    // The callback hands over the same password at each request and returns true even when that
    // password is empty.
    db.SetPasswordRequest([password](const QString &, QString &given) {
        given = password;
        return true;
    });
    QStringList paths;
    // A failed open and a catalogue without entries give the same empty list. A test that wants to
    // prove content was kept therefore compares with a list it knows to be filled.
    if (!db.Open(fileName, TQORBDatabase::Access::ReadOnly))
        return paths;
    CollectPaths(db, 0, QString(), paths);
    paths.sort();
    return paths;
}

// The IDs directly below parent in rising order, so front() is the lowest and back() the highest.
// A failed open is only recorded as a test failure and the code goes on, because the fatal ASSERT
// macros need a function returning void. Callers that take front() or back() must have put an
// entry there first.
std::vector<std::int32_t> ChildIds(const QString &fileName, std::int32_t parent)
{
    TQORBDatabase db;
    EXPECT_TRUE(db.Open(fileName, TQORBDatabase::Access::ReadOnly));
    std::vector<std::int32_t> ids;
    db.ReadChildIDs(parent, ids);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Gives each test a folder with a freshly created main.qrb in it. A fatal failure in SetUp keeps
// the test body from running.
class CliToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = TestSupport::NewFolder(QStringLiteral("cli-tools"));
        m_file = m_folder + QStringLiteral("/main.qrb");
        ASSERT_TRUE(TQORBDatabase::CreateDatabase(m_file));
    }

    // Entries written through the library: under each of folders top-level folders,
    // files files of size bytes each; IDs left with gaps by a deleted first folder.
    void Fill(const QString &fileName, int folders, int files, std::int64_t size = 1000)
    {
        // The handle ends with this call, which matters because the program refuses a catalogue
        // that is still open for writing elsewhere. A failed assertion here leaves only Fill; the
        // calling test goes on.
        TQORBDatabase db;
        ASSERT_TRUE(db.Open(fileName));
        // The deleted entry uses up an ID before the others are made, so in a new catalogue the
        // first folder does not get ID 1.
        db.DeleteEntry(Add(db, 0, QStringLiteral("deleted"), faDirectory, 0));
        for (int f = 0; f < folders; ++f) {
            // Each folder is followed at once by its files, so the last folder made has the
            // highest top-level ID. Fill adds folders * (files + 1) entries in all.
            const std::int32_t folder = Add(db, 0, QStringLiteral("folder%1").arg(f), faDirectory, 0);
            for (int i = 0; i < files; ++i)
                Add(db, folder, QStringLiteral("file%1.txt").arg(i), faArchive, size);
        }
    }

    static std::int32_t Add(TQORBDatabase &db, std::int32_t parent, const QString &name,
                            std::uint32_t attributes, std::int64_t size)
    {
        // The ID is already known from CreateEntry; the fields must be filled in before the two
        // writes below, which take the record as it stands.
        FilePtr file = TQORBFile::Acquire(db.CreateEntry(parent));
        file->Name = name;
        file->Attributes = attributes;
        file->FileSize = size;
        file->Comment = QStringLiteral("about ") + name;
        db.WriteEntry(*file);
        db.WriteNotes(*file);
        return file->ID;
    }

    // Some tests list this folder to find files a command left behind, so whatever a test puts
    // here counts in that comparison.
    QString m_folder;
    QString m_file;
};

TEST_F(CliToolsTest, CompressRenumbersAndKeepsEverything)
{
    Fill(m_file, 2, 3);
    const QStringList before = CataloguePaths(m_file);
    // Two folders and two times three files make 8; the deleted entry must not show up.
    ASSERT_EQ(before.size(), 8);
    // A precondition of the test: if the numbering already began at 1, the renumbering checked
    // below could pass without any work done.
    ASSERT_NE(ChildIds(m_file, 0).front(), 1);

    const QrbResult compressed = Qrb({QStringLiteral("compress"), m_file});
    EXPECT_EQ(compressed.code, 0) << compressed.err.toStdString();
    EXPECT_TRUE(compressed.out.isEmpty());
    EXPECT_TRUE(compressed.err.isEmpty()) << "no progress when stderr is no terminal";
    // The copy is built under this name beside the catalogue and must be gone once it has taken
    // the catalogue's place.
    EXPECT_FALSE(QFileInfo::exists(m_file + QStringLiteral(".packed")));
    EXPECT_EQ(CataloguePaths(m_file), before);
    // The new numbers follow the tree, each folder before its files: folder0 gets 1, its three
    // files 2 to 4, and folder1 gets 5.
    EXPECT_EQ(ChildIds(m_file, 0), (std::vector<std::int32_t>{1, 5}));
}

TEST_F(CliToolsTest, CompressOfAProtectedCatalogueNeedsItsPassword)
{
    Fill(m_file, 1, 2);
    ASSERT_EQ(Qrb({QStringLiteral("password"), m_file, QStringLiteral("pw")}).code, 0);
    const QStringList before = CataloguePaths(m_file, QStringLiteral("pw"));

    // One run of compress: the variables added to its environment, the exit code, and a text its
    // error output must contain.
    struct Case {
        QStringList env;
        int code;
        const char *message;
    };
    const Case cases[] = {{{}, 1, "protected by a password"},
                          {{QStringLiteral("QRB_PASSWORD=nope")}, 1, "wrong password"},
                          {{QStringLiteral("QRB_PASSWORD=pw")}, 0, ""}};
    // The cases share one catalogue. The run that succeeds comes last, so both refusals meet the
    // file as the password command left it.
    for (const Case &c : cases) {
        const QrbResult result = Qrb({QStringLiteral("compress"), m_file}, c.env);
        EXPECT_EQ(result.code, c.code) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(c.message)) << result.err.toStdString();
    }
    // Read without the password the list must be empty, and with it complete: compress has to
    // carry over the protection as well as the entries.
    EXPECT_TRUE(CataloguePaths(m_file).isEmpty()) << "still protected";
    EXPECT_EQ(CataloguePaths(m_file, QStringLiteral("pw")), before);
}

TEST_F(CliToolsTest, RepairMendsASoundCatalogueAndRefusesOtherFiles)
{
    Fill(m_file, 1, 2);
    const QrbResult repaired = Qrb({QStringLiteral("repair"), m_file});
    EXPECT_EQ(repaired.code, 0) << repaired.err.toStdString();
    EXPECT_TRUE(repaired.out.isEmpty());
    EXPECT_EQ(CataloguePaths(m_file).size(), 3);

    const QString text = m_folder + QStringLiteral("/text.qrb");
    // The name ends like a catalogue's, but the content is 8192 times the letter t, so the refusal
    // has to come from what is in the file.
    TestSupport::WriteFile(text, QByteArray(8192, 't'));
    const QrbResult refused = Qrb({QStringLiteral("repair"), text});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("could not validate")) << refused.err.toStdString();
}

TEST_F(CliToolsTest, ExportThenImportCarriesAFolderAcross)
{
    Fill(m_file, 2, 2);
    // The highest top-level ID belongs to folder1, the last one Fill made; the path checked after
    // the import relies on that.
    const std::int32_t folder = ChildIds(m_file, 0).back();
    const QString exported = m_folder + QStringLiteral("/part.qrb");

    const QrbResult exportRun =
        Qrb({QStringLiteral("export"), m_file, QString::number(folder), exported});
    ASSERT_EQ(exportRun.code, 0) << exportRun.err.toStdString();
    EXPECT_TRUE(exportRun.out.isEmpty());
    // The files sit at the top level of the new catalogue: export writes what is below the chosen
    // folder, not the folder itself.
    EXPECT_EQ(CataloguePaths(exported), (QStringList{QStringLiteral("file0.txt"), QStringLiteral("file1.txt")}));

    const QrbResult importRun = Qrb({QStringLiteral("import"), m_file, QString::number(folder), exported});
    ASSERT_EQ(importRun.code, 0) << importRun.err.toStdString();
    // Import prints the ID of the folder it made. toInt gives 0 for anything that is not a number,
    // so the check for more than 0 also catches stray output.
    const std::int32_t newFolder = importRun.out.trimmed().toInt();
    EXPECT_GT(newFolder, 0) << importRun.out.toStdString();
    EXPECT_EQ(ChildIds(m_file, newFolder).size(), 2U);
    // The new folder is named after the imported file and lies under the folder given by ID, here
    // folder1.
    EXPECT_TRUE(CataloguePaths(m_file).contains(QStringLiteral("folder1/part.qrb/file1.txt")));

    // The catalogue holds about ten entries by now, so 999 is an ID that was never given out.
    const QrbResult missingFolder = Qrb({QStringLiteral("export"), m_file, QStringLiteral("999"), exported});
    EXPECT_EQ(missingFolder.code, 1);
    EXPECT_TRUE(missingFolder.err.contains("no entry with ID 999")) << missingFolder.err.toStdString();
}

TEST_F(CliToolsTest, TotalPrintsSizeAndEntries)
{
    // Two folders with one file of 1000000 bytes each: 2000000 bytes in total, and 4 entries
    // because the folders count too.
    Fill(m_file, 2, 1, 1000000);
    const QrbResult text = Qrb({QStringLiteral("total"), m_file});
    ASSERT_EQ(text.code, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains("(2 000 000 bytes)")) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("4 entries")) << text.out.toStdString();

    // With a folder's ID the count covers only what is below it: one file, without the folder
    // itself.
    const std::int32_t folder = ChildIds(m_file, 0).front();
    const QrbResult json = Qrb({QStringLiteral("total"), m_file, QString::number(folder), QStringLiteral("--json")});
    ASSERT_EQ(json.code, 0) << json.err.toStdString();
    const QJsonObject object = QJsonDocument::fromJson(json.out).object();
    // A missing key, or output that is no JSON at all, reads as 0 and so fails both checks.
    EXPECT_EQ(object.value(QStringLiteral("entries")).toInteger(), 1);
    EXPECT_EQ(object.value(QStringLiteral("size")).toInteger(), 1000000);
}

TEST_F(CliToolsTest, CommandsRefuseACatalogueInUseOrMissing)
{
    Fill(m_file, 1, 1);
    const QString other = m_folder + QStringLiteral("/other.qrb");
    ASSERT_TRUE(TQORBDatabase::CreateDatabase(other));
    const QString missing = m_folder + QStringLiteral("/missing.qrb");
    const QString newFile = m_folder + QStringLiteral("/new.qrb");

    // Opened for writing in the test's own process, this handle keeps main.qrb occupied while each
    // command runs as a separate program.
    TQORBDatabase holder;
    ASSERT_TRUE(holder.Open(m_file));
    // Import appears twice because the catalogue in use can be its target or its source. Total is
    // refused as well, although it only reads.
    const QStringList inUse[] = {{QStringLiteral("compress"), m_file},
                                 {QStringLiteral("repair"), m_file},
                                 {QStringLiteral("export"), m_file, QStringLiteral("0"), newFile},
                                 {QStringLiteral("import"), m_file, QStringLiteral("0"), other},
                                 {QStringLiteral("import"), other, QStringLiteral("0"), m_file},
                                 {QStringLiteral("total"), m_file}};
    for (const QStringList &args : inUse) {
        const QrbResult result = Qrb(args);
        EXPECT_EQ(result.code, 1) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(result.err.contains("in use")) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty());
    }
    // The handle has to go before the second round: its import writes to main.qrb and would
    // otherwise fail as in use instead of for the missing source.
    holder.Close();
    EXPECT_TRUE(CataloguePaths(other).isEmpty()) << "nothing imported";

    const QStringList absent[] = {{QStringLiteral("compress"), missing},
                                  {QStringLiteral("repair"), missing},
                                  {QStringLiteral("export"), missing, QStringLiteral("0"), newFile},
                                  {QStringLiteral("import"), m_file, QStringLiteral("0"), missing},
                                  {QStringLiteral("total"), missing}};
    for (const QStringList &args : absent) {
        const QrbResult result = Qrb(args);
        EXPECT_EQ(result.code, 1) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(result.err.contains("no such catalogue")) << result.err.toStdString();
    }
    // A refused command must not create the catalogue it failed to find, nor may either refused
    // export leave an output file.
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(QFileInfo::exists(newFile));
}

TEST_F(CliToolsTest, ADamagedCatalogueIsNeitherCompressedNorImported)
{
    Fill(m_file, 4, 100);
    // Half of a catalogue with 404 entries: the start of the file is intact while much of what it
    // refers to is cut off.
    const qint64 cutSize = QFileInfo(m_file).size() / 2;
    ASSERT_TRUE(QFile::resize(m_file, cutSize));
    const QString other = m_folder + QStringLiteral("/other.qrb");
    ASSERT_TRUE(TQORBDatabase::CreateDatabase(other));

    for (const QStringList &args : {QStringList{QStringLiteral("compress"), m_file},
                                    QStringList{QStringLiteral("import"), other, QStringLiteral("0"), m_file}}) {
        const QrbResult result = Qrb(args);
        EXPECT_EQ(result.code, 1) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(result.err.contains("damaged")) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty());
    }
    // The unchanged length shows that compress did not put a shortened copy in place of the
    // damaged file.
    EXPECT_EQ(QFileInfo(m_file).size(), cutSize);
    EXPECT_FALSE(QFileInfo::exists(m_file + QStringLiteral(".packed")));
    EXPECT_TRUE(CataloguePaths(other).isEmpty());
}

// The count of the progress line last shown on the terminal ("\r\x1b[K<n> done ...").
std::int64_t LastShownCount(const QByteArray &seen)
{
    // Works back from the last " done", so a line that has only partly arrived is passed over for
    // the one before. In "\r\x1b[K12 done" the K is at index 3 and " done" at 6, which leaves the
    // two characters "12". Before any such line has come the result is -1, which is below every
    // threshold the tests wait for.
    const qsizetype end = seen.lastIndexOf(" done");
    const qsizetype start = seen.lastIndexOf('K', end) + 1;
    return end > 0 ? seen.mid(start, end - start).toLongLong() : -1;
}

TEST_F(CliToolsTest, CompressKilledAtAnyMomentLeavesAWholeCatalogue)
{
    constexpr int kFolders = 10;
    constexpr int kFiles = 400;
    Fill(m_file, kFolders, kFiles);
    const QStringList all = CataloguePaths(m_file);
    // 10 * 401 = 4010 paths, enough work for a kill to land in the middle of the copy.
    ASSERT_EQ(all.size(), kFolders * (kFiles + 1));

    // Killed once the terminal shows the copy under way, and then at other moments
    // after the start: in the start-up, the copy, the commit, the sync, the rename, or
    // after the run, wherever each one lands on this machine.
    {
        // It needs a terminal, as compress shows no progress when its error output goes elsewhere.
        TestSupport::TerminalProcess qrb(QrbProgram(), {QStringLiteral("compress"), m_file});
        ASSERT_TRUE(qrb.Started());
        ASSERT_TRUE(qrb.WaitForOutput([](const QByteArray &seen) { return LastShownCount(seen) >= 1; }, 120000))
            << qrb.Seen().toStdString();
        ::kill(qrb.Pid(), SIGKILL);
        // Being ended by the signal proves that the program was still running when the kill came,
        // and so that the copy really was interrupted.
        EXPECT_TRUE(WIFSIGNALED(qrb.WaitForEnd(60000)));
        EXPECT_EQ(CataloguePaths(m_file), all) << "killed during the copy";
    }
    for (const int delayMs : {0, 100, 250, 400, 700}) {
        TestSupport::TerminalProcess qrb(QrbProgram(), {QStringLiteral("compress"), m_file});
        ASSERT_TRUE(qrb.Started());
        // The condition is never met, so this is just a wait of delayMs; its result does not
        // matter.
        qrb.WaitForOutput([](const QByteArray &) { return false; }, delayMs);
        ::kill(qrb.Pid(), SIGKILL);
        // How the program ended is not checked here, since with the longer delays it may have
        // finished first. For the same reason only paths are compared: a finished run has changed
        // the IDs.
        qrb.WaitForEnd(60000);
        EXPECT_EQ(CataloguePaths(m_file), all) << "killed after " << delayMs << " ms";
    }

    // A leftover copy of a killed run is replaced by the next one.
    const QrbResult finished = Qrb({QStringLiteral("compress"), m_file});
    EXPECT_EQ(finished.code, 0) << finished.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_file + QStringLiteral(".packed")));
    EXPECT_EQ(CataloguePaths(m_file), all);
}

TEST_F(CliToolsTest, CtrlCStopsCompressAndKeepsTheCatalogue)
{
    Fill(m_file, 10, 400);
    const QStringList all = CataloguePaths(m_file);
    // Taken before the run, these IDs still have the gap from Fill. A completed compress would
    // start them at 1, so finding them unchanged shows the file was not replaced.
    const std::vector<std::int32_t> topIds = ChildIds(m_file, 0);

    TestSupport::TerminalProcess qrb(QrbProgram(), {QStringLiteral("compress"), m_file});
    ASSERT_TRUE(qrb.Started());
    ASSERT_TRUE(qrb.WaitForOutput([](const QByteArray &seen) { return LastShownCount(seen) >= 1; }, 120000))
        << qrb.Seen().toStdString();
    // Byte 3 is what Ctrl-C sends; the terminal turns it into SIGINT for the program in the
    // foreground.
    ASSERT_TRUE(qrb.Type("\x03"));
    const int status = qrb.WaitForEnd(60000);
    // The program has to catch the signal and exit by itself; WEXITSTATUS has a meaning only in
    // that case.
    ASSERT_TRUE(WIFEXITED(status)) << qrb.Seen().toStdString();
    // 128 plus 2, the number of SIGINT, as shells report a program stopped by Ctrl-C.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    // Unlike after SIGKILL, the program still gets to run here and must remove its partial copy.
    EXPECT_FALSE(QFileInfo::exists(m_file + QStringLiteral(".packed")));
    EXPECT_EQ(ChildIds(m_file, 0), topIds) << "not renumbered: the old file stays";
    EXPECT_EQ(CataloguePaths(m_file), all);
}

// The properties of each top-level entry named name.
QStringList TopProperties(const QString &fileName, const QString &name)
{
    // The list holds one element per match. An entry without properties gives one empty string and
    // a missing entry gives an empty list, so comparing with a one-element list also proves that
    // the name occurs exactly once.
    TQORBDatabase db;
    EXPECT_TRUE(db.Open(fileName, TQORBDatabase::Access::ReadOnly));
    TQORBFileList children;
    db.ReadChildren(0, children);
    QStringList properties;
    for (const FilePtr &file : children) {
        if (file->Name == name) {
            // Properties belong to the notes, which are read separately from the list of children.
            db.ReadNotes(*file);
            properties << file->Properties;
        }
    }
    return properties;
}

// Killed under way, export leaves the file it was to replace as it was, and import
// leaves its new folder marked unfinished, as a killed scan leaves its volume.
TEST_F(CliToolsTest, KilledExportKeepsTheOldFileAndKilledImportMarksItsFolder)
{
    // 20 * 501 = 10020 entries, so an import killed at a count of 3000 is less than a third of the
    // way through.
    Fill(m_file, 20, 500);
    const QString target = m_folder + QStringLiteral("/target.qrb");
    ASSERT_TRUE(TQORBDatabase::CreateDatabase(target));
    Fill(target, 1, 1);
    const QStringList old = CataloguePaths(target);
    ASSERT_EQ(old.size(), 2);

    // Runs the program until the shown count reaches count, then kills it. The assertions inside
    // leave only this lambda, not the test.
    const auto killWhenShown = [](const QStringList &args, std::int64_t count) {
        TestSupport::TerminalProcess qrb(QrbProgram(), args);
        ASSERT_TRUE(qrb.Started());
        ASSERT_TRUE(qrb.WaitForOutput([count](const QByteArray &seen) { return LastShownCount(seen) >= count; },
                                      120000))
            << qrb.Seen().toStdString();
        ::kill(qrb.Pid(), SIGKILL);
        EXPECT_TRUE(WIFSIGNALED(qrb.WaitForEnd(60000)));
    };
    killWhenShown({QStringLiteral("export"), m_file, QStringLiteral("0"), target}, 1);
    EXPECT_EQ(CataloguePaths(target), old);

    // Far enough for the periodic commits to have written the folder.
    killWhenShown({QStringLiteral("import"), target, QStringLiteral("0"), m_file}, 3000);
    // The import names its folder after the source file, main.qrb, and the mark must already be on
    // disk at the kill, as a killed program can write nothing more.
    EXPECT_EQ(TopProperties(target, QStringLiteral("main.qrb")), QStringList{QStringLiteral("Scan=unfinished")});

    // Run to the end, each leaves a whole result and no mark.
    const QrbResult exported = Qrb({QStringLiteral("export"), m_file, QStringLiteral("0"), target});
    ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
    // The finished export replaces the whole target, including the folder marked unfinished. The
    // import below therefore starts without a main.qrb entry, and exactly one is found afterwards.
    EXPECT_EQ(CataloguePaths(target), CataloguePaths(m_file));
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files), (QStringList{QStringLiteral("main.qrb"), QStringLiteral("target.qrb")}));
    const QrbResult imported = Qrb({QStringLiteral("import"), target, QStringLiteral("0"), m_file});
    ASSERT_EQ(imported.code, 0) << imported.err.toStdString();
    EXPECT_EQ(TopProperties(target, QStringLiteral("main.qrb")), QStringList{QString()});
}

// qrb in a shell whose files cannot grow past limit bytes: a write past it fails with
// EFBIG, as on a full disk (the signal that would end the program is ignored). The
// engine needs about 1 MB for its lock files, so this serves catalogues larger than that.
QrbResult QrbWithFileLimit(std::int64_t limit, const QStringList &args)
{
    // Single quotes make the shell take each argument literally, which holds only as long as no
    // argument contains one itself.
    QStringList quoted;
    for (const QString &arg : args)
        quoted << QLatin1Char('\'') + arg + QLatin1Char('\'');
    // The ignored signal stays ignored across exec, so qrb sees a failing write instead of being
    // ended. The arguments are filled in last, so a percent sign in them is not taken for a
    // placeholder.
    return QrbInShell(QStringLiteral("trap '' XFSZ; exec prlimit --fsize=%1 \"$QRB\" %2")
                          .arg(limit)
                          .arg(quoted.join(QLatin1Char(' '))));
}

// A script run where disk is a file system of 1600 KB in a mount namespace of its own
// (gone with the script), holding a copy of catalogue as small.qrb: room for it and
// not for a second one. The script must hold no single quote.
QrbResult OnTinyDisk(const QString &disk, const QString &catalogue, const QString &script)
{
    // Each step depends on the one before: if the mount or the copy fails, the script does not run
    // on the ordinary disk. All three values go in with one arg call, so percent signs within them
    // are left alone.
    return QrbInShell(QStringLiteral("unshare -m sh -c 'mount -t tmpfs -o size=1600k none \"%1\" && "
                                     "cp \"%2\" \"%1\"/small.qrb && %3'")
                          .arg(disk, catalogue, script));
}

// Each command that meets a full disk fails with a message and exit 1, prints no
// result, and leaves the catalogues as they were and no file of its own behind.
TEST_F(CliToolsTest, AFullDiskFailsEachCommandAndLeavesNothingBehind)
{
    Fill(m_file, 20, 500);
    const QStringList all = CataloguePaths(m_file);
    const std::int64_t size = QFileInfo(m_file).size();
    // 5 << 19 is 2621440 bytes. Half of that is still above the 1 MB or so needed for lock files,
    // so the limit hits the copy and not the opening of the catalogue.
    ASSERT_GT(size, 5 << 19) << "large enough that its copy cannot fit in half of it";
    const QString small = m_folder + QStringLiteral("/small.qrb");
    ASSERT_TRUE(TQORBDatabase::CreateDatabase(small));
    Fill(small, 1, 1);
    const QString comment = m_folder + QStringLiteral("/comment.txt");
    // 8 MB in one comment, far more than the small catalogue, which itself fits on a disk of 1600
    // KB.
    TestSupport::WriteFile(comment, QByteArray(8 << 20, 'c'));
    // Hidden files are listed too, so a leftover whose name starts with a dot is also noticed.
    const QStringList files = QDir(m_folder).entryList(QDir::Files | QDir::Hidden);

    // A new catalogue on a disk without room for it: the file in the way stays whole,
    // with the folder made in it there.
    const QString disk = m_folder + QStringLiteral("/disk");
    // Only the mount point. The file system on it exists just inside the script's namespace, so
    // this process keeps seeing an empty folder.
    ASSERT_TRUE(QDir().mkpath(disk));
    // The entry Kept is added on the tiny disk itself, which tells the catalogue there from the
    // one it was copied from. The output is dropped because the lines are counted below.
    const QString before = QStringLiteral("\"$QRB\" mkdir \"%1\"/small.qrb 0 Kept >/dev/null && ").arg(disk);
    // The leading semicolon lets this part run even though the command failed, and $? still holds
    // that command's exit code.
    const QString after = QStringLiteral("; echo \"exit $?\"; ls -A \"%1\"; \"$QRB\" ls \"%1\"/small.qrb").arg(disk);
    for (const QString &run : {QStringLiteral("\"$QRB\" create \"%1\"/small.qrb").arg(disk),
                               QStringLiteral("\"$QRB\" export \"%1\" 0 \"%2\"/small.qrb").arg(m_file, disk),
                               QStringLiteral("\"$QRB\" compress \"%1\"/small.qrb").arg(disk)}) {
        const QrbResult result = OnTinyDisk(disk, small, before + run + after);
        const QString command = run.section(QLatin1Char(' '), 1, 1);
        EXPECT_TRUE(result.err.startsWith("qrb " + command.toUtf8() + ": ")) << result.err.toStdString();
        const QStringList lines = QString::fromUtf8(result.out).split(QLatin1Char('\n'));
        // Four lines are expected: the exit code, the one file name and two entries. Splitting
        // after the final line break adds an empty fifth piece. With fewer pieces the at() calls
        // below would go out of range, so the loop moves on to the next command.
        if (lines.size() != 5) {
            ADD_FAILURE() << command.toStdString() << ": " << result.out.toStdString() << result.err.toStdString();
            continue;
        }
        EXPECT_EQ(lines.at(0), QStringLiteral("exit 1")) << command.toStdString();
        EXPECT_EQ(lines.at(1), QStringLiteral("small.qrb")) << command.toStdString() << ": nothing left beside it";
        EXPECT_TRUE(lines.at(2).endsWith(QStringLiteral("\tfolder0"))) << result.out.toStdString();
        EXPECT_TRUE(lines.at(3).endsWith(QStringLiteral("\tKept"))) << result.out.toStdString();
    }

    struct Case {
        std::int64_t limit;
        QStringList args;
    };
    // With the limit at its present size, the small catalogue can be opened and rewritten in place
    // but cannot grow.
    const std::int64_t smallSize = QFileInfo(small).size();
    // The import comes last because it is the one case expected to leave something in the small
    // catalogue.
    const Case cases[] = {
        {size / 2, {QStringLiteral("compress"), m_file}},
        {smallSize, {QStringLiteral("edit"), small, QString::number(ChildIds(small, 0).front()),
                     QStringLiteral("--comment-file"), comment}},
        {smallSize, {QStringLiteral("import"), small, QStringLiteral("0"), m_file}},
    };
    for (const Case &c : cases) {
        const std::string name = c.args.front().toStdString();
        const QrbResult result = QrbWithFileLimit(c.limit, c.args);
        EXPECT_EQ(result.code, 1) << name << ": " << result.err.toStdString();
        EXPECT_TRUE(result.err.startsWith("qrb " + c.args.front().toUtf8() + ": ")) << name << ": " << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << name << ": " << result.out.toStdString();
        EXPECT_EQ(QDir(m_folder).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')).toStdString(),
                  files.join(QLatin1Char(' ')).toStdString())
            << name;
        // Comparing inside EXPECT_TRUE keeps 10020 paths out of the message when the check fails.
        EXPECT_TRUE(CataloguePaths(m_file) == all) << name;
    }
    // What the import wrote before the disk was full stays, marked unfinished.
    EXPECT_EQ(TopProperties(small, QStringLiteral("main.qrb")), QStringList{QStringLiteral("Scan=unfinished")});
    // The mark belongs to the import's own folder; the entry that was there before, which the
    // failed edit also aimed at, must carry none.
    EXPECT_EQ(TopProperties(small, QStringLiteral("folder0")), QStringList{QString()});
}

} // namespace
