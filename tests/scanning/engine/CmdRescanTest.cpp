// qrb rescan run as a program: the branch updated in place, the user's comment and
// the bookmarks kept, a killed or stopped rescan completed by the next one.

#include "ScanFixture.h"
#include "cli/QrbProcess.h"
#include "support/TerminalProcess.h"
#include "support/TestSupport.h"

#include "catalogue/BookmarkList.h"
#include "catalogue/RenamedEntries.h"
#include "entry/PropertyList.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

using namespace quorbis;
using namespace ScanFixture;
using TestSupport::WriteFile;

namespace {

// The key the bookmark list is stored under. The test writes and reads the value directly, so it
// must be the key the rescan itself uses.
const QString kBookmarks = QStringLiteral("DB_BOOKMARKS_LIST");

// As the scan tests start qrb: LeakSanitizer's exit check left out in the child,
// whose tracer crashes once this program has opened catalogues itself.
QrbResult RunQrb(const QStringList &args)
{
    return quorbis::Qrb(args, {QStringLiteral("ASAN_OPTIONS=detect_leaks=0")});
}

// A failed creation is recorded as a test failure, but the path is returned all the same, so the
// caller goes on and fails at its first qrb run too.
QString NewCatalogueFile(const QString &name)
{
    const QString file = TestSupport::NewFolder(name) + QStringLiteral("/c.qrb");
    EXPECT_TRUE(TQORBDatabase::CreateDatabase(file));
    return file;
}

// A scan prints the new volume's ID on standard output. Anything that is not a number becomes 0,
// which is why callers assert that the ID is above 0 before they use it.
int ScanInto(const QString &catalogue, const QString &tree, const QStringList &options = {})
{
    const QrbResult run = RunQrb(QStringList{QStringLiteral("scan"), catalogue, tree} + options);
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    return run.out.trimmed().toInt();
}

// What is passed in more goes after the ID and --json; the moved volume test uses it for the new
// folder path.
QJsonObject RescanJson(const QString &catalogue, int rootId, const QStringList &more = {})
{
    const QrbResult run = RunQrb(QStringList{QStringLiteral("rescan"), catalogue, QString::number(rootId),
                                       QStringLiteral("--json")} + more);
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    return QJsonDocument::fromJson(run.out).object();
}

// After a kill -9 the engine's validation may find what the lost page buffers left
// (a page used but marked free): the writers then refuse the catalogue until it is
// repaired, and the repair mends it. Either way the next rescan completes the volume.
QJsonObject RescanJsonAfterKill(const QString &catalogue, int rootId)
{
    const QStringList rescan{QStringLiteral("rescan"), catalogue, QString::number(rootId), QStringLiteral("--json")};
    QrbResult run = RunQrb(rescan);
    // Only the refusal that names the repair command leads to a repair. Any other failure falls
    // through to the exit code check below, so it is not hidden by a second attempt.
    if (run.code == 1 && run.err.contains("qrb repair")) {
        const QrbResult repair = RunQrb({QStringLiteral("repair"), catalogue});
        EXPECT_EQ(repair.code, 0) << repair.err.toStdString();
        run = RunQrb(rescan);
    }
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    return QJsonDocument::fromJson(run.out).object();
}

// The four counts as one line, to compare in one assertion.
QString Counts(const QJsonObject &summary)
{
    // A missing key reads as 0, so an empty summary looks like a rescan that found nothing at all.
    // The exit code check in RescanJson is what tells the two apart.
    return QStringLiteral("added %1, changed %2, removed %3, unchanged %4")
        .arg(summary.value(QStringLiteral("added")).toInt())
        .arg(summary.value(QStringLiteral("changed")).toInt())
        .arg(summary.value(QStringLiteral("removed")).toInt())
        .arg(summary.value(QStringLiteral("unchanged")).toInt());
}

// `qrb tree --json` of the branch without what differs between two runs over the
// same files: IDs, and the access times that reading files moves on.
QJsonArray StableTree(const QString &catalogue, int rootId)
{
    const QrbResult run = RunQrb({QStringLiteral("tree"), catalogue, QString::number(rootId), QStringLiteral("--json")});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    // A std::function rather than auto, because the lambda calls itself for the children and needs
    // a name of a known type to do so.
    std::function<QJsonArray(const QJsonArray &)> strip = [&](const QJsonArray &entries) {
        QJsonArray result;
        for (const QJsonValue &value : entries) {
            QJsonObject entry = value.toObject();
            for (const char *key : {"id", "parent", "accessed"})
                entry.remove(QLatin1String(key));
            // Replaces the children by their stripped copies. An entry without the key gets an
            // empty array, so a missing list and an empty one compare as equal.
            entry.insert(QStringLiteral("children"), strip(entry.value(QStringLiteral("children")).toArray()));
            result.append(entry);
        }
        return result;
    };
    return strip(QJsonDocument::fromJson(run.out).array());
}

// The first entry where two stripped trees part, as JSON text ("" when they are equal).
QString FirstDifference(const QJsonArray &actual, const QJsonArray &expected)
{
    const auto text = [](const QJsonValue &value) {
        return value.isObject() ? QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact))
                                : QStringLiteral("(none)");
    };
    // The longer of the two counts, so that a surplus entry at the end of either tree is found:
    // at() past the end gives an undefined value, which equals no real entry.
    const qsizetype count = std::max(actual.size(), expected.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QJsonValue a = actual.at(i);
        const QJsonValue e = expected.at(i);
        if (a == e)
            continue;
        const QJsonArray aChildren = a.toObject().value(QStringLiteral("children")).toArray();
        const QJsonArray eChildren = e.toObject().value(QStringLiteral("children")).toArray();
        // The entries are compared without their children, so that a difference deep in the tree
        // is reported at the entry it belongs to and not as two whole branches of text.
        QJsonObject aOwn = a.toObject();
        QJsonObject eOwn = e.toObject();
        aOwn.remove(QStringLiteral("children"));
        eOwn.remove(QStringLiteral("children"));
        // The entries agree in themselves, so the difference lies below them. Since a and e were
        // found unequal, the call on their children has something to report.
        if (aOwn == eOwn && a.isObject() && e.isObject())
            return FirstDifference(aChildren, eChildren);
        return QStringLiteral("actual %1\nexpected %2").arg(text(aOwn), text(eOwn));
    }
    return {};
}

// Each file of the tree stands for one case: edited with a user's comment, edited with a scanner's
// comment, unchanged, renamed on disk, removed, and filtered out. The state before the rescan is
// kept in a map by path, so that the IDs can be compared afterwards.
TEST(QrbRescan, UpdatesTheBranchInPlaceAndKeepsWhatTheUserAdded)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("rescan-tree"));
    WriteFile(tree + QStringLiteral("/docs/edited.txt"), "first text");
    WriteFile(tree + QStringLiteral("/docs/same.txt"), "same text");
    WriteFile(tree + QStringLiteral("/docs/old-name.txt"), "renamed later");
    WriteFile(tree + QStringLiteral("/gone.txt"), "removed later");
    WriteFile(tree + QStringLiteral("/scanner.txt"), "its comment came from the scanner");
    WriteFile(tree + QStringLiteral("/skip.log"), "filtered out");
    // An old modification time, so that the rewriting further down is sure to move it, even when
    // the scan and the rewriting fall within the same second.
    for (const QString &file : {QStringLiteral("/docs/edited.txt"), QStringLiteral("/scanner.txt")})
        SetFileTime(tree + file, 1600000000);
    const QString catalogue = NewCatalogueFile(QStringLiteral("rescan-main"));
    const int rootId = ScanInto(catalogue, tree, {QStringLiteral("--exclude"), QStringLiteral("*.log")});
    ASSERT_GT(rootId, 0);

    // Kept outside the block for the comparisons after the rescan. The block itself limits this
    // program's use of the catalogue to the time before qrb opens it for the edit and the rescan.
    std::map<QString, StoredEntry> before;
    {
        TQORBDatabase database;
        ASSERT_TRUE(database.Open(catalogue));
        before = Catalogued(database, rootId);
        // A comment as the scanner would leave one (no user mark), and a bookmark.
        FilePtr scanned = TQORBFile::Acquire(before.at(QStringLiteral("scanner.txt")).ID);
        ASSERT_TRUE(database.ReadNotes(*scanned));
        scanned->Comment = QStringLiteral("from file_id.diz");
        database.WriteNotes(*scanned);
        BookmarkList bookmarks;
        bookmarks.Items.push_back({QStringLiteral("Docs"), before.at(QStringLiteral("docs")).ID});
        const QByteArray stream = bookmarks.Save();
        database.WriteValue(kBookmarks, &stream, QString());
        database.Commit();
    }
    const int editedId = before.at(QStringLiteral("docs/edited.txt")).ID;
    // Given through qrb edit, this comment is the user's, unlike the one written directly above.
    // The rescan must keep this one and drop the other, though both files change.
    ASSERT_EQ(RunQrb({QStringLiteral("edit"), catalogue, QString::number(editedId), QStringLiteral("--comment"),
                      QStringLiteral("my note")})
                  .code,
              0);

    WriteFile(tree + QStringLiteral("/docs/edited.txt"), "second, longer text");
    WriteFile(tree + QStringLiteral("/scanner.txt"), "changed too");
    WriteFile(tree + QStringLiteral("/docs/added.txt"), "new");
    WriteFile(tree + QStringLiteral("/new.log"), "filtered out as in the first scan");
    ASSERT_TRUE(QFile::remove(tree + QStringLiteral("/gone.txt")));
    ASSERT_TRUE(QFile::rename(tree + QStringLiteral("/docs/old-name.txt"), tree + QStringLiteral("/docs/new-name.txt")));

    const QJsonObject summary = RescanJson(catalogue, rootId);
    // Renamed: one removed and one added.
    EXPECT_EQ(Counts(summary), QStringLiteral("added 2, changed 2, removed 2, unchanged 1"));
    EXPECT_TRUE(summary.value(QStringLiteral("completed")).toBool());

    TQORBDatabase database;
    ASSERT_TRUE(database.Open(catalogue));
    const auto after = Catalogued(database, rootId);
    EXPECT_EQ(Paths(after), (QStringList{QStringLiteral("docs"), QStringLiteral("docs/added.txt"),
                                         QStringLiteral("docs/edited.txt"), QStringLiteral("docs/new-name.txt"),
                                         QStringLiteral("docs/same.txt"), QStringLiteral("scanner.txt")}));
    // The same IDs prove an update in place. A branch deleted and scanned anew could show the same
    // paths, but the bookmark on docs would then point to nothing.
    for (const QString &kept : {QStringLiteral("docs"), QStringLiteral("docs/edited.txt"), QStringLiteral("docs/same.txt"),
                                QStringLiteral("scanner.txt")})
        EXPECT_EQ(after.at(kept).ID, before.at(kept).ID) << kept.toStdString();
    // The length of "second, longer text"; the first text had 10 bytes.
    EXPECT_EQ(after.at(QStringLiteral("docs/edited.txt")).FileSize, 19);

    FilePtr edited = TQORBFile::Acquire(editedId);
    ASSERT_TRUE(database.ReadNotes(*edited));
    EXPECT_EQ(edited->Comment, QStringLiteral("my note"));
    FilePtr scanned = TQORBFile::Acquire(after.at(QStringLiteral("scanner.txt")).ID);
    ASSERT_TRUE(database.ReadNotes(*scanned));
    // The comment had no user mark and the file has changed, so the rescan takes it for the
    // scanner's own and clears it.
    EXPECT_EQ(scanned->Comment, QString());
    // The changed text file's cached text is the new one.
    ASSERT_TRUE(database.ReadAttach(*scanned));
    EXPECT_EQ(scanned->AttachData, QByteArray("changed too"));

    QByteArray stream;
    database.ReadValue(kBookmarks, &stream);
    const BookmarkList bookmarks = BookmarkList::Load(stream);
    ASSERT_EQ(bookmarks.Items.size(), 1u);
    EXPECT_EQ(bookmarks.Items[0].FolderId, after.at(QStringLiteral("docs")).ID);
    // The bookmark is followed through the catalogue as well, since an ID that is merely equal
    // would not show that it still leads to the folder.
    EXPECT_TRUE(database.GetEntryPath(bookmarks.Items[0].FolderId).endsWith(QStringLiteral("\\docs\\")));

    FilePtr root = TQORBFile::Acquire(rootId);
    ASSERT_TRUE(database.ReadNotes(*root));
    EXPECT_FALSE(root->Properties.contains(QStringLiteral("unfinished")));
}

// Entries the user renamed are found by their names on the disk: no "removed and
// added", and the caption, comment and properties stay, also when the file changed.
TEST(QrbRescan, EntriesTheUserRenamedKeepTheirIdCaptionCommentAndProperties)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("rescan-renamed"));
    WriteFile(tree + QStringLiteral("/kept.txt"), "never changes");
    WriteFile(tree + QStringLiteral("/changing.txt"), "first");
    WriteFile(tree + QStringLiteral("/sub/inner.txt"), "inside");
    SetFileTime(tree + QStringLiteral("/changing.txt"), 1600000000);
    const QString catalogue = NewCatalogueFile(QStringLiteral("rescan-renamed-cat"));
    const int rootId = ScanInto(catalogue, tree);
    ASSERT_GT(rootId, 0);
    std::map<QString, StoredEntry> before;
    {
        TQORBDatabase database;
        ASSERT_TRUE(database.Open(catalogue));
        before = Catalogued(database, rootId);
    }
    const QString properties = TestSupport::NewFolder(QStringLiteral("rescan-renamed-props")) + QStringLiteral("/p.txt");
    WriteFile(properties, "Mine=yes\n");
    // Edits an entry by the path it had after the first scan. The map before is not renewed, so
    // the old names go on working as keys after the entries have been renamed.
    const auto edit = [&](const QString &path, QStringList options) {
        const QrbResult run = RunQrb(QStringList{QStringLiteral("edit"), catalogue,
                                                 QString::number(before.at(path).ID)} + options);
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
    };
    edit(QStringLiteral("kept.txt"), {QStringLiteral("--name"), QStringLiteral("My file"), QStringLiteral("--comment"),
                                      QStringLiteral("mine"), QStringLiteral("--properties-file"), properties});
    edit(QStringLiteral("changing.txt"), {QStringLiteral("--name"), QStringLiteral("Changing one")});
    edit(QStringLiteral("sub"), {QStringLiteral("--name"), QStringLiteral("Subfolder")});
    WriteFile(tree + QStringLiteral("/changing.txt"), "second, longer");

    // Only changing.txt differs on disk; kept.txt and sub/inner.txt are the two unchanged files.
    // Had the new names been looked for on the disk, the renamed entries would count as removed
    // and added.
    EXPECT_EQ(Counts(RescanJson(catalogue, rootId)), QStringLiteral("added 0, changed 1, removed 0, unchanged 2"));
    TQORBDatabase database;
    ASSERT_TRUE(database.Open(catalogue));
    const auto after = Catalogued(database, rootId);
    EXPECT_EQ(Paths(after), (QStringList{QStringLiteral("Changing one"), QStringLiteral("My file"),
                                         QStringLiteral("Subfolder"), QStringLiteral("Subfolder/inner.txt")}));
    EXPECT_EQ(after.at(QStringLiteral("My file")).ID, before.at(QStringLiteral("kept.txt")).ID);
    EXPECT_EQ(after.at(QStringLiteral("Changing one")).ID, before.at(QStringLiteral("changing.txt")).ID);
    // The size is that of "second, longer", so the entry was updated from the disk while it kept
    // the user's caption.
    EXPECT_EQ(after.at(QStringLiteral("Changing one")).FileSize, 14);
    EXPECT_EQ(after.at(QStringLiteral("Subfolder")).ID, before.at(QStringLiteral("sub")).ID);
    // The file inside was never renamed. It keeps its ID only if the renamed folder above it was
    // matched with sub on the disk.
    EXPECT_EQ(after.at(QStringLiteral("Subfolder/inner.txt")).ID, before.at(QStringLiteral("sub/inner.txt")).ID);
    FilePtr kept = TQORBFile::Acquire(before.at(QStringLiteral("kept.txt")).ID);
    ASSERT_TRUE(database.ReadNotes(*kept));
    EXPECT_EQ(kept->Comment, QStringLiteral("mine"));
    EXPECT_EQ(kept->Properties, QStringLiteral("Mine=yes"));
    // Closed so that qrb edit can write to the catalogue, and opened again below to see what it
    // stored.
    database.Close();

    // Renamed back to its disk name: nothing is kept beside it any more.
    edit(QStringLiteral("kept.txt"), {QStringLiteral("--name"), QStringLiteral("kept.txt")});
    ASSERT_TRUE(database.Open(catalogue));
    // An empty name means that no separate disk name is stored. The folder sub is asked as well,
    // to show that ending one renaming leaves the others alone.
    EXPECT_EQ(RenamedEntries::DiskName(database, before.at(QStringLiteral("kept.txt")).ID), QString());
    EXPECT_EQ(RenamedEntries::DiskName(database, before.at(QStringLiteral("sub")).ID), QStringLiteral("sub"));
}

TEST(QrbRescan, ReadsNothingAgainWhenNothingChanged)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("rescan-same"));
    WriteFile(tree + QStringLiteral("/a/b.txt"), "b");
    WriteFile(tree + QStringLiteral("/c.txt"), "c");
    const QString catalogue = NewCatalogueFile(QStringLiteral("rescan-same"));
    const int rootId = ScanInto(catalogue, tree);
    const QJsonArray first = StableTree(catalogue, rootId);
    const QrbResult run = RunQrb({QStringLiteral("rescan"), catalogue, QString::number(rootId)});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    // The plain output, which the other tests mostly bypass with --json. The two files are
    // counted, the folder a is not.
    EXPECT_EQ(run.out, QByteArray("added 0, changed 0, removed 0, unchanged 2\n"));
    EXPECT_EQ(StableTree(catalogue, rootId), first);
}

// Goes through three rescans: one with the stored options, one after these have been deleted, and
// one more to see that what the second settled on lasts.
TEST(QrbRescan, RepeatsTheOptionsOfTheFirstScan)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("rescan-options"));
    WriteFile(tree + QStringLiteral("/a.txt"), "a");
    const QString catalogue = NewCatalogueFile(QStringLiteral("rescan-options"));
    const int rootId = ScanInto(catalogue, tree, {QStringLiteral("--exclude"), QStringLiteral("*.log"),
                                                  QStringLiteral("--checksums")});
    WriteFile(tree + QStringLiteral("/b.txt"), "b");
    WriteFile(tree + QStringLiteral("/c.log"), "c");
    // Only b.txt is added. The file c.log is on the disk too, but the exclusion given to the first
    // scan keeps it out.
    EXPECT_EQ(Counts(RescanJson(catalogue, rootId)), QStringLiteral("added 1, changed 0, removed 0, unchanged 1"));
    {
        TQORBDatabase database;
        ASSERT_TRUE(database.Open(catalogue));
        const auto stored = Catalogued(database, rootId);
        // No checksum option was given to the rescan, so the one on the new file can only come
        // from the options stored with the volume.
        EXPECT_TRUE(stored.at(QStringLiteral("b.txt")).Properties.contains(QStringLiteral("SHA-256=")));
        // As a volume scanned before options and comment marks were kept, with a
        // comment nobody can tell the origin of.
        database.WriteValue(QStringLiteral("Scan.%1").arg(rootId), nullptr, QString());
        FilePtr a = TQORBFile::Acquire(stored.at(QStringLiteral("a.txt")).ID);
        ASSERT_TRUE(database.ReadNotes(*a));
        a->Comment = QStringLiteral("written long ago");
        database.WriteNotes(*a);
        database.Commit();
    }
    WriteFile(tree + QStringLiteral("/a.txt"), "a, changed");
    const QrbResult defaults = RunQrb({QStringLiteral("rescan"), catalogue, QString::number(rootId)});
    EXPECT_EQ(defaults.code, 0);
    // With the defaults nothing is excluded any more, so c.log is the one added. The changed file
    // is a.txt and the unchanged one b.txt.
    EXPECT_EQ(defaults.out, QByteArray("added 1, changed 1, removed 0, unchanged 1\n"));
    EXPECT_TRUE(defaults.err.contains("defaults")) << defaults.err.toStdString();
    // Kept as the user's, also by the rescans after this one.
    WriteFile(tree + QStringLiteral("/a.txt"), "a, changed again");
    // The file c.log counts as unchanged now and not as removed: the old exclusion does not come
    // back with the next rescan.
    EXPECT_EQ(Counts(RescanJson(catalogue, rootId)), QStringLiteral("added 0, changed 1, removed 0, unchanged 2"));
    // IDs are given out in order, so the entry after the volume's own is a.txt, the only file the
    // first scan found.
    const QrbResult shown = RunQrb({QStringLiteral("show"), catalogue, QString::number(rootId + 1), QStringLiteral("--json")});
    EXPECT_EQ(QJsonDocument::fromJson(shown.out).object().value(QStringLiteral("comment")).toString(),
              QStringLiteral("written long ago"));
}

// The volume is first rescanned without a path, which must fail because the stored folder is gone,
// and then with the new one, which must be stored in place of the old.
TEST(QrbRescan, AMovedVolumeIsRescannedAtItsNewPath)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("rescan-moved"));
    WriteFile(tree + QStringLiteral("/disc/a.txt"), "a");
    const QString catalogue = NewCatalogueFile(QStringLiteral("rescan-moved"));
    const int rootId = ScanInto(catalogue, tree + QStringLiteral("/disc"));
    ASSERT_TRUE(QFile::rename(tree + QStringLiteral("/disc"), tree + QStringLiteral("/mounted")));
    WriteFile(tree + QStringLiteral("/mounted/b.txt"), "b");

    const QrbResult missing = RunQrb({QStringLiteral("rescan"), catalogue, QString::number(rootId)});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains("is not a folder")) << missing.err.toStdString();

    // The file a.txt counts as unchanged although its full path is another, so entries are matched
    // by their place below the volume's folder.
    EXPECT_EQ(Counts(RescanJson(catalogue, rootId, {tree + QStringLiteral("/mounted")})),
              QStringLiteral("added 1, changed 0, removed 0, unchanged 1"));
    // The path is asked for in a separate run, which sees only what the rescan stored in the
    // catalogue.
    const QrbResult path = RunQrb({QStringLiteral("path"), catalogue, QString::number(rootId)});
    EXPECT_TRUE(path.out.contains((tree + QStringLiteral("/mounted/")).toUtf8())) << path.out.toStdString();
}

TEST(QrbRescan, RefusesWhatIsNotAVolumeFolder)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("rescan-refuse"));
    WriteFile(tree + QStringLiteral("/a.txt"), "a");
    const QString catalogue = NewCatalogueFile(QStringLiteral("rescan-refuse"));
    const int rootId = ScanInto(catalogue, tree);
    // The command prints the new folder's ID, which serves as one of the cases below. The parent 0
    // is the catalogue root.
    const QrbResult folder = RunQrb({QStringLiteral("mkdir"), catalogue, QStringLiteral("0"), QStringLiteral("Virtual")});
    // An ID that can be read but names no volume ends with code 1; an argument that is no number
    // at all ends with 2, as does the missing ID after the loop.
    const struct {
        QString id;
        int code;
    } cases[] = {
        {QString::number(rootId + 1), 1},        // the file a.txt
        {QString::fromUtf8(folder.out.trimmed()), 1},            // a folder the user made
        {QStringLiteral("9999"), 1},             // no such entry
        {QStringLiteral("0"), 1},                // the catalogue root
        {QStringLiteral("abc"), 2},              // not a number
    };
    for (const auto &c : cases) {
        const QrbResult run = RunQrb({QStringLiteral("rescan"), catalogue, c.id});
        EXPECT_EQ(run.code, c.code) << c.id.toStdString() << ": " << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    EXPECT_EQ(RunQrb({QStringLiteral("rescan"), catalogue}).code, 2);
}

// Many files, every one of them changed on disk, so that a rescan is well inside
// its writes when it is stopped.
QString ChangedTree(const QString &name)
{
    // Only builds the tree, 30 folders of 100 files or 3000 in all. ChangeTree does the changing,
    // and has to run after the first scan.
    const QString tree = TestSupport::NewFolder(name);
    for (int folder = 0; folder < 30; ++folder)
        for (int i = 0; i < 100; ++i)
            WriteFile(tree + QStringLiteral("/d%1/f%2.txt").arg(folder).arg(i), "some text");
    return tree;
}

// Moves only the times of the old files, whose text stays the same, so a new time alone must be
// enough for a file to count as changed. The times differ from file to file within a folder, from
// 1500000000 to 1500000099. The folder d7 goes last, after its files have been touched like the
// rest.
void ChangeTree(const QString &tree)
{
    for (int folder = 0; folder < 30; ++folder)
        for (int i = 0; i < 100; ++i)
            SetFileTime(tree + QStringLiteral("/d%1/f%2.txt").arg(folder).arg(i), 1500000000 + i);
    for (int i = 0; i < 300; ++i)
        WriteFile(tree + QStringLiteral("/new/n%1.txt").arg(i), "new text");
    ASSERT_TRUE(QDir(tree + QStringLiteral("/d7")).removeRecursively());
}

// Reads the count from the latest progress text: the digits between the last K before " scanned"
// and that word. A text ending in "K1300 scanned" gives 1300 and true, "K900 scanned" gives false.
// Without any K the number is taken from the start of the output, and without " scanned" the
// answer is false.
bool PastFirstBatch(const QByteArray &seen)
{
    const qsizetype end = seen.lastIndexOf(" scanned");
    const qsizetype start = seen.lastIndexOf('K', end) + 1;
    return end > 0 && seen.mid(start, end - start).toInt() >= 1200;
}

TEST(QrbRescan, ARescanKilledOrStoppedIsCompletedByTheNextOne)
{
    const QString tree = ChangedTree(QStringLiteral("rescan-kill-tree"));
    const QString whole = NewCatalogueFile(QStringLiteral("rescan-whole"));
    const int rootId = ScanInto(whole, tree, {QStringLiteral("--caption"), QStringLiteral("Disk")});
    ASSERT_GT(rootId, 0);
    const QString killed = TestSupport::NewFolder(QStringLiteral("rescan-killed")) + QStringLiteral("/c.qrb");
    const QString stopped = TestSupport::NewFolder(QStringLiteral("rescan-stopped")) + QStringLiteral("/c.qrb");
    // Copied before the tree changes, so all three catalogues hold the same volume under the same
    // ID and have the same work ahead of them. The one rescanned without interruption gives the
    // tree the other two must reach.
    ASSERT_TRUE(QFile::copy(whole, killed));
    ASSERT_TRUE(QFile::copy(whole, stopped));
    ChangeTree(tree);

    const QJsonObject summary = RescanJson(whole, rootId);
    // Added are 300 files and their folder new, removed are the 100 files of d7 and the folder
    // itself. The other 29 folders hold the 2900 changed files. A folder counts when it comes or
    // goes, but not when it merely stays.
    EXPECT_EQ(Counts(summary), QStringLiteral("added 301, changed 2900, removed 101, unchanged 0"));
    const QJsonArray expected = StableTree(whole, rootId);

    {
        // Run on a terminal, because the test needs the progress display to choose its moment and,
        // in the second run, a keyboard to type Ctrl+C on.
        TestSupport::TerminalProcess qrb(QrbProgram(), {QStringLiteral("rescan"), killed, QString::number(rootId)});
        ASSERT_TRUE(qrb.Started());
        ASSERT_TRUE(qrb.WaitForOutput(PastFirstBatch, 120000)) << qrb.Seen().toStdString();
        ::kill(qrb.Pid(), SIGKILL);
        const int status = qrb.WaitForEnd(60000);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the rescan ended before it could be killed";
    }
    {
        TestSupport::TerminalProcess qrb(QrbProgram(), {QStringLiteral("rescan"), stopped, QString::number(rootId)});
        ASSERT_TRUE(qrb.Started());
        ASSERT_TRUE(qrb.WaitForOutput(PastFirstBatch, 120000)) << qrb.Seen().toStdString();
        // The character Ctrl+C sends. The terminal turns it into SIGINT, and the exit code 130
        // below is 128 plus that signal's number 2: the program ended by itself and was not
        // killed.
        ASSERT_TRUE(qrb.Type("\x03"));
        const int status = qrb.WaitForEnd(60000);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 130);
    }
    for (const QString &catalogue : {killed, stopped}) {
        {
            // Half-way the volume says so, as a scan stopped half-way does.
            TQORBDatabase database;
            ASSERT_TRUE(database.Open(catalogue));
            FilePtr root = TQORBFile::Acquire(rootId);
            ASSERT_TRUE(database.ReadNotes(*root));
            EXPECT_TRUE(root->Properties.contains(QStringLiteral("Scan=unfinished")));
        }
        const QJsonObject rest = RescanJsonAfterKill(catalogue, rootId);
        EXPECT_TRUE(rest.value(QStringLiteral("completed")).toBool());
        // The uninterrupted rescan had no unchanged files at all, so each one counted here was
        // already brought up to date and committed by the run that was cut short.
        EXPECT_GT(rest.value(QStringLiteral("unchanged")).toInt(), 0) << "the first run had written nothing";
        EXPECT_EQ(FirstDifference(StableTree(catalogue, rootId), expected).toStdString(), "") << catalogue.toStdString();
    }
}

// A folder of ZIPs made by zip, each of many members in nested folders, with a few
// plain files between them: a scan of it spends most of its time inside archives.
QString ArchivesTree(const QString &name, int archives, int membersPerFolder)
{
    // The members are kept outside the tree that is scanned, so only the archives made of them are
    // found there. With membersPerFolder at 250 an archive holds 4 * 250 = 1000 files, spread by i
    // % 3 over three subfolders in each of the four folders.
    const QString members = TestSupport::NewFolder(name + QStringLiteral("-members"));
    for (int folder = 0; folder < 4; ++folder)
        for (int i = 0; i < membersPerFolder; ++i)
            WriteFile(members + QStringLiteral("/d%1/e%2/m%3.txt").arg(folder).arg(i % 3).arg(i), "member");
    const QString tree = TestSupport::NewFolder(name);
    QByteArray output;
    // The arguments after the script become $0 and $1, the members' folder and the archive. Quoted
    // there, the paths need no escaping in the script's text.
    EXPECT_EQ(TestSupport::Run(QStringLiteral("sh"),
                               {QStringLiteral("-c"), QStringLiteral("cd \"$0\" && zip -q -r \"$1\" d0 d1 d2 d3"), members,
                                tree + QStringLiteral("/a0.zip")},
                               &output),
              0)
        << output.toStdString();
    // The first archive exists already and is copied for the others, which spares running zip
    // again. Every round writes one plain file as well.
    for (int i = 0; i < archives; ++i) {
        if (i > 0) {
            EXPECT_TRUE(QFile::copy(tree + QStringLiteral("/a0.zip"), tree + QStringLiteral("/a%1.zip").arg(i)));
        }
        WriteFile(tree + QStringLiteral("/f%1.txt").arg(i), "plain text");
    }
    return tree;
}

// The volume a killed scan left in catalogue, its ID (0 when no batch was
// committed); fails the test on a row without a name.
int CheckKilledVolume(const QString &catalogue, const std::string &when)
{
    TQORBDatabase database;
    EXPECT_TRUE(database.Open(catalogue));
    TQORBFileList top;
    // A new catalogue holds nothing but the volume being scanned, so its root has either no child
    // or that one.
    if (database.ReadChildren(0, top) == 0)
        return 0;
    const int rootId = top.Items(0).ID;
    // Members made on Unix may have no DOS attributes at all: only the name tells.
    for (const auto &[path, entry] : Catalogued(database, rootId))
        EXPECT_FALSE(path.split(QLatin1Char('/')).contains(QString())) << when << ": a row without a name: "
                                                                       << path.toStdString();
    return rootId;
}

// Killed (or stopped) at many moments of a scan, most of them inside an archive:
// no row is ever committed without its name, and a rescan then gives the tree an
// uninterrupted scan gives, every archive listed whole.
TEST(QrbRescan, AScanKilledInsideArchivesIsCompletedByARescan)
{
    const QString tree = ArchivesTree(QStringLiteral("kill-archives"), 4, 250);
    const QString whole = NewCatalogueFile(QStringLiteral("kill-archives-whole"));
    const int wholeId = ScanInto(whole, tree, {QStringLiteral("--caption"), QStringLiteral("Disk")});
    ASSERT_GT(wholeId, 0);
    // The time of a whole scan with the tree in the cache, as the stopped runs find
    // it (the first scan also reads it from the disk).
    QElapsedTimer timer;
    timer.start();
    ASSERT_GT(ScanInto(NewCatalogueFile(QStringLiteral("kill-archives-timed")), tree), 0);
    const qint64 scanMs = timer.elapsed();
    const QJsonArray expected = StableTree(whole, wholeId);

    // The moments as parts of the time the whole scan took, so that they fall in
    // the scan however fast this machine is.
    enum class Stop { Kill, CtrlC, Terminate };
    struct Moment {
        Stop stop;
        double part;
    };
    // Fourteen moments in all: Ctrl+C at 0.4 of the scan's time, SIGTERM at 0.65, and twelve kills
    // from 0.2 to 0.86 in steps of 0.06.
    std::vector<Moment> moments{{Stop::CtrlC, 0.4}, {Stop::Terminate, 0.65}};
    for (int i = 0; i < 12; ++i)
        moments.push_back({Stop::Kill, 0.2 + 0.06 * i});
    int stoppedInTime = 0;
    for (const Moment &moment : moments) {
        const int delayMs = static_cast<int>(static_cast<double>(scanMs) * moment.part);
        const std::string when = (moment.stop == Stop::Kill    ? std::string("killed")
                                  : moment.stop == Stop::CtrlC ? std::string("Ctrl+C")
                                                               : std::string("SIGTERM"))
                                 + " after " + std::to_string(delayMs) + " ms";
        SCOPED_TRACE(when);
        const QString catalogue = NewCatalogueFile(QStringLiteral("kill-archives-run"));
        bool stopped = false;
        {
            TestSupport::TerminalProcess qrb(QrbProgram(), {QStringLiteral("scan"), catalogue, tree,
                                                            QStringLiteral("--caption"), QStringLiteral("Disk")});
            ASSERT_TRUE(qrb.Started());
            // The condition is never met, so this simply waits for delayMs while the scan runs.
            // With a whole scan of 2000 ms the Ctrl+C comes after 800 ms.
            qrb.WaitForOutput([](const QByteArray &) { return false; }, delayMs);
            if (moment.stop == Stop::Kill)
                ::kill(qrb.Pid(), SIGKILL);
            else if (moment.stop == Stop::CtrlC)
                qrb.Type("\x03");
            else
                ::kill(qrb.Pid(), SIGTERM);
            const int status = qrb.WaitForEnd(60000);
            // A killed process is reported as ended by a signal, while after Ctrl+C and SIGTERM
            // the program must end by itself with 130. A scan that was already over when the
            // signal came fits neither and is not counted as stopped.
            stopped = moment.stop == Stop::Kill ? WIFSIGNALED(status) : WIFEXITED(status) && WEXITSTATUS(status) == 130;
        }
        stoppedInTime += stopped ? 1 : 0;
        // Also checked for a scan that ended before it was stopped; the rescan must then leave the
        // complete tree as it is.
        const int rootId = CheckKilledVolume(catalogue, when);
        if (rootId == 0)
            continue; // stopped before the first batch was committed: nothing to complete
        const QJsonObject rest = RescanJsonAfterKill(catalogue, rootId);
        EXPECT_TRUE(rest.value(QStringLiteral("completed")).toBool());
        EXPECT_EQ(FirstDifference(StableTree(catalogue, rootId), expected).toStdString(), "");
    }
    // Most runs were stopped while the scan ran (not after its end).
    EXPECT_GE(stoppedInTime, static_cast<int>(moments.size()) / 2);
}

} // namespace
