// Entry access against the real embedded engine.

#include "CatalogueFixture.h"
#include "catalogue/QORBContext.h"

#include <QDateTime>

using namespace quorbis;

namespace {

// Checks reading, writing, moving and deleting of entries, path walks and the commit by operation
// count. Tests change rows through m_db, then read them back into a record acquired by ID or count
// them with CountRows, which runs SQL in m_db's own transaction and so sees uncommitted work.
// CountRows returns -1 when a statement fails, a value no test expects from it. Each test has a
// fresh catalogue, so the first ID is 1 and several checks name it outright.
std::int32_t CountRows(TQORBDatabase &db, const char *sql)
{
    TQORBContext *context = db.Context();
    EngineStatement statement;
    if (!statement.Prepare(context->Database(), context->Transaction(), sql,
                           "{00000000-0000-0000-0000-000000000000}")
        || !statement.Execute(context->Transaction(), "{00000000-0000-0000-0000-000000000000}")
        || !statement.Fetch("{00000000-0000-0000-0000-000000000000}"))
        return -1;
    const std::int32_t count = statement.Long(0);
    statement.CloseCursor();
    return count;
}

DateTime At(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    DateTime value = 0;
    // ASSERT_TRUE needs a void function, so a date that cannot be encoded is recorded as a failure
    // and the test goes on.
    EXPECT_TRUE(TryEncodeDateTime(y, mo, d, h, mi, s, ms, value));
    return value;
}

} // namespace

TEST_F(CatalogueTest, NewCatalogueHoldsOnlyTheRootRow)
{
    EXPECT_EQ(CountRows(m_db, "SELECT COUNT(*) FROM TBL_ENTRIES WHERE ID=0 AND ParentID=0"), 1);
    EXPECT_EQ(CountRows(m_db, "SELECT COUNT(*) FROM TBL_ENTRIES"), 1);
    TQORBFileList list;
    // The root row has itself as parent, so a plain search for ParentID 0 would list it; the empty
    // result shows it is left out.
    EXPECT_EQ(m_db.ReadChildren(0, list), 0);
    EXPECT_FALSE(m_db.HasChildren(0));
    FilePtr root = TQORBFile::Acquire(0);
    // ReadEntry answers false for ID 0 although the count above found that row.
    EXPECT_FALSE(m_db.ReadEntry(*root));
    EXPECT_EQ(root->Attributes, faNormal) << "a missing row leaves the record untouched";
    EXPECT_EQ(NewReports(), 0);
}

TEST_F(CatalogueTest, IdsComeFromTheGeneratorAndAreNotReused)
{
    EXPECT_EQ(m_db.CreateEntry(0), 1);
    m_db.DeleteEntry(1);
    // Taking the highest ID plus one would give 1 again after the deletion; 2 shows the generator
    // has moved on.
    EXPECT_EQ(m_db.CreateEntry(0), 2);
    m_db.DeleteEntry(0); // the root stays
    EXPECT_EQ(CountRows(m_db, "SELECT COUNT(*) FROM TBL_ENTRIES WHERE ID=0"), 1);
}

TEST_F(CatalogueTest, FreshEntryReadsAsZerosAndEmptyTexts)
{
    const std::int32_t id = m_db.CreateEntry(0);
    TQORBFileList list;
    ASSERT_EQ(m_db.ReadChildren(0, list), 1);
    const TQORBFile &file = list.Items(0);
    EXPECT_EQ(file.ID, id);
    EXPECT_EQ(file.ParentID, 0);
    EXPECT_EQ(file.Attributes, 0u);
    EXPECT_EQ(file.Created, 0);
    EXPECT_EQ(file.FileSize, 0);
    EXPECT_EQ(file.Name, QString());
    EXPECT_EQ(file.AttachType, atNone);
    FilePtr notes = TQORBFile::Acquire(id);
    // A text set beforehand shows that ReadNotes overwrites it when the column is NULL, instead of
    // skipping it.
    notes->Comment = QStringLiteral("stale");
    EXPECT_TRUE(m_db.ReadNotes(*notes));
    EXPECT_EQ(notes->Comment, QString()) << "NULL notes read as ''";
    EXPECT_EQ(notes->Properties, QString());
}

TEST_F(CatalogueTest, DeleteTakesTheWholeBranch)
{
    const std::int32_t top = AddEntry(0, QStringLiteral("top"), faDirectory);
    const std::int32_t mid = AddEntry(top, QStringLiteral("mid"), faDirectory);
    AddEntry(mid, QStringLiteral("leaf"));
    const std::int32_t other = AddEntry(0, QStringLiteral("other"));
    EXPECT_TRUE(m_db.HasChildren(top));
    EXPECT_FALSE(m_db.HasChildren(other));
    m_db.DeleteEntry(top);
    // Five rows existed: the root, top, mid, leaf and other. Three go with top, which leaves two.
    EXPECT_EQ(CountRows(m_db, "SELECT COUNT(*) FROM TBL_ENTRIES"), 2);
    std::vector<std::int32_t> ids;
    EXPECT_EQ(m_db.ReadChildIDs(0, ids), 1);
    EXPECT_EQ(ids, std::vector<std::int32_t>{other});
}

TEST_F(CatalogueTest, CreateUnderMissingParentIsReportedAndFails)
{
    // The foreign key rejects the insert, but the generator has already given out ID 1 and does
    // not take it back, so the next successful creation below returns 2.
    EXPECT_EQ(m_db.CreateEntry(12345), -1);
    const QByteArray log = NewLog();
    EXPECT_GE(ReportCount(log), 1);
    EXPECT_TRUE(log.contains("Fatal database error -530 - \"")) << log.toStdString();
    EXPECT_TRUE(log.contains("FK_ENTRIES_PARENTID")) << log.toStdString();
    // The catalogue goes on working after the report.
    EXPECT_EQ(m_db.CreateEntry(0), 2);
}

TEST_F(CatalogueTest, EntryColumnsRoundTrip)
{
    struct Case {
        const char *what;
        DateTime written;
        DateTime expected;
    };
    // Milliseconds are cut, not rounded: 10:20:30.999 reads back as 10:20:30, not 10:20:31.
    const Case cases[] = {
        {"zero (1899-12-30 00:00)", 0, 0},
        {"whole seconds", At(2024, 5, 1, 10, 20, 30), At(2024, 5, 1, 10, 20, 30)},
        {"milliseconds dropped", At(2024, 5, 1, 10, 20, 30, 999), At(2024, 5, 1, 10, 20, 30)},
        {"before 1899", At(1601, 1, 1, 0, 0, 1), At(1601, 1, 1, 0, 0, 1)},
    };
    for (const Case &c : cases) {
        FilePtr file = TQORBFile::Acquire(m_db.CreateEntry(0));
        file->Attributes = faVolume | faDirectory;
        file->Created = c.written;
        file->Modified = c.written;
        file->Accessed = c.written;
        // Above 4,294,967,296, so a size passed through 32 bits would come back as 705,032,704.
        file->FileSize = 5'000'000'000LL;
        file->Name = QStringLiteral("disc");
        m_db.WriteEntry(*file);
        FilePtr back = TQORBFile::Acquire(file->ID);
        ASSERT_TRUE(m_db.ReadEntry(*back)) << c.what;
        EXPECT_DOUBLE_EQ(back->Created, c.expected) << c.what;
        EXPECT_DOUBLE_EQ(back->Modified, c.expected) << c.what;
        EXPECT_DOUBLE_EQ(back->Accessed, c.expected) << c.what;
        EXPECT_EQ(back->Attributes, faVolume | faDirectory);
        EXPECT_EQ(back->FileSize, 5'000'000'000LL);
        EXPECT_EQ(back->Name, QStringLiteral("disc"));
        EXPECT_EQ(back->ParentID, 0);
    }
    EXPECT_EQ(NewReports(), 0);
}

TEST_F(CatalogueTest, NameIsCutTo260BytesOnACharacterBoundary)
{
    struct Case {
        QString name;
        QString expected;
    };
    const QString ascii(300, QLatin1Char('x'));
    const QString umlauts(200, QChar(0x00E4));   // 2 bytes each
    const QString euros(100, QChar(0x20AC));     // 3 bytes each: 258 fit, 261 do not
    // The limit counts UTF-8 bytes: 260 / 2 gives 130 umlauts, and 86 euro signs take 258 bytes.
    // Cutting at exactly 260 would leave two stray bytes of the 87th. The last name takes 12 bytes
    // and stays whole.
    const Case cases[] = {
        {ascii, ascii.left(260)},
        {umlauts, umlauts.left(130)},
        {euros, euros.left(86)},
        {QStringLiteral("K\u00f6ln \u65e5\u672c"), QStringLiteral("K\u00f6ln \u65e5\u672c")},
    };
    for (const Case &c : cases) {
        FilePtr file = TQORBFile::Acquire(m_db.CreateEntry(0));
        file->Name = c.name;
        m_db.WriteEntry(*file);
        FilePtr back = TQORBFile::Acquire(file->ID);
        ASSERT_TRUE(m_db.ReadEntry(*back));
        EXPECT_EQ(back->Name, c.expected);
    }
    EXPECT_EQ(NewReports(), 0);
}

TEST_F(CatalogueTest, NotesAndAttachmentRoundTrip)
{
    FilePtr file = TQORBFile::Acquire(m_db.CreateEntry(0));
    file->Comment = QStringLiteral("Gr\u00fc\u00dfe\r\nzweite Zeile");
    file->AddProperty(QStringLiteral("Title"), QStringLiteral("A"));
    file->AddProperty(QStringLiteral("Artist"), QStringLiteral("B"));
    file->SetAttachSize(200'000);
    // 200,000 bytes need four blob segments, as one holds at most 65,535. Byte j of block k is 7j
    // - 6k modulo 256, so the blocks differ (they start with 0, 250, 244 and 238) and a swapped or
    // repeated one would show.
    for (int i = 0; i < file->AttachSize(); ++i)
        file->AttachData[i] = static_cast<char>(i * 7 + i / 65535);
    file->AttachType = atImage;
    m_db.WriteNotes(*file);
    m_db.WriteAttach(*file);

    FilePtr back = TQORBFile::Acquire(file->ID);
    ASSERT_TRUE(m_db.ReadNotes(*back));
    EXPECT_EQ(back->Comment, file->Comment);
    EXPECT_EQ(back->Properties, QStringLiteral("Title=A\r\nArtist=B"));
    ASSERT_TRUE(m_db.ReadAttach(*back));
    EXPECT_EQ(back->AttachType, atImage);
    EXPECT_EQ(back->AttachData, file->AttachData);

    // No bytes with a kind: NULL blob, the kind stays.
    file->SetAttachSize(0);
    m_db.WriteAttach(*file);
    // back still holds the 200,000 bytes of the earlier read, so a size of 0 shows that ReadAttach
    // empties it.
    ASSERT_TRUE(m_db.ReadAttach(*back));
    EXPECT_EQ(back->AttachSize(), 0);
    EXPECT_EQ(back->AttachType, atImage);
    EXPECT_EQ(CountRows(m_db, "SELECT COUNT(*) FROM TBL_ENTRIES WHERE Attach IS NULL AND ID=1"), 1);

    // Empty texts are stored as NULL.
    file->Comment.clear();
    file->Properties.clear();
    m_db.WriteNotes(*file);
    EXPECT_EQ(CountRows(m_db, "SELECT COUNT(*) FROM TBL_ENTRIES WHERE Comment IS NULL AND "
                              "Properties IS NULL AND ID=1"),
              1);
    EXPECT_EQ(NewReports(), 0);
}

TEST_F(CatalogueTest, MissingRowsAreNoFailure)
{
    FilePtr file = TQORBFile::Acquire(77);
    file->Name = QStringLiteral("kept");
    EXPECT_FALSE(m_db.ReadEntry(*file));
    EXPECT_FALSE(m_db.ReadNotes(*file));
    EXPECT_FALSE(m_db.ReadAttach(*file));
    EXPECT_EQ(file->Name, QStringLiteral("kept"));
    // An update, move or delete that matches no row is not an error and writes no report.
    m_db.WriteEntry(*file);
    m_db.MoveEntry(77, 0);
    m_db.DeleteEntry(77);
    EXPECT_EQ(m_db.GetEntryPath(77), QStringLiteral("\\"));
    EXPECT_EQ(NewReports(), 0);
}

TEST_F(CatalogueTest, PathsWalkUpToTheTopLevel)
{
    const std::int32_t cd = AddEntry(0, QStringLiteral("CD1"), faVolume | faDirectory,
                                     QStringLiteral("Label=X\r\npath=/media/cd/"));
    const std::int32_t docs = AddEntry(cd, QStringLiteral("Docs"), faDirectory);
    const std::int32_t file = AddEntry(docs, QStringLiteral("b.txt"));
    const std::int32_t virt = AddEntry(0, QStringLiteral("Virtual"), faDirectory);
    const std::int32_t inVirt = AddEntry(virt, QStringLiteral("c.txt"));

    EXPECT_EQ(m_db.GetEntryPath(file), QStringLiteral("CD1\\Docs\\b.txt\\"));
    EXPECT_EQ(m_db.GetEntryPath(file, 1), QStringLiteral("CD1\\Docs\\"));
    EXPECT_EQ(m_db.GetOriginalPath(file), QStringLiteral("/media/cd/Docs/b.txt/"));
    EXPECT_EQ(m_db.GetOriginalPath(file, 1), QStringLiteral("/media/cd/Docs/"));
    EXPECT_EQ(m_db.GetOriginalPath(inVirt), QString());
    EXPECT_EQ(m_db.FindVolumeRoot(file), cd);
    // The search looks above the entry, so a volume is not its own volume root.
    EXPECT_EQ(m_db.FindVolumeRoot(cd), -1);
    EXPECT_EQ(m_db.FindVolumeRoot(inVirt), -1);

    TQORBFileList chain;
    // The chain runs upward from the entry and stops before the root: file, docs, cd.
    ASSERT_EQ(m_db.ReadChain(file, chain), 3);
    EXPECT_EQ(chain.Items(0).ID, file);
    EXPECT_EQ(chain.Items(2).ID, cd);

    // A move changes only the parent.
    m_db.MoveEntry(file, virt);
    EXPECT_EQ(m_db.GetEntryPath(file), QStringLiteral("Virtual\\b.txt\\"));
    EXPECT_EQ(m_db.GetOriginalPath(file), QString());
}

TEST_F(CatalogueTest, ChainOfAnEntryMovedIntoItsOwnBranchEnds)
{
    const std::int32_t a = AddEntry(0, QStringLiteral("a"), faDirectory);
    const std::int32_t b = AddEntry(a, QStringLiteral("b"), faDirectory);
    m_db.MoveEntry(a, b); // what callers must refuse; the walk must still end
    TQORBFileList chain;
    // Now a and b are each other's parent. The chain from b takes b and a, then would meet b
    // again.
    EXPECT_EQ(m_db.ReadChain(b, chain), 2);
}

TEST_F(CatalogueTest, TickCommitsBeforeTheThousandthOperation)
{
    // Puts the count of operations at its start, so the 999 calls below are the first of a
    // transaction.
    m_db.Commit();
    const std::int64_t first = m_db.TransactionNumber();
    ASSERT_NE(first, 0);
    // Reads count as operations just as creations do.
    for (int i = 0; i < 999; ++i)
        m_db.HasChildren(0);
    EXPECT_EQ(m_db.TransactionNumber(), first) << "999 operations stay in one transaction";
    m_db.HasChildren(0);
    EXPECT_GT(m_db.TransactionNumber(), first) << "the next one commits first";
    const std::int64_t second = m_db.TransactionNumber();
    // The 1000th operation opened this transaction and 999 more fit, so the next commit comes with
    // the 2000th.
    for (int i = 0; i < 999; ++i)
        m_db.CreateEntry(0);
    EXPECT_EQ(m_db.TransactionNumber(), second);
}

TEST_F(CatalogueTest, OperationsOnAClosedCatalogueAreChecked)
{
    m_db.Close();
    m_db.Close(); // nothing to do
    EXPECT_FALSE(m_db.IsOpen());
    EXPECT_EQ(m_db.FileName(), QString());
    EXPECT_EQ(m_db.CreateEntry(0), -1);
    const QByteArray log = NewLog();
    // One report covers the whole test: the repeated Close, IsOpen and FileName are allowed on a
    // closed catalogue, CreateEntry is not.
    EXPECT_EQ(ReportCount(log), 1);
    EXPECT_TRUE(log.contains("Internal consistency error"));
}
