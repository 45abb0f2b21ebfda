// The maintenance tools on real catalogues: compress, repair, export, import, total
// size, and the stored bookmark list that compress renumbers.

#include "catalogue/BookmarkList.h"
#include "shell/AppPaths.h"
#include "support/TestSupport.h"
#include "tools/CatalogueTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace quorbis;

namespace {

// The stored value that holds the bookmark list; the compress test writes it and reads it back
// under this name.
const QString kBookmarks = QStringLiteral("DB_BOOKMARKS_LIST");

// Reads the whole log on each call; the fixture looks only at the part beyond m_logAtStart.
QByteArray ErrorLog()
{
    return TestSupport::ReadFile(AppPaths::WritableFile(QStringLiteral("errorlog.tmp")));
}

// Counts reports by one mark: 36 hex digits and dashes in braces, followed by an empty line.
// Latin-1 turns each byte into one character, so text in another encoding cannot upset the search.
int ReportCount(const QByteArray &log)
{
    static const QRegularExpression tag(QStringLiteral("\\{[0-9A-F-]{36}\\}\r\n\r\n"));
    return static_cast<int>(QString::fromLatin1(log).count(tag));
}

// The fields a copy must keep, without the IDs.
struct EntryFields {
    QString Name;
    std::uint32_t Attributes = 0;
    DateTime Created = 0;
    DateTime Modified = 0;
    DateTime Accessed = 0;
    std::int64_t FileSize = 0;
    QString Comment;
    QString Properties;
    char AttachType = atNone;
    QByteArray AttachData;

    // Compares all the fields, one added later included. Dates have to match exactly, with no
    // tolerance.
    friend bool operator==(const EntryFields &, const EntryFields &) = default;
};

// An entry of a depth-first walk: its ID, its parent's and its fields.
struct WalkedEntry {
    // The IDs are kept beside the fields, not among them: compress, export and import give new IDs
    // while the fields have to stay equal.
    std::int32_t ID = 0;
    std::int32_t ParentID = 0;
    EntryFields Fields;
};

// Appends an entry before its own children, so a parent stands earlier in the vector than anything
// below it. The compress test relies on that order.
void Walk(TQORBDatabase &db, std::int32_t parent, std::vector<WalkedEntry> &entries)
{
    std::vector<std::int32_t> ids;
    db.ReadChildIDs(parent, ids);
    for (const std::int32_t id : ids) {
        FilePtr file = TQORBFile::Acquire(id);
        EXPECT_TRUE(db.ReadEntry(*file));
        // Notes and attachment are read apart from the entry; without these two calls Comment,
        // Properties and the attachment would go unchecked.
        db.ReadNotes(*file);
        db.ReadAttach(*file);
        entries.push_back({id, parent,
                           {file->Name, file->Attributes, file->Created, file->Modified, file->Accessed,
                            file->FileSize, file->Comment, file->Properties, file->AttachType,
                            file->AttachData}});
        Walk(db, id, entries);
    }
}

// Opens a read-only connection of its own and drops it on return, so that a tool run afterwards
// finds the file free again.
std::vector<WalkedEntry> WalkFile(const QString &fileName, const QString &password = {})
{
    TQORBDatabase db;
    db.SetPasswordRequest([password](const QString &, QString &given) {
        given = password;
        return true;
    });
    std::vector<WalkedEntry> entries;
    EXPECT_TRUE(db.Open(fileName, TQORBDatabase::Access::ReadOnly)) << fileName.toStdString();
    Walk(db, 0, entries);
    return entries;
}

// Drops the IDs, so that two walks can be compared across a renumbering.
std::vector<EntryFields> FieldsOf(const std::vector<WalkedEntry> &entries)
{
    std::vector<EntryFields> fields;
    for (const WalkedEntry &entry : entries)
        fields.push_back(entry.Fields);
    return fields;
}

// The file's inode: the same one after a run that must not replace the file. (Its
// bytes may differ: every attach, also a read-only one, counts a transaction in the
// header page.)
ino_t Inode(const QString &fileName)
{
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(fileName).constData(), &info), 0);
    return info.st_ino;
}

// The password is copied into the callback, which can therefore outlive the caller's string.
PasswordRequest Answer(const QString &password)
{
    return [password](const QString &, QString &given) {
        given = password;
        return true;
    };
}

// Each test gets a new folder with one new catalogue, which m_db holds open. A test that
// compresses or repairs that file closes m_db first, as compress answers InUse otherwise.
class CatalogueToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = TestSupport::NewFolder(QStringLiteral("tools"));
        m_file = m_folder + QStringLiteral("/music.qrb");
        ASSERT_TRUE(TQORBDatabase::CreateDatabase(m_file));
        ASSERT_TRUE(m_db.Open(m_file));
        // Taken last, so that reports from before the test body are not counted against it.
        m_logAtStart = ErrorLog();
    }

    void TearDown() override
    {
        // The log is taken to grow at its end, so what lies beyond the starting length is new. A
        // single report there fails a test whose own checks all passed.
        EXPECT_EQ(ReportCount(ErrorLog().mid(m_logAtStart.size())), 0)
            << ErrorLog().mid(m_logAtStart.size()).toStdString();
    }

    std::int32_t Add(TQORBDatabase &db, std::int32_t parent, const QString &name,
                     std::uint32_t attributes = faArchive, std::int64_t size = 0)
    {
        // CreateEntry gives the ID under the parent; the name, attributes and size reach the
        // catalogue only with WriteEntry.
        FilePtr file = TQORBFile::Acquire(db.CreateEntry(parent));
        file->Name = name;
        file->Attributes = attributes;
        file->FileSize = size;
        db.WriteEntry(*file);
        return file->ID;
    }
    std::int32_t Add(std::int32_t parent, const QString &name, std::uint32_t attributes = faArchive,
                     std::int64_t size = 0)
    {
        return Add(m_db, parent, name, attributes, size);
    }
    std::int32_t AddFolder(std::int32_t parent, const QString &name) { return Add(parent, name, faDirectory); }

    // A few entries made and deleted, so that the next IDs do not start at 1.
    void LeaveGaps(int count)
    {
        for (int i = 0; i < count; ++i)
            m_db.DeleteEntry(Add(0, QStringLiteral("gone%1").arg(i)));
    }

    QString m_folder;
    QString m_file;
    TQORBDatabase m_db;
    QByteArray m_logAtStart;
};

// Walks the same catalogue before and after the run and compares the two walks index by index,
// which works because the copy is made in walk order.
TEST_F(CatalogueToolsTest, CompressRenumbersDepthFirstAndKeepsEveryField)
{
    LeaveGaps(3);
    const std::int32_t cd = AddFolder(0, QStringLiteral("CD1"));
    const std::int32_t other = Add(0, QStringLiteral("loose.txt"));
    const std::int32_t docs = AddFolder(cd, QStringLiteral("Docs"));
    FilePtr song = TQORBFile::Acquire(m_db.CreateEntry(cd));
    song->Name = QStringLiteral("s\u00F6ng.mp3");
    song->Attributes = faArchive | faReadOnly;
    song->Created = 45000.5;
    song->Modified = 45001.25;
    song->Accessed = 45002.0;
    // Beyond 2147483647, the largest signed 32-bit value, so a size cut to that range would show.
    song->FileSize = 4000000000LL;
    song->Comment = QStringLiteral("first line\r\nsecond");
    song->Properties = QStringLiteral("Title=A\r\nArtist=B");
    song->AttachType = atSound;
    // The length is given because the data starts with a zero byte, which would end a C string at
    // once: 3 bytes and the 8 of " preview" make 11.
    song->AttachData = QByteArray("\x00\x01\x02 preview", 11);
    m_db.WriteEntry(*song);
    m_db.WriteNotes(*song);
    m_db.WriteAttach(*song);
    Add(docs, QStringLiteral("b.txt"), faArchive, 12);
    // A deleted entry must neither reach the copy nor be counted, which leaves five: CD1,
    // loose.txt, Docs, the song and b.txt.
    m_db.DeleteEntry(Add(other, QStringLiteral("deleted child")));
    m_db.Close();

    const std::vector<WalkedEntry> before = WalkFile(m_file);
    ASSERT_EQ(before.size(), 5U);
    ASSERT_NE(before.front().ID, 1) << "the gaps make the renumbering visible";

    RunControl progress;
    ASSERT_EQ(CompressCatalogue(m_file, progress), JobResult::Ok);
    EXPECT_FALSE(QFileInfo::exists(m_file + QStringLiteral(".packed")));
    EXPECT_EQ(progress.Read().Counter, 5);

    const std::vector<WalkedEntry> after = WalkFile(m_file);
    ASSERT_EQ(after.size(), 5U);
    EXPECT_EQ(FieldsOf(after), FieldsOf(before));
    // Leads from old IDs to new ones, with the root as 0 on both sides. A parent precedes its
    // children in the walk, so its new ID is already here when a child looks it up.
    std::map<std::int32_t, std::int32_t> newOf{{0, 0}};
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].ID, static_cast<std::int32_t>(i + 1)) << "IDs from 1 in copy order";
        newOf[before[i].ID] = after[i].ID;
        EXPECT_EQ(after[i].ParentID, newOf[before[i].ParentID]) << "same tree";
    }
}

TEST_F(CatalogueToolsTest, CopyChildrenReportsEveryEntryWithItsPath)
{
    const std::int32_t cd = AddFolder(0, QStringLiteral("CD1"));
    Add(AddFolder(cd, QStringLiteral("Docs")), QStringLiteral("b.txt"));
    const QString target = m_folder + QStringLiteral("/copy.qrb");
    ASSERT_TRUE(TQORBDatabase::CreateDatabase(target));
    TQORBDatabase copy;
    ASSERT_TRUE(copy.Open(target));

    RunControl progress;
    std::map<std::int32_t, std::int32_t> idMap;
    // Copies what is below CD1, not CD1 itself: Docs and b.txt make a count of 2 and two pairs in
    // the map. The path passed in is the prefix of the reported ones, hence \CD1\Docs\b.txt for
    // the last entry.
    EXPECT_TRUE(CopyChildren(copy, 0, m_db, cd, QStringLiteral("\\CD1"), progress, &idMap));
    const RunProgress state = progress.Read();
    EXPECT_EQ(state.Counter, 2);
    EXPECT_EQ(state.Path, QStringLiteral("\\CD1\\Docs\\b.txt"));
    EXPECT_EQ(idMap.size(), 2U);
    // The two IDs of a pair belong to different catalogues, so the old one is read from m_db and
    // the new one from copy.
    for (const auto &[oldId, newId] : idMap) {
        FilePtr original = TQORBFile::Acquire(oldId);
        FilePtr copied = TQORBFile::Acquire(newId);
        ASSERT_TRUE(m_db.ReadEntry(*original));
        ASSERT_TRUE(copy.ReadEntry(*copied));
        EXPECT_EQ(copied->Name, original->Name);
    }

    // A cancel stops before the next entry.
    RunControl cancelled;
    cancelled.RequestStop();
    // The result is true here as well, so it alone does not tell a stopped copy from a whole one.
    EXPECT_TRUE(CopyChildren(copy, 0, m_db, 0, QString(), cancelled));
    EXPECT_EQ(cancelled.Read().Counter, 0);
}

// A protected catalogue has to come out with the same password, and its bookmarks have to follow
// their folders to the new IDs.
TEST_F(CatalogueToolsTest, CompressKeepsPasswordAndRenumbersBookmarks)
{
    LeaveGaps(4);
    const std::int32_t kept = AddFolder(0, QStringLiteral("Kept"));
    const std::int32_t inner = AddFolder(kept, QStringLiteral("Inner"));
    const std::int32_t gone = AddFolder(0, QStringLiteral("Gone"));
    m_db.DeleteEntry(gone);
    BookmarkList bookmarks;
    // The middle bookmark points at the folder deleted above, so items 0 and 2 are the ones to
    // survive.
    bookmarks.Items = {{QStringLiteral("Kept\\"), kept},
                       {QStringLiteral("deleted folder"), gone},
                       {QStringLiteral("Inner one"), inner}};
    const QByteArray stream = bookmarks.Save();
    m_db.WriteValue(kBookmarks, &stream, QString());
    m_db.SetPassword(QStringLiteral("secret"));
    m_db.Close();
    // The connection lives only inside this function, so it is closed before compress needs the
    // file for itself.
    const QString hash = [this] {
        TQORBDatabase db;
        db.SetPasswordRequest(Answer(QStringLiteral("secret")));
        EXPECT_TRUE(db.Open(m_file));
        return db.ReadValue(QStringLiteral("DB_PASSWORD"));
    }();

    // A run with the wrong password must leave the file usable, as the next run works on the same
    // one.
    RunControl wrong;
    EXPECT_EQ(CompressCatalogue(m_file, wrong, Answer(QStringLiteral("guess"))), JobResult::Failed);
    EXPECT_FALSE(QFileInfo::exists(m_file + QStringLiteral(".packed")));

    int asked = 0;
    RunControl progress;
    ASSERT_EQ(CompressCatalogue(m_file, progress,
                                [&asked](const QString &, QString &password) {
                                    ++asked;
                                    password = QStringLiteral("secret");
                                    return true;
                                }),
              JobResult::Ok);
    // One run asks for the password once and has to make do with that answer for all it opens.
    EXPECT_EQ(asked, 1);

    TQORBDatabase db;
    db.SetPasswordRequest(Answer(QStringLiteral("guess")));
    EXPECT_FALSE(db.Open(m_file)) << "still protected";
    db.SetPasswordRequest(Answer(QStringLiteral("secret")));
    ASSERT_TRUE(db.Open(m_file));
    // The stored value has to be the same text as before, so that the old password still fits.
    EXPECT_EQ(db.ReadValue(QStringLiteral("DB_PASSWORD")), hash);
    QByteArray stored;
    // The list sits in the binary part; the text part was written empty and has to stay so.
    EXPECT_EQ(db.ReadValue(kBookmarks, &stored), QString());
    const BookmarkList after = BookmarkList::Load(stored);
    ASSERT_EQ(after.Items.size(), 2U) << "the bookmark of the deleted folder is dropped";
    const QString expectedPaths[] = {QStringLiteral("Kept\\"), QStringLiteral("Kept\\Inner\\")};
    // The loop index leads to the saved list as 0 to item 0 and 1 to item 2, past the dropped
    // bookmark.
    for (std::size_t i = 0; i < after.Items.size(); ++i) {
        EXPECT_EQ(after.Items[i].Caption, bookmarks.Items[i == 0 ? 0 : 2].Caption);
        EXPECT_EQ(db.GetEntryPath(after.Items[i].FolderId), expectedPaths[i]);
    }
    // Kept is copied first and Inner, its child, right after it, hence the IDs 1 and 2.
    EXPECT_EQ(after.Items[0].FolderId, 1);
    EXPECT_EQ(after.Items[1].FolderId, 2);
}

TEST_F(CatalogueToolsTest, CancelledCompressLeavesTheCatalogueAsItWas)
{
    for (int i = 0; i < 20; ++i)
        Add(0, QStringLiteral("file%1").arg(i));
    m_db.DeleteEntry(Add(0, QStringLiteral("deleted")));
    m_db.Close();
    const std::vector<WalkedEntry> before = WalkFile(m_file);
    // A replacement would give the path another inode even if the contents were equal, so this
    // shows whether the file was swapped.
    const ino_t inode = Inode(m_file);

    RunControl progress;
    // Requested before the run starts, so the outcome does not depend on timing.
    progress.RequestStop();
    EXPECT_EQ(CompressCatalogue(m_file, progress), JobResult::Cancelled);
    EXPECT_EQ(Inode(m_file), inode) << "not replaced";
    const std::vector<WalkedEntry> after = WalkFile(m_file);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].ID, before[i].ID) << "not renumbered";
    EXPECT_EQ(FieldsOf(after), FieldsOf(before));
    EXPECT_FALSE(QFileInfo::exists(m_file + QStringLiteral(".packed")));
}

TEST_F(CatalogueToolsTest, CompressReplacesALeftoverPackedFile)
{
    Add(AddFolder(0, QStringLiteral("CD")), QStringLiteral("a.txt"));
    m_db.Close();
    // Stands for what an interrupted earlier run could leave: 5000 bytes that are no catalogue.
    // The run has to get past it and leave nothing under that name.
    TestSupport::WriteFile(m_file + QStringLiteral(".packed"), QByteArray(5000, 'x'));

    RunControl progress;
    ASSERT_EQ(CompressCatalogue(m_file, progress), JobResult::Ok);
    EXPECT_FALSE(QFileInfo::exists(m_file + QStringLiteral(".packed")));
    const std::vector<WalkedEntry> after = WalkFile(m_file);
    ASSERT_EQ(after.size(), 2U);
    EXPECT_EQ(after[1].Fields.Name, QStringLiteral("a.txt"));
}

TEST_F(CatalogueToolsTest, CompressRefusesACatalogueInUseOrMissing)
{
    RunControl progress;
    EXPECT_EQ(CompressCatalogue(m_file, progress), JobResult::InUse) << "m_db holds it";
    EXPECT_EQ(progress.Read().Counter, 0);
    EXPECT_EQ(CompressCatalogue(m_folder + QStringLiteral("/none.qrb"), progress), JobResult::Failed);

    const QString notCatalogue = m_folder + QStringLiteral("/text.qrb");
    // A file that is no catalogue has to be refused and left byte for byte as it was.
    TestSupport::WriteFile(notCatalogue, QByteArray(4096, 'n'));
    EXPECT_EQ(CompressCatalogue(notCatalogue, progress), JobResult::Failed);
    EXPECT_EQ(TestSupport::ReadFile(notCatalogue), QByteArray(4096, 'n'));
    EXPECT_FALSE(QFileInfo::exists(notCatalogue + QStringLiteral(".packed")));
}

TEST_F(CatalogueToolsTest, RepairOfASoundCatalogueSucceeds)
{
    Add(AddFolder(0, QStringLiteral("CD")), QStringLiteral("a.txt"));
    m_db.Close();

    // Needs no repair, so the result is Sound, and the walk below still finds the folder and its
    // file.
    EXPECT_EQ(RepairCatalogue(m_file).outcome, ValidationResult::Outcome::Sound);
    EXPECT_TRUE(TQORBDatabase::CanOpenExclusive(m_file)) << "the engine has let go of it";
    EXPECT_EQ(WalkFile(m_file).size(), 2U);

    const QString notCatalogue = m_folder + QStringLiteral("/text.qrb");
    TestSupport::WriteFile(notCatalogue, QByteArray(8192, 'n'));
    EXPECT_EQ(RepairCatalogue(notCatalogue).outcome, ValidationResult::Outcome::Refused) << "the engine refuses it";
}

TEST_F(CatalogueToolsTest, StoppedRepairEndsTheEnginesWorkAndLeavesTheFileUsable)
{
    Add(AddFolder(0, QStringLiteral("CD")), QStringLiteral("a.txt"));
    m_db.Close();

    // Stopped at once, and after one wait (while the engine starts or validates).
    for (const int asksBeforeStop : {0, 1, 2}) {
        int asked = 0;
        const ValidationResult result = RepairCatalogue(m_file, [&asked, asksBeforeStop] {
            // The count before the increment is compared: with 0 the first ask stops the run, with
            // 1 the second, with 2 the third.
            return asked++ >= asksBeforeStop;
        });
        // Only a stop at the first ask has a certain result. A later one may come after the engine
        // has finished, so Sound is accepted too.
        if (asksBeforeStop == 0)
            EXPECT_EQ(result.outcome, ValidationResult::Outcome::Stopped);
        else
            EXPECT_TRUE(result.outcome == ValidationResult::Outcome::Stopped
                        || result.outcome == ValidationResult::Outcome::Sound)
                << result.report.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(TQORBDatabase::CanOpenExclusive(m_file)) << "the killed engine has let go of it";
        // Checked in each round, as the next one starts from the file this one left behind.
        EXPECT_EQ(ValidateCatalogue(m_file, ValidationMode::Check).outcome, ValidationResult::Outcome::Sound);
    }
    EXPECT_EQ(WalkFile(m_file).size(), 2U);
}

TEST_F(CatalogueToolsTest, ExportWritesTheFolderContentsAtTheTopLevel)
{
    Add(0, QStringLiteral("outside.txt"));
    const std::int32_t folder = AddFolder(0, QStringLiteral("F"));
    // Uses up IDs before the folder's children are made, so that IDs taken over from the source
    // could not pass for 1 to 4.
    LeaveGaps(2);
    Add(folder, QStringLiteral("one.txt"), faArchive, 1);
    Add(folder, QStringLiteral("two.txt"), faArchive, 2);
    Add(AddFolder(folder, QStringLiteral("Sub")), QStringLiteral("three.txt"), faArchive, 3);
    const QString newFile = m_folder + QStringLiteral("/export.qrb");
    TestSupport::WriteFile(newFile, "an older file in the way");

    RunControl progress;
    // F itself and outside.txt stay out: one.txt, two.txt, Sub and three.txt make 4. The older
    // file under the target's name is replaced.
    ASSERT_EQ(ExportFolder(m_db, folder, newFile, progress), JobResult::Ok);
    EXPECT_EQ(progress.Read().Counter, 4);

    const std::vector<WalkedEntry> exported = WalkFile(newFile);
    ASSERT_EQ(exported.size(), 4U);
    QStringList topLevel;
    for (std::size_t i = 0; i < exported.size(); ++i) {
        EXPECT_EQ(exported[i].ID, static_cast<std::int32_t>(i + 1));
        if (exported[i].ParentID == 0)
            topLevel << exported[i].Fields.Name;
    }
    // Sorted so that the check does not depend on the order of siblings. Capitals sort before
    // small letters, which puts Sub first.
    topLevel.sort();
    EXPECT_EQ(topLevel, QStringList({QStringLiteral("Sub"), QStringLiteral("one.txt"), QStringLiteral("two.txt")}));

    // A cancelled export leaves its partial file; a target in use is refused.
    RunControl cancelled;
    cancelled.RequestStop();
    EXPECT_EQ(ExportFolder(m_db, folder, newFile, cancelled), JobResult::Cancelled);
    // The partial file is a catalogue that opens but has no entries; those of the successful
    // export are gone.
    EXPECT_TRUE(WalkFile(newFile).empty());
    RunControl intoItself;
    // Source and target are the same file here, so the export has to refuse before it touches the
    // target.
    EXPECT_EQ(ExportFolder(m_db, folder, m_file, intoItself), JobResult::Failed);
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files), (QStringList{QStringLiteral("export.qrb"), QStringLiteral("music.qrb")}))
        << "no file of the runs left beside them";
}

TEST_F(CatalogueToolsTest, ImportAddsAFolderNamedAfterTheSource)
{
    const QString source = m_folder + QStringLiteral("/a.qrb");
    ASSERT_TRUE(TQORBDatabase::CreateDatabase(source));
    {
        // Closed at the end of this block, so that the source is free for the walk and the import.
        TQORBDatabase db;
        ASSERT_TRUE(db.Open(source));
        Add(db, 0, QStringLiteral("x.txt"), faArchive, 10);
        // The inner call makes the folder Y and gives the ID that y.txt is then placed under.
        Add(db, Add(db, 0, QStringLiteral("Y"), faDirectory), QStringLiteral("y.txt"));
        Add(db, 0, QStringLiteral("z.txt"));
    }
    const std::vector<WalkedEntry> sourceEntries = WalkFile(source);
    const ino_t sourceInode = Inode(source);
    const std::int32_t target = AddFolder(0, QStringLiteral("F"));

    RunControl progress;
    std::int32_t newFolder = 0;
    const DateTime start = NowDateTime();
    ASSERT_EQ(ImportCatalogue(m_db, target, source, progress, &newFolder), JobResult::Ok);
    // Counts the copied entries x.txt, Y, y.txt and z.txt; the new folder that receives them is
    // not among them.
    EXPECT_EQ(progress.Read().Counter, 4);
    EXPECT_EQ(Inode(source), sourceInode);
    const std::vector<WalkedEntry> sourceAfter = WalkFile(source);
    EXPECT_EQ(FieldsOf(sourceAfter), FieldsOf(sourceEntries)) << "the source is only read";

    FilePtr folder = TQORBFile::Acquire(newFolder);
    ASSERT_TRUE(m_db.ReadEntry(*folder));
    m_db.ReadNotes(*folder);
    EXPECT_EQ(folder->ParentID, target);
    EXPECT_EQ(folder->Name, QStringLiteral("a.qrb"));
    EXPECT_EQ(folder->Attributes, faDirectory);
    EXPECT_EQ(folder->FileSize, 0);
    EXPECT_EQ(folder->AttachType, atNone);
    EXPECT_TRUE(folder->Comment.isEmpty());
    // Dates count in days, so a second is 1/86400. The margin on both sides allows for rounding of
    // the stored dates.
    constexpr DateTime kSecond = 1.0 / 86400;
    for (const DateTime date : {folder->Created, folder->Modified, folder->Accessed}) {
        EXPECT_GE(date, start - kSecond);
        EXPECT_LE(date, NowDateTime() + kSecond);
    }
    // Empty after a whole import; the stopped import below has its mark in this field.
    EXPECT_TRUE(folder->Properties.isEmpty());
    std::vector<WalkedEntry> imported;
    Walk(m_db, newFolder, imported);
    EXPECT_EQ(FieldsOf(imported), FieldsOf(sourceEntries));

    // A stopped import leaves its folder marked, as a stopped scan leaves its volume.
    RunControl cancelled;
    cancelled.RequestStop();
    std::int32_t stopped = 0;
    // The folder's ID is handed out on a cancel too, which lets the caller find the marked folder.
    EXPECT_EQ(ImportCatalogue(m_db, target, source, cancelled, &stopped), JobResult::Cancelled);
    FilePtr marked = TQORBFile::Acquire(stopped);
    ASSERT_TRUE(m_db.ReadEntry(*marked));
    m_db.ReadNotes(*marked);
    EXPECT_EQ(marked->Properties, QStringLiteral("Scan=unfinished"));
}

TEST_F(CatalogueToolsTest, ImportThatCannotReadItsSourceAddsNothing)
{
    const QString source = m_folder + QStringLiteral("/locked.qrb");
    ASSERT_TRUE(TQORBDatabase::CreateDatabase(source));
    {
        TQORBDatabase db;
        ASSERT_TRUE(db.Open(source));
        Add(db, 0, QStringLiteral("x.txt"));
        db.SetPassword(QStringLiteral("right"));
    }
    const QString text = m_folder + QStringLiteral("/notes.qrb");
    TestSupport::WriteFile(text, QByteArray(2048, 't'));
    const std::int32_t target = AddFolder(0, QStringLiteral("F"));

    struct Case {
        QString source;
        JobResult result;
    };
    // In order: a protected source with the wrong password, a file that is no catalogue, a missing
    // file, and the target catalogue itself, which m_db holds open.
    const Case cases[] = {{source, JobResult::Failed},
                          {text, JobResult::Failed},
                          {m_folder + QStringLiteral("/none.qrb"), JobResult::Failed},
                          {m_file, JobResult::InUse}};
    for (const Case &c : cases) {
        RunControl progress;
        // Starts at a value that is neither 0 nor a real ID, to show that a failed import sets it
        // to 0.
        std::int32_t newFolder = -7;
        EXPECT_EQ(ImportCatalogue(m_db, target, c.source, progress, &newFolder, Answer(QStringLiteral("wrong"))),
                  c.result)
            << c.source.toStdString();
        EXPECT_EQ(newFolder, 0);
        // Not even an empty folder may be left behind in the target.
        EXPECT_FALSE(m_db.HasChildren(target));
    }
}

TEST_F(CatalogueToolsTest, TotalSizeCountsEveryEntryBelowTheFolder)
{
    const std::int32_t empty = AddFolder(0, QStringLiteral("Empty"));
    const std::int32_t two = AddFolder(0, QStringLiteral("Two"));
    Add(two, QStringLiteral("small"), faArchive, 1000);
    Add(two, QStringLiteral("large"), faArchive, 2000000);
    // An archive listed as a folder adds its own size and its members'.
    const std::int32_t nested = AddFolder(0, QStringLiteral("Nested"));
    const std::int32_t archive = Add(nested, QStringLiteral("a.zip"), faDirectory | faArchive, 300);
    Add(archive, QStringLiteral("member"), faArchive, 700);

    struct Case {
        std::int32_t folder;
        std::int64_t entries;
        std::int64_t size;
    };
    // A folder does not count itself. Two holds 1000 + 2000000 bytes in 2 entries, Nested 300 +
    // 700 in 2. Below the root, three folders, a.zip and three files make 7 entries with 2001000 +
    // 1000 bytes.
    const Case cases[] = {{empty, 0, 0}, {two, 2, 2001000}, {nested, 2, 1000}, {0, 7, 2002000}};
    for (const Case &c : cases) {
        RunControl progress;
        EXPECT_EQ(TotalSize(m_db, c.folder, progress), JobResult::Ok);
        EXPECT_EQ(progress.Read().Counter, c.entries) << c.folder;
        EXPECT_EQ(progress.Read().Total, c.size) << c.folder;
    }
    RunControl cancelled;
    cancelled.RequestStop();
    EXPECT_EQ(TotalSize(m_db, two, cancelled), JobResult::Cancelled);
    EXPECT_EQ(cancelled.Read().Counter, 0);
}

// --- the stored bookmark list ---

void AppendInt(QByteArray &stream, std::int32_t value)
{
    char bytes[4];
    // The stream is little-endian whatever the byte order of the machine.
    qToLittleEndian(value, bytes);
    stream.append(bytes, 4);
}

// A node of the older layout: single-byte string lengths.
void AppendOlderNode(QByteArray &stream, const QStringList &strings, std::int32_t children,
                     std::int32_t headerSize = 24)
{
    // The size counts what follows it: six integers of 4 bytes make 24. A larger size adds zero
    // bytes after them, 8 of them for 32, which a reader has to skip to find the strings.
    AppendInt(stream, headerSize);
    for (const std::int32_t value : {3, 4, -1, 0, children, static_cast<std::int32_t>(strings.size())})
        AppendInt(stream, value);
    stream.append(QByteArray(headerSize - 24, '\0'));
    for (const QString &text : strings) {
        // One byte holds the length, counted in UTF-8 bytes and not in characters, so a text given
        // here has to stay below 256 bytes.
        stream.append(static_cast<char>(text.toUtf8().size()));
        stream.append(text.toUtf8());
    }
}

TEST(BookmarkListTest, SavedListLoadsBackInTheCurrentLayout)
{
    BookmarkList list;
    // Covers backslashes, a letter outside ASCII and the largest signed 32-bit ID.
    list.Items = {{QStringLiteral("CD1\\Docs\\"), 12}, {QStringLiteral("M\u00FCsik"), 2147483647}};
    const QByteArray stream = list.Save();
    // The older layout has its count in this place, so -1 tells the two layouts apart.
    EXPECT_EQ(qFromLittleEndian<std::int32_t>(stream.constData()), -1) << "marker";
    EXPECT_EQ(qFromLittleEndian<std::int32_t>(stream.constData() + 4), 2) << "count";
    EXPECT_EQ(BookmarkList::Load(stream).Items, list.Items);
    EXPECT_TRUE(BookmarkList().Save().isEmpty()) << "an empty list stores no blob";
}

TEST(BookmarkListTest, OlderLayoutAndLongerHeadersAreRead)
{
    QByteArray stream;
    AppendInt(stream, 2); // no marker: the count
    AppendOlderNode(stream, {QStringLiteral("first"), QStringLiteral("7")}, 1, 32);
    AppendOlderNode(stream, {QStringLiteral("nested"), QStringLiteral("99")}, 0);
    AppendOlderNode(stream, {QStringLiteral("second"), QStringLiteral("not a number")}, 0);
    // The count of 2 covers top-level nodes only. The nested node has to be read, as the second
    // one lies behind it, but it is not listed; a text that is no number gives the ID 0.
    const std::vector<Bookmark> expected = {{QStringLiteral("first"), 7}, {QStringLiteral("second"), 0}};
    EXPECT_EQ(BookmarkList::Load(stream).Items, expected);
}

TEST(BookmarkListTest, DamagedStreamGivesAnEmptyList)
{
    BookmarkList list;
    list.Items = {{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}};
    const QByteArray whole = list.Save();
    // Tries each cut from nothing to one byte short of the whole. A list is taken entirely or not
    // at all, so even a complete first bookmark is dropped.
    for (qsizetype size = 0; size < whole.size(); ++size)
        EXPECT_TRUE(BookmarkList::Load(whole.left(size)).Items.empty()) << "cut at " << size;

    QByteArray shortHeader;
    AppendInt(shortHeader, 1);
    AppendOlderNode(shortHeader, {QStringLiteral("x"), QStringLiteral("1")}, 0);
    // Byte 4 is the low byte of the node's header size, right after the 4-byte count. A size of 20
    // is too small for the six integers of a header.
    shortHeader[4] = 20;
    EXPECT_TRUE(BookmarkList::Load(shortHeader).Items.empty());

    QByteArray endlessChildren;
    AppendInt(endlessChildren, 1);
    // Claims a thousand million children with no bytes behind them, so the reader has to give up
    // at the end of the data.
    AppendOlderNode(endlessChildren, {QStringLiteral("x"), QStringLiteral("1")}, 1000000000);
    EXPECT_TRUE(BookmarkList::Load(endlessChildren).Items.empty());
}

} // namespace

namespace {

// A folder's total as a pair, {-1, -1} when there is none.
std::pair<std::int64_t, std::int64_t> TotalOf(TQORBDatabase &db, std::int32_t id)
{
    // The value -1 is free to mean no total, since a folder with nothing in it has {0, 0}.
    const std::optional<FolderTotal> total = db.FolderTotalOf(id);
    return total ? std::pair{total->bytes, total->files} : std::pair<std::int64_t, std::int64_t>{-1, -1};
}

TEST_F(CatalogueToolsTest, FolderTotalsFollowDeletesMovesAndImports)
{
    // Disc: a.bin 100, Sub (b.bin 20, Deep (c.bin 3)), pack.zip 50 holding a folder
    // member with a file of its own, and a file whose size is not read yet (-1).
    const std::int32_t disc = Add(0, QStringLiteral("Disc"), faDirectory | faVolume);
    Add(disc, QStringLiteral("a.bin"), faArchive, 100);
    const std::int32_t sub = Add(disc, QStringLiteral("Sub"), faDirectory);
    const std::int32_t b = Add(sub, QStringLiteral("b.bin"), faArchive, 20);
    const std::int32_t deep = Add(sub, QStringLiteral("Deep"), faDirectory);
    Add(deep, QStringLiteral("c.bin"), faArchive, 3);
    const std::int32_t zip = Add(disc, QStringLiteral("pack.zip"), faArchive, 50);
    const std::int32_t member = Add(zip, QStringLiteral("inner"), faDirectory);
    Add(member, QStringLiteral("m.txt"), faArchive, 4000);
    Add(disc, QStringLiteral("reading.iso"), faArchive, -1);
    const std::int32_t empty = Add(0, QStringLiteral("Empty"), faDirectory);

    using Totals = std::vector<std::pair<std::int64_t, std::int64_t>>;
    // Asks anew on each call, in the order root, Disc, Sub, Deep, Empty, b.bin. At first the root
    // has 100 + 20 + 3 + 50 = 173 bytes in 5 files: the one of size -1 counts as a file but adds
    // no bytes.
    const auto totals = [&] {
        return Totals{TotalOf(m_db, 0), TotalOf(m_db, disc), TotalOf(m_db, sub), TotalOf(m_db, deep),
                      TotalOf(m_db, empty), TotalOf(m_db, b)};
    };
    // The archive's member folder has its own total, and nothing of it goes above
    // the archive, whose size holds it; a file has none.
    EXPECT_EQ(totals(), (Totals{{173, 5}, {173, 5}, {23, 2}, {3, 1}, {0, 0}, {-1, -1}}));
    EXPECT_EQ(TotalOf(m_db, member), (std::pair<std::int64_t, std::int64_t>{4000, 1}));

    // Takes 20 bytes and one file off Sub, Disc and the root. Deep lies beside the deleted file,
    // not above it, and keeps its total.
    m_db.DeleteEntry(b);
    EXPECT_EQ(totals(), (Totals{{153, 4}, {153, 4}, {3, 1}, {3, 1}, {0, 0}, {-1, -1}}));
    // The 3 bytes of Deep leave Sub and Disc and arrive in Empty. The root is above both places,
    // so its total stays at 153 bytes.
    m_db.MoveEntry(deep, empty);
    EXPECT_EQ(totals(), (Totals{{153, 4}, {150, 3}, {0, 0}, {3, 1}, {3, 1}, {-1, -1}}));

    const QString source = m_folder + QStringLiteral("/more.qrb");
    ASSERT_TRUE(TQORBDatabase::CreateDatabase(source));
    {
        TQORBDatabase db;
        ASSERT_TRUE(db.Open(source));
        Add(db, Add(db, 0, QStringLiteral("Y"), faDirectory), QStringLiteral("y.bin"), faArchive, 7000);
    }
    RunControl progress;
    std::int32_t imported = 0;
    ASSERT_EQ(ImportCatalogue(m_db, empty, source, progress, &imported), JobResult::Ok);
    EXPECT_EQ(TotalOf(m_db, imported), (std::pair<std::int64_t, std::int64_t>{7000, 1}));
    // The 3 bytes moved here before and the 7000 imported ones. The root grows by the same import,
    // from 153 to 7153.
    EXPECT_EQ(TotalOf(m_db, empty), (std::pair<std::int64_t, std::int64_t>{7003, 2}));
    EXPECT_EQ(TotalOf(m_db, 0), (std::pair<std::int64_t, std::int64_t>{7153, 5}));
}

} // namespace
