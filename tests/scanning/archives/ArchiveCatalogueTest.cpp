// Archive members written into a real catalogue: by the scan's chain, which hands
// them to the open catalogue, and through a store of the test's own.

#include "ArchiveListing.h"
#include "catalogue/EngineAttachment.h"
#include "catalogue/QORBContext.h"
#include "catalogue/QORBDatabase.h"
#include "catalogue/EngineStatement.h"
#include "scanning/chain/CatalogueEntryStore.h"
#include "scanning/chain/FileInfoChain.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace quorbis;

using namespace ArchiveTesting;

namespace {

FilePtr Child(TQORBDatabase &db, std::int32_t parentId, const QString &name)
{
    TQORBFileList children;
    db.ReadChildren(parentId, children);
    for (int i = 0; i < children.Count(); ++i)
        if (children.Items(i).Name == name)
            return children.Take(i);
    return nullptr;
}

TEST(ArchiveCatalogue, MembersBecomeEntriesBelowTheArchive)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("catalogue"));
    const QString catalogue = folder + QStringLiteral("/t.qrb");
    ASSERT_TRUE(TQORBDatabase::CreateDatabase(catalogue));
    TQORBDatabase db;
    ASSERT_TRUE(db.Open(catalogue));

    const std::uint32_t stamp = Dos(2010, 1, 2, 3, 4, 6);
    const QString archiveFile = folder + QStringLiteral("/pack.zip");
    TestSupport::WriteFile(archiveFile, ZipBytes({{"Docs/read me.txt", "12345", 0, 0x21, stamp},
                                                  {"docs/", {}, 0, 0x10, stamp},
                                                  {"DOCS/sub/x.bin", "xy", 0, 0x20, stamp}}));
    FilePtr archive = TQORBFile::Acquire(db.CreateEntry(0));
    ASSERT_GT(archive->ID, 0);
    TScanningParams params;
    params.Database = &db;
    RunFileInfoChain(archiveFile, *archive, params);
    db.Commit();

    EXPECT_EQ(params.FilesScanned(), 3);
    std::vector<std::int32_t> top;
    EXPECT_EQ(db.ReadChildIDs(archive->ID, top), 1);
    const FilePtr docs = Child(db, archive->ID, QStringLiteral("docs"));
    ASSERT_TRUE(docs);
    EXPECT_EQ(docs->Attributes, 0x10U);
    EXPECT_EQ(docs->Modified, DosDateTimeToDateTime(stamp));

    const FilePtr readMe = Child(db, docs->ID, QStringLiteral("read me.txt"));
    ASSERT_TRUE(readMe);
    EXPECT_EQ(readMe->Attributes, 0x21U);
    EXPECT_EQ(readMe->FileSize, 5);
    EXPECT_EQ(readMe->Created, 0.0);
    EXPECT_EQ(readMe->Modified, DosDateTimeToDateTime(stamp));

    const FilePtr sub = Child(db, docs->ID, QStringLiteral("sub"));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->Attributes, 0x90U);
    EXPECT_EQ(sub->Modified, 0.0);
    const FilePtr bin = Child(db, sub->ID, QStringLiteral("x.bin"));
    ASSERT_TRUE(bin);
    EXPECT_EQ(bin->FileSize, 2);
}

// A second attachment to a catalogue, read-only: each look sees the rows that a
// run killed at that moment would leave (every commit up to then, nothing more).
class CommittedRows {
public:
    explicit CommittedRows(const QString &catalogue)
    {
        EngineStatus status;
        EXPECT_TRUE(m_attachment.Attach(catalogue, status));
        m_context = std::make_unique<TQORBContext>(m_attachment.Handle(), true);
    }
    ~CommittedRows()
    {
        m_context.reset();
        m_attachment.Detach("committed rows");
    }
    CommittedRows(const CommittedRows &) = delete;
    CommittedRows &operator=(const CommittedRows &) = delete;

    // Rows without a name below another row (the archives' own rows, made by the
    // test below the root, are left nameless).
    int Nameless()
    {
        constexpr char kTag[] = "nameless";
        m_context->Commit(); // a new snapshot
        EngineStatement count;
        EXPECT_TRUE(count.Prepare(m_context->Database(), m_context->Transaction(),
                                  "SELECT COUNT(*) FROM TBL_ENTRIES WHERE ParentID > 0 AND Name IS NULL", kTag));
        EXPECT_TRUE(count.Execute(m_context->Transaction(), kTag));
        EXPECT_TRUE(count.Fetch(kTag));
        const int nameless = count.Long(0);
        count.CloseCursor();
        return nameless;
    }

private:
    EngineAttachment m_attachment;
    std::unique_ptr<TQORBContext> m_context;
};

// The catalogue's store, looked at through the observer after every new member.
class ObservedStore final : public ArchiveEntryStore {
public:
    ObservedStore(TQORBDatabase &database, CommittedRows &observer) : m_store(database), m_observer(observer) {}
    std::int32_t InsertEntry(TQORBFile &file) override
    {
        const std::int32_t id = m_store.InsertEntry(file);
        m_mostNameless = std::max(m_mostNameless, m_observer.Nameless());
        return id;
    }
    bool ReadEntry(TQORBFile &file) override { return m_store.ReadEntry(file); }
    void WriteEntry(const TQORBFile &file) override { m_store.WriteEntry(file); }
    int MostNameless() const { return m_mostNameless; }

private:
    CatalogueEntryStore m_store;
    CommittedRows &m_observer;
    int m_mostNameless = 0;
};

// The catalogue commits every 1000 entry operations, wherever they fall: a member
// row is made and named in one transaction all the same, at every offset of those
// commits, so that no kill leaves it nameless.
TEST(ArchiveCatalogue, NoMemberRowIsEverCommittedWithoutItsName)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("nameless"));
    const QString catalogue = folder + QStringLiteral("/t.qrb");
    ASSERT_TRUE(TQORBDatabase::CreateDatabase(catalogue));
    std::vector<ZipMember> members;
    for (int i = 0; i < 700; ++i)
        members.push_back({QStringLiteral("d%1/m%2.txt").arg(i % 7).arg(i).toLatin1(), "data"});
    const QString archiveFile = folder + QStringLiteral("/many.zip");
    TestSupport::WriteFile(archiveFile, ZipBytes(members));

    TQORBDatabase db;
    ASSERT_TRUE(db.Open(catalogue));
    CommittedRows observer(catalogue);
    for (int offset = 0; offset < 3; ++offset) {
        SCOPED_TRACE(offset);
        for (int i = 0; i < offset; ++i)
            db.Tick();
        FilePtr archive = TQORBFile::Acquire(db.CreateEntry(0));
        ASSERT_GT(archive->ID, 0);
        ObservedStore store(db, observer);
        TScanningParams params;
        params.ArchiveStore = &store;
        ReadArchiveInfo(archiveFile, *archive, params);
        EXPECT_EQ(params.FilesScanned(), 700);
        EXPECT_EQ(store.MostNameless(), 0);
    }
}

} // namespace
