// Archive members written into a real catalogue by the extractor.

#include "ArchiveListing.h"
#include "catalogue/QORBDatabase.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace quorbis;

using namespace ArchiveTesting;

namespace {

QORBFilePtr Child(TQORBDatabase &db, std::int32_t parentId, const QString &name)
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
    QORBFilePtr archive = TQORBFile::Acquire(db.CreateEntry(0));
    ASSERT_GT(archive->ID, 0);
    TScanningParams params;
    params.Database = &db;
    ReadArchiveInfo(archiveFile, *archive, params);
    db.Commit();

    EXPECT_EQ(params.FilesScanned, 3);
    std::vector<std::int32_t> top;
    EXPECT_EQ(db.ReadChildIDs(archive->ID, top), 1);
    const QORBFilePtr docs = Child(db, archive->ID, QStringLiteral("docs"));
    ASSERT_TRUE(docs);
    EXPECT_EQ(docs->Attributes, 0x10U);
    EXPECT_EQ(docs->Modified, DosDateTimeToDateTime(stamp));

    const QORBFilePtr readMe = Child(db, docs->ID, QStringLiteral("read me.txt"));
    ASSERT_TRUE(readMe);
    EXPECT_EQ(readMe->Attributes, 0x21U);
    EXPECT_EQ(readMe->FileSize, 5);
    EXPECT_EQ(readMe->Created, 0.0);
    EXPECT_EQ(readMe->Modified, DosDateTimeToDateTime(stamp));

    const QORBFilePtr sub = Child(db, docs->ID, QStringLiteral("sub"));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->Attributes, 0x90U);
    EXPECT_EQ(sub->Modified, 0.0);
    const QORBFilePtr bin = Child(db, sub->ID, QStringLiteral("x.bin"));
    ASSERT_TRUE(bin);
    EXPECT_EQ(bin->FileSize, 2);
}

} // namespace
