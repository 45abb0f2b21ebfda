// The search index against the walk of the catalogue: a generated catalogue and a
// table of criteria give the same hits in the same order both ways; the index follows
// every change of the catalogue and is never trusted when damaged.

#include "SearchTestCatalogue.h"

#include "search/IndexedSearch.h"
#include "search/LibrarySearch.h"
#include "search/SearchCriteria.h"
#include "search/SearchIndexFile.h"
#include "search/SearchWalker.h"
#include "support/ImmutableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cstddef>
#include <cstring>
#include <sys/stat.h>

using namespace quorbis;

namespace {

using Answer = IndexedSearchResult::Answer;

// Hits as "ID|note", in the order they came.
QStringList HitLines(const TQORBFileList &hits)
{
    // The lines are not sorted, because the order of the hits is part of what two searches have to
    // agree on.
    QStringList lines;
    for (const auto &hit : hits)
        lines << QString::number(hit->ID) + QLatin1Char('|') + hit->SearchNote;
    return lines;
}

// Gives the reference answer: it walks the catalogue without touching an index, so its result
// stays right whatever state the index file is in.
QStringList WalkSearch(TQORBDatabase &db, const SearchCriteria &criteria, std::int32_t folder)
{
    TQORBFileList hits;
    TSearchingParams params;
    FillSearchingParams(criteria, db, folder, params);
    params.Receiver = CollectInto(hits);
    RunControl control;
    RunSearch(db, params, control);
    return HitLines(hits);
}

// Runs the same parameters through the index and passes back in result how they were answered and
// why. With rebuild false an index that cannot be used is not built anew and the catalogue is
// walked instead.
QStringList IndexSearch(TQORBDatabase &db, const SearchCriteria &criteria, std::int32_t folder,
                        const QString &indexFolder, IndexedSearchResult &result, bool rebuild = true)
{
    TQORBFileList hits;
    TSearchingParams params;
    FillSearchingParams(criteria, db, folder, params);
    params.Receiver = CollectInto(hits);
    RunControl control;
    result = RunIndexedSearch(db, params, control, {indexFolder, rebuild});
    return HitLines(hits);
}

// Pieces of names and texts that the comparisons of case and words trip over.
const char *const kNameParts[] = {
    "Readme", "README", "readme", "Äpfel", "äpfel", "straße", "STRASSE", "İstanbul", "ıi", "\u212Aelvin",
    "kelvin", "\u017Fun", "sun", "Ωmega", "ωmega", "фото", "ФОТО", "日本語", "emoji\U0001F600", "a.b.c",
    ".hidden", "trailing.", "  spaced  ", "x", "data", "Data", "file", "v1.2", "tar.gz", "ǅ",
};
const char *const kExtensions[] = {"", ".txt", ".TXT", ".jpg", ".Jpg", ".mp3", ".tar.gz", ".ß", ".\u212A"};
// The letters cat also stand inside catalogue and concat, which separates whole words from mere
// substrings. The words x and ab are shorter than three characters, so a table of trigrams has no
// entry for such a search text.
const char *const kWords[] = {
    "cat", "Cat", "CAT", "catalogue", "concat", "dog", "Straße", "strasse", "İ", "ǆ", "фото", "Фото",
    "needle", "haystack", "日本", "x", "ab", "the cat sat", "tab\tstop", "line\r\nbreak", "w0rd",
};

QString RandomName(QRandomGenerator &random)
{
    QString name;
    const int parts = 1 + static_cast<int>(random.bounded(3));
    for (int i = 0; i < parts; ++i)
        name += QString::fromUtf8(kNameParts[random.bounded(static_cast<int>(std::size(kNameParts)))]);
    // One name in twenty, on average, gets 100 to 199 of these letters. Each takes two bytes in
    // UTF-8, which makes 200 to 398 bytes, so some names stay below the cut, and in others it
    // falls among these letters or takes off the extension.
    if (random.bounded(20) == 0)
        name += QString(100 + static_cast<int>(random.bounded(100)), QChar(u'é')); // long: cut at 260 bytes
    name += QString::fromUtf8(kExtensions[random.bounded(static_cast<int>(std::size(kExtensions)))]);
    return name;
}

QString RandomText(QRandomGenerator &random)
{
    QStringList words;
    const int count = static_cast<int>(random.bounded(12));
    for (int i = 0; i < count; ++i)
        words << QString::fromUtf8(kWords[random.bounded(static_cast<int>(std::size(kWords)))]);
    return words.join(random.bounded(2) == 0 ? QStringLiteral(" ") : QStringLiteral(", "));
}

// One random catalogue and one index folder serve all tests of this class. The tests only search
// the catalogue, so an index once built stays fresh, and any rebuilding they see comes from a
// missing or damaged index file.
class SearchIndexTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        m_cat = std::make_unique<SearchTestCatalogue>();
        // The fixed seed gives the same catalogue on every run of one build, so a failure can be
        // repeated.
        QRandomGenerator random(20241218);
        std::vector<std::int32_t> folders{0};
        for (int i = 0; i < 700; ++i) {
            const std::int32_t parent = folders[random.bounded(static_cast<int>(folders.size()))];
            const bool folder = random.bounded(5) == 0;
            static const char kinds[] = {atNone, atNone, atText, atImage, atSound};
            const char kind = folder ? atNone : kinds[random.bounded(5)];
            // Sizes run up to 4,999,000 bytes, about 4,881 KB, so the KB bounds used by the tests
            // fall inside the range. Days stop at 28 to be valid in every month. The binary
            // preview is given its length of 7, since without it the zero byte would end the data
            // after cat.
            TestEntry entry{folder ? std::uint32_t{faDirectory} : std::uint32_t{faNormal},
                            folder ? 0 : static_cast<std::int64_t>(random.bounded(5000)) * 1000,
                            TestDate(2020 + static_cast<int>(random.bounded(5)), 1 + static_cast<int>(random.bounded(12)),
                                     1 + static_cast<int>(random.bounded(28)), static_cast<int>(random.bounded(24))),
                            random.bounded(3) == 0 ? RandomText(random) : QString(),
                            random.bounded(3) == 0 ? QStringLiteral("Title=") + RandomText(random) : QString(),
                            kind,
                            kind == atText ? RandomText(random).toUtf8() : kind == atNone ? QByteArray() : QByteArray("cat\0bin", 7)};
            const std::int32_t id = m_cat->Add(parent, RandomName(random), entry);
            if (folder)
                folders.push_back(id);
        }
        // Storage order and ID order part: a row moved to an earlier folder, a gap.
        m_cat->Database().MoveEntry(folders.back(), folders[1]);
        m_cat->Database().DeleteEntry(5);
        m_cat->Database().Commit();
        m_folders = folders;
        m_indexFolder = TestSupport::NewFolder(QStringLiteral("index"));
    }
    static void TearDownTestSuite() { m_cat.reset(); }

    static inline std::unique_ptr<SearchTestCatalogue> m_cat;
    // The root comes first, then the folders in the order of their creation, so the last one is
    // the folder that was moved.
    static inline std::vector<std::int32_t> m_folders;
    static inline QString m_indexFolder;
};

TEST_F(SearchIndexTest, IndexGivesTheWalksHitsInTheWalksOrder)
{
    struct Case {
        const char *what;
        std::function<void(SearchCriteria &)> set;
    };
    // Each row changes only what it names in otherwise default criteria. Several rows aim at
    // places where an index could part from the walk: letters that fold to others, as the Kelvin
    // sign to k; search texts shorter than a trigram; a line break against a blank; a word present
    // only in binary previews; and limits, which show whether both take the same first hits.
    const Case cases[] = {
        {"every name", [](SearchCriteria &) {}},
        {"*.txt", [](SearchCriteria &c) { c.Include = QStringLiteral("*.txt"); }},
        {"prefix, case", [](SearchCriteria &c) { c.Include = QStringLiteral("readme"); }},
        {"?s and *s", [](SearchCriteria &c) { c.Include = QStringLiteral("?ata* *.?p? *e.t*"); }},
        {"kelvin sign folds to k", [](SearchCriteria &c) { c.Include = QStringLiteral("*k*"); }},
        {"non-ASCII masks", [](SearchCriteria &c) { c.Include = QStringLiteral("*STRASSE* *straße* äPFEL* *.ß"); }},
        {"mask with blanks", [](SearchCriteria &c) { c.Include = QStringLiteral("\"  spaced  *\""); }},
        {"exclude", [](SearchCriteria &c) { c.Exclude = QStringLiteral("*.jpg *.mp3 data*"); }},
        {"double star", [](SearchCriteria &c) { c.Include = QStringLiteral("readme**"); }},
        {"size", [](SearchCriteria &c) { c.FileSize = 1; c.SizeFrom = 1000; c.SizeUpto = 2500; }},
        {"size from only", [](SearchCriteria &c) { c.FileSize = 1; c.SizeFrom = 4000; }},
        {"modified", [](SearchCriteria &c) { c.FileDate = 2; c.DateFrom = TestDate(2022, 3, 1, 12); c.DateUpto = TestDate(2023, 1, 1); }},
        {"created upto", [](SearchCriteria &c) { c.FileDate = 1; c.DateUpto = TestDate(2021, 6, 1); }},
        {"accessed from", [](SearchCriteria &c) { c.FileDate = 3; c.DateFrom = TestDate(2024, 1, 1); }},
        {"no attachment", [](SearchCriteria &c) { c.Attach = saNone; }},
        {"sound", [](SearchCriteria &c) { c.Attach = saSound; }},
        {"image", [](SearchCriteria &c) { c.Attach = saImage; }},
        {"cached text", [](SearchCriteria &c) { c.Attach = saText; }},
        {"text cat", [](SearchCriteria &c) { c.Content = QStringLiteral("cat"); }},
        {"text CAT case", [](SearchCriteria &c) { c.Content = QStringLiteral("CAT"); c.MatchCase = true; }},
        {"text whole word", [](SearchCriteria &c) { c.Content = QStringLiteral("cat"); c.WholeWord = true; }},
        {"text with blank", [](SearchCriteria &c) { c.Content = QStringLiteral("the cat"); }},
        {"text short", [](SearchCriteria &c) { c.Content = QStringLiteral("ab"); }},
        {"text one letter", [](SearchCriteria &c) { c.Content = QStringLiteral("x"); }},
        {"text folded ß", [](SearchCriteria &c) { c.Content = QStringLiteral("STRAßE"); }},
        {"text Cyrillic", [](SearchCriteria &c) { c.Content = QStringLiteral("фОтО"); }},
        {"text across a line break", [](SearchCriteria &c) { c.Content = QStringLiteral("line break"); }},
        {"text nowhere", [](SearchCriteria &c) { c.Content = QStringLiteral("zebra"); }},
        {"text in a binary preview only", [](SearchCriteria &c) { c.Content = QStringLiteral("bin"); }},
        {"text and mask", [](SearchCriteria &c) { c.Content = QStringLiteral("needle"); c.Include = QStringLiteral("*.txt"); }},
        {"title property", [](SearchCriteria &c) { c.Content = QStringLiteral("title="); }},
        {"limit", [](SearchCriteria &c) { c.Limit = 7; }},
        {"limit with text", [](SearchCriteria &c) { c.Content = QStringLiteral("cat"); c.Limit = 3; }},
        {"no subfolders", [](SearchCriteria &c) { c.ScanSubfolders = false; }},
        {"no subfolders, text", [](SearchCriteria &c) { c.ScanSubfolders = false; c.Content = QStringLiteral("cat"); }},
    };
    // The starts are the root, two early folders, the folder that was moved and an ID far above
    // the 700 made here, for which walk and index have to agree as well.
    const std::int32_t startFolders[] = {0, m_folders[1], m_folders[2], m_folders.back(), 999999};
    IndexedSearchResult result;
    int nonEmpty = 0;
    for (const Case &c : cases) {
        for (const std::int32_t folder : startFolders) {
            SearchCriteria criteria;
            c.set(criteria);
            const QStringList walked = WalkSearch(m_cat->Database(), criteria, folder);
            const QStringList indexed = IndexSearch(m_cat->Database(), criteria, folder, m_indexFolder, result);
            EXPECT_EQ(indexed, walked) << c.what << " from " << folder;
            // A fallback to the walk would compare the walk with itself and pass without testing
            // the index.
            EXPECT_NE(result.How, Answer::Walk) << c.what << ": " << result.Reason.toStdString();
            nonEmpty += walked.isEmpty() ? 0 : 1;
        }
    }
    // The table means something: most cases find entries.
    EXPECT_GT(nonEmpty, static_cast<int>(std::size(cases)) * 2);
}

// Writes one kind of damage after another into the index file and searches twice each time, with
// and without permission to rebuild. Both answers have to equal the walk's, and the result has to
// say what was done.
TEST_F(SearchIndexTest, DamagedOrCutIndexIsRebuiltAndNeverTrusted)
{
    SearchCriteria names;
    names.Include = QStringLiteral("*.txt");
    SearchCriteria texts;
    texts.Content = QStringLiteral("cat");
    SearchCriteria sizes;
    sizes.FileSize = 1;
    sizes.SizeFrom = 2000;
    IndexedSearchResult result;
    const std::int32_t folderId = m_folders[1];
    const QStringList expectedNames = WalkSearch(m_cat->Database(), names, 0);
    const QStringList expectedTexts = WalkSearch(m_cat->Database(), texts, 0);
    const QStringList expectedSizes = WalkSearch(m_cat->Database(), sizes, 0);
    const QStringList expectedInFolder = WalkSearch(m_cat->Database(), names, folderId);
    // A start folder without hits would give the right answer even through a broken ID table.
    ASSERT_FALSE(expectedInFolder.isEmpty());
    ASSERT_EQ(IndexSearch(m_cat->Database(), texts, 0, m_indexFolder, result), expectedTexts);
    const QString file = SearchIndexPath(m_indexFolder, QFileInfo(m_cat->FileName()).canonicalFilePath());
    ASSERT_TRUE(QFile::exists(file));
    // Folder and file private to the user.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(m_indexFolder).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    // The catalogue does not change during the test, so these bytes stay a fresh index and a
    // refusal can only come from the damage.
    const QByteArray good = TestSupport::ReadFile(file);
    SearchIndexFormat::Header header{};
    std::memcpy(&header, good.constData(), sizeof(header));
    // One byte changed in the middle of a section.
    const auto flipped = [&](SearchIndexFormat::Section section) {
        QByteArray bytes = good;
        // A section of 400 bytes at offset 1000 gives byte 1200. The XOR flips a single bit, which
        // changes the byte whatever it held: 0x61 becomes 0x21.
        const auto at = static_cast<qsizetype>(header.Sections[section].Offset + header.Sections[section].Size / 2);
        bytes[at] = static_cast<char>(bytes[at] ^ 0x40);
        return bytes;
    };
    QByteArray badCount = good;
    const auto recordCount = offsetof(SearchIndexFormat::Header, RecordCount);
    // The first byte of the count goes up by one; it differs from before even if it wraps from 255
    // to 0. The file's size stays right, so only the content gives the damage away.
    badCount[recordCount] = static_cast<char>(badCount[recordCount] + 1);
    // The criteria and expected members refer to the locals above, which outlive the table. A row
    // that names no folder starts at the root.
    struct Damage {
        const char *what;
        QByteArray bytes;
        const SearchCriteria &criteria;
        const QStringList &expected;
        std::int32_t folder = 0;
    };
    // Each row pairs the damage with a search that reads the damaged part, because damage in a
    // part that is not read goes unnoticed. A name search from the root leaves the ID table alone,
    // hence folderId in that row.
    const Damage damages[] = {
        {"a record", flipped(SearchIndexFormat::secRecords), names, expectedNames},
        {"a name", flipped(SearchIndexFormat::secNames), names, expectedNames},
        {"the details", flipped(SearchIndexFormat::secDetails), sizes, expectedSizes},
        {"the ID table", flipped(SearchIndexFormat::secIds), names, expectedInFolder, folderId},
        {"a text", flipped(SearchIndexFormat::secTexts), texts, expectedTexts},
        {"a posting list", flipped(SearchIndexFormat::secPostings), texts, expectedTexts},
        {"the trigram table", flipped(SearchIndexFormat::secTrigrams), texts, expectedTexts},
        {"a count in the header", badCount, names, expectedNames},
        {"cut short", good.left(good.size() - 100), names, expectedNames},
        {"only the header", good.left(sizeof(SearchIndexFormat::Header)), names, expectedNames},
        {"empty", QByteArray(), names, expectedNames},
        {"grown", good + QByteArray(8, '\0'), names, expectedNames},
    };
    for (const Damage &damage : damages) {
        // From the second round on the file is gone at this point, and this write puts it back in
        // damaged form.
        TestSupport::WriteFile(file, damage.bytes);
        EXPECT_EQ(IndexSearch(m_cat->Database(), damage.criteria, damage.folder, m_indexFolder, result), damage.expected)
            << damage.what;
        EXPECT_EQ(result.How, Answer::RebuiltIndex) << damage.what;
        EXPECT_TRUE(result.Reason.contains(QStringLiteral("damaged"))) << damage.what << result.Reason.toStdString();
        // Without rebuilding, a damaged file is dropped and the catalogue walked.
        TestSupport::WriteFile(file, damage.bytes);
        EXPECT_EQ(IndexSearch(m_cat->Database(), damage.criteria, damage.folder, m_indexFolder, result, false),
                  damage.expected)
            << damage.what;
        EXPECT_EQ(result.How, Answer::Walk);
        EXPECT_FALSE(QFile::exists(file)) << damage.what;
    }
    // A name search from the top reads neither texts nor details nor the ID table:
    // damage there is found by the next search that reads them.
    ASSERT_EQ(IndexSearch(m_cat->Database(), names, 0, m_indexFolder, result), expectedNames);
    // The last round deleted the index, so the name search above had to build a new one. The
    // damage to the posting lists written over it goes unnoticed by a name search, which answers
    // from the index, until the text search reads them and rebuilds.
    TestSupport::WriteFile(file, flipped(SearchIndexFormat::secPostings));
    EXPECT_EQ(IndexSearch(m_cat->Database(), names, 0, m_indexFolder, result), expectedNames);
    EXPECT_EQ(result.How, Answer::Index);
    EXPECT_EQ(IndexSearch(m_cat->Database(), texts, 0, m_indexFolder, result), expectedTexts);
    EXPECT_EQ(result.How, Answer::RebuiltIndex);
}

TEST(SearchIndexPruneTest, IndexesOfCataloguesThatAreGoneAreDeleted)
{
    const QString indexFolder = TestSupport::NewFolder(QStringLiteral("index"));
    const QString folder = TestSupport::NewFolder(QStringLiteral("catalogues"));
    QStringList indexes;
    for (const QString &name : {QStringLiteral("/kept.qrb"), QStringLiteral("/gone.qrb")}) {
        const QString file = folder + name;
        ASSERT_TRUE(TQORBDatabase::CreateDatabase(file));
        TQORBDatabase db;
        ASSERT_TRUE(db.Open(file));
        RunControl control;
        QString problem;
        ASSERT_TRUE(RefreshSearchIndex(db, control, problem, indexFolder)) << problem.toStdString();
        // The path is taken while the catalogue still exists, since canonicalFilePath gives an
        // empty string for a file that is gone.
        indexes << SearchIndexPath(indexFolder, QFileInfo(file).canonicalFilePath());
    }
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/gone.qrb")));
    TestSupport::WriteFile(indexFolder + QStringLiteral("/junk.qix"), "not an index");
    TestSupport::WriteFile(indexFolder + QStringLiteral("/other.txt"), "left alone");
    // The two are the index of the removed catalogue and junk.qix, which has the extension but not
    // the content of an index. The text file does not have that extension and stays.
    EXPECT_EQ(PruneSearchIndexes(indexFolder), 2);
    EXPECT_EQ(QDir(indexFolder).entryList(QDir::Files), QStringList({QFileInfo(indexes[0]).fileName(), QStringLiteral("other.txt")}));
}

// The freshness of the index against changes in this process and in qrb.
class SearchIndexFreshnessTest : public ::testing::Test {
protected:
    // Each test gets a catalogue and an index folder of its own, because these tests change, close
    // and reopen the catalogue.
    void SetUp() override
    {
        m_volume = m_cat.Add(0, QStringLiteral("CD1"), {faVolume | faDirectory});
        m_file = m_cat.Add(m_volume, QStringLiteral("alpha.txt"), {faNormal, 10, 0, QStringLiteral("first note")});
        m_cat.Database().Commit();
        m_indexFolder = TestSupport::NewFolder(QStringLiteral("index"));
    }

    // Searches from the root through the index, rebuilding it if needed, and returns the names in
    // the order the hits came. An empty content leaves the texts out of the search.
    QStringList Names(const QString &include, IndexedSearchResult &result, const QString &content = {})
    {
        SearchCriteria criteria;
        criteria.Include = include;
        criteria.Content = content;
        TQORBFileList hits;
        TSearchingParams params;
        FillSearchingParams(criteria, m_cat.Database(), 0, params);
        params.Receiver = CollectInto(hits);
        RunControl control;
        result = RunIndexedSearch(m_cat.Database(), params, control, {m_indexFolder, true});
        QStringList names;
        for (const auto &hit : hits)
            names << hit->Name;
        return names;
    }

    // Runs the command line program as a separate process and returns its exit code. A failure is
    // recorded with the program's output but does not end the test.
    int Qrb(const QStringList &args)
    {
        QByteArray output;
        const int code = TestSupport::Run(TestSupport::BinaryDir() + QStringLiteral("/src/cli/qrb"), args, &output);
        EXPECT_EQ(code, 0) << args.join(QLatin1Char(' ')).toStdString() << ": " << output.constData();
        return code;
    }

    SearchTestCatalogue m_cat;
    std::int32_t m_volume = 0;
    std::int32_t m_file = 0;
    QString m_indexFolder;
};

TEST_F(SearchIndexFreshnessTest, NextSearchSeesEveryChange)
{
    IndexedSearchResult result;
    EXPECT_EQ(Names(QStringLiteral("*"), result), QStringList({QStringLiteral("CD1"), QStringLiteral("alpha.txt")}));
    EXPECT_EQ(result.How, Answer::RebuiltIndex) << "first search: no index yet";
    // Nothing changed since the last search, so the index it built has to be used as it is.
    Names(QStringLiteral("*"), result);
    EXPECT_EQ(result.How, Answer::Index);

    // In this process: an edit, a new entry, a comment.
    FilePtr entry = TQORBFile::Acquire(m_file);
    ASSERT_TRUE(m_cat.Database().ReadEntry(*entry));
    entry->Name = QStringLiteral("beta.txt");
    m_cat.Database().WriteEntry(*entry);
    m_cat.Database().Commit();
    EXPECT_EQ(Names(QStringLiteral("*.txt"), result), QStringList{QStringLiteral("beta.txt")});
    EXPECT_EQ(result.How, Answer::RebuiltIndex);
    m_cat.Add(m_volume, QStringLiteral("gamma.txt"), {faNormal, 1, 0, QStringLiteral("second note")});
    m_cat.Database().Commit();
    // A text search this time: the new entry's comment has to be in the index, not just its name.
    EXPECT_EQ(Names(QStringLiteral("*"), result, QStringLiteral("second")), QStringList{QStringLiteral("gamma.txt")});
    EXPECT_EQ(result.How, Answer::RebuiltIndex);

    // By qrb, another process, with the catalogue let go meanwhile.
    const QString catalogue = m_cat.FileName();
    const QString folder = TestSupport::NewFolder(QStringLiteral("scanned"));
    TestSupport::WriteFile(folder + QStringLiteral("/delta.txt"), "delta");
    const QString source = TestSupport::NewFolder(QStringLiteral("source")) + QStringLiteral("/source.qrb");
    ASSERT_TRUE(TQORBDatabase::CreateDatabase(source));
    {
        // The inner block lets go of the source before qrb opens it for the import.
        TQORBDatabase other;
        ASSERT_TRUE(other.Open(source));
        FilePtr imported = TQORBFile::Acquire(other.CreateEntry(0));
        imported->Name = QStringLiteral("epsilon.txt");
        other.WriteEntry(*imported);
    }
    struct Step {
        QStringList args;
        QString mask;
        QStringList expected;
    };
    // The steps build on one another. The edit gives the entry made in SetUp the name zeta.txt,
    // which the first search finds; after rm the same mask finds nothing, and that shows the
    // removal only because the name was found before.
    const Step steps[] = {
        {{QStringLiteral("edit"), catalogue, QString::number(m_file), QStringLiteral("--name"), QStringLiteral("zeta.txt")},
         QStringLiteral("zeta*"), {QStringLiteral("zeta.txt")}},
        {{QStringLiteral("scan"), catalogue, folder}, QStringLiteral("delta*"), {QStringLiteral("delta.txt")}},
        {{QStringLiteral("import"), catalogue, QStringLiteral("0"), source}, QStringLiteral("epsilon*"),
         {QStringLiteral("epsilon.txt")}},
        {{QStringLiteral("rm"), catalogue, QString::number(m_file)}, QStringLiteral("zeta*"), {}},
        {{QStringLiteral("mkdir"), catalogue, QStringLiteral("0"), QStringLiteral("eta")}, QStringLiteral("eta"),
         {QStringLiteral("eta")}},
    };
    for (const Step &step : steps) {
        // The catalogue is closed so that the other process can open it, and opened again for the
        // search. The fresh connection took no part in the change, so the index has to be found
        // stale from the catalogue itself.
        m_cat.Database().Close();
        Qrb(step.args);
        ASSERT_TRUE(m_cat.Database().Open(catalogue));
        EXPECT_EQ(Names(step.mask, result), step.expected) << step.args.first().toStdString();
        EXPECT_EQ(result.How, Answer::RebuiltIndex) << step.args.first().toStdString();
    }
    // A rescan of the scanned folder after the disk changed.
    TestSupport::WriteFile(folder + QStringLiteral("/theta.txt"), "theta");
    // The rescan needs the ID of the volume the scan created, which Names does not return, so this
    // search keeps the hits.
    TQORBFileList found;
    {
        SearchCriteria criteria;
        criteria.Include = QStringLiteral("delta.txt");
        TSearchingParams params;
        FillSearchingParams(criteria, m_cat.Database(), 0, params);
        params.Receiver = CollectInto(found);
        RunControl control;
        RunIndexedSearch(m_cat.Database(), params, control, {m_indexFolder, true});
    }
    ASSERT_EQ(found.Count(), 1);
    const std::int32_t volume = found.Items(0).ParentID;
    m_cat.Database().Close();
    Qrb({QStringLiteral("rescan"), catalogue, QString::number(volume), folder});
    ASSERT_TRUE(m_cat.Database().Open(catalogue));
    EXPECT_EQ(Names(QStringLiteral("theta*"), result), QStringList{QStringLiteral("theta.txt")});
    EXPECT_EQ(result.How, Answer::RebuiltIndex);
}

// Copies a catalogue into a folder where nothing can be written, opens it for reading and expects
// the index in the index folder and no new file beside the catalogue.
TEST_F(SearchIndexFreshnessTest, CatalogueInAReadOnlyFolderIsIndexedIntoTheCache)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("readonly"));
    const QString catalogue = folder + QStringLiteral("/ro.qrb");
    m_cat.Database().Close();
    ASSERT_TRUE(QFile::copy(m_cat.FileName(), catalogue));
    // Mode bits do not stop root, which runs the tests: the immutable flag does.
    ImmutableFile lockedFile(catalogue);
    ImmutableFile lockedFolder(folder);
    // Both are locked: the file's flag stops changes to the catalogue, the folder's flag stops new
    // files beside it. Where the flag cannot be set the test is skipped, since root could write
    // there and the result would mean nothing.
    if (!lockedFile.Available() || !lockedFolder.Available())
        GTEST_SKIP() << lockedFile.Reason().toStdString() << lockedFolder.Reason().toStdString();
    {
        TQORBDatabase db;
        ASSERT_TRUE(db.Open(catalogue, TQORBDatabase::Access::ReadOnly));
        EXPECT_TRUE(db.IsReadOnlyCopy());
        SearchCriteria criteria;
        TQORBFileList hits;
        TSearchingParams params;
        FillSearchingParams(criteria, db, 0, params);
        params.Receiver = CollectInto(hits);
        RunControl control;
        IndexedSearchResult result = RunIndexedSearch(db, params, control, {m_indexFolder, true});
        EXPECT_EQ(result.How, Answer::RebuiltIndex) << result.Reason.toStdString();
        EXPECT_EQ(hits.Count(), 2);
        // The index is filed under the path of the catalogue that was opened, not under that of a
        // working copy.
        EXPECT_TRUE(QFile::exists(SearchIndexPath(m_indexFolder, QFileInfo(catalogue).canonicalFilePath())));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("ro.qrb")}) << "nothing beside it";
    }
    lockedFolder.Release();
}

} // namespace

namespace {

// The window's search over the library, with the normal reader open.
TEST(LibrarySearchTest, HitsCarryTheirCatalogueAndAnUnopenableCatalogueIsSkipped)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("library"));
    const QString names[] = {QStringLiteral("/plain.qrb"), QStringLiteral("/protected.qrb"), QStringLiteral("/busy.qrb")};
    QStringList catalogues;
    // Each catalogue gets the same two entries, a volume and a photo below it; the photo has ID 2,
    // as the expected hits show. Only the second catalogue has a password.
    for (const QString &name : names) {
        const QString file = folder + name;
        ASSERT_TRUE(TQORBDatabase::CreateDatabase(file));
        TQORBDatabase db;
        ASSERT_TRUE(db.Open(file));
        FilePtr volume = TQORBFile::Acquire(db.CreateEntry(0));
        volume->Name = QStringLiteral("Disk");
        volume->Attributes = faVolume | faDirectory;
        db.WriteEntry(*volume);
        FilePtr photo = TQORBFile::Acquire(db.CreateEntry(volume->ID));
        photo->Name = QStringLiteral("photo.jpg");
        db.WriteEntry(*photo);
        if (name == names[1])
            db.SetPassword(QStringLiteral("secret"));
        catalogues << file;
    }
    TQORBDatabase holder; // the third is in use meanwhile
    // Kept open until the test ends, so that the search cannot open the third catalogue in either
    // case.
    ASSERT_TRUE(holder.Open(catalogues[2]));

    const QString indexFolder = TestSupport::NewFolder(QStringLiteral("index"));
    SearchCriteria criteria;
    criteria.Include = QStringLiteral("*.jpg");
    QStringList hits;
    // Puts file name, ID, path and name into one line; the path ends in a backslash. The last two
    // are filled in by one call, so a percent sign in the path is not taken for a placeholder.
    const LibraryReceiver receiver = [&hits](const QString &catalogue, FilePtr hit, const QString &path) {
        hits << QStringLiteral("%1|%2|%3|%4").arg(QFileInfo(catalogue).fileName()).arg(hit->ID).arg(path, hit->Name);
    };
    // An empty opener leaves the opening to the search, which has no password to offer. The
    // searched flags follow the order of the catalogues.
    struct Case {
        const char *what;
        CatalogueOpener opener;
        QStringList hits;
        std::vector<bool> searched;
    };
    const Case cases[] = {
        {"no password at hand", {}, {QStringLiteral("plain.qrb|2|Disk\\|photo.jpg")}, {true, false, false}},
        {"the password given",
         [](const QString &file, QString &problem) { return OpenForSearch(file, problem, QStringLiteral("secret")); },
         {QStringLiteral("plain.qrb|2|Disk\\|photo.jpg"), QStringLiteral("protected.qrb|2|Disk\\|photo.jpg")},
         {true, true, false}},
    };
    for (const Case &c : cases) {
        hits.clear();
        RunControl control;
        const std::vector<CatalogueSearchOutcome> outcomes =
            RunLibrarySearch(catalogues, criteria, control, receiver, c.opener, {indexFolder, true, true});
        EXPECT_EQ(hits, c.hits) << c.what;
        // An outcome comes for each catalogue, also for a skipped one. A mismatch ends the test
        // here, as the loop below uses the same position in c.searched and catalogues.
        ASSERT_EQ(outcomes.size(), 3u) << c.what;
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            EXPECT_EQ(outcomes[i].Catalogue, catalogues[static_cast<qsizetype>(i)]);
            EXPECT_EQ(outcomes[i].Searched, c.searched[i]) << c.what << " " << i;
            EXPECT_EQ(outcomes[i].Problem.isEmpty(), c.searched[i]) << c.what << " " << i;
            EXPECT_EQ(outcomes[i].Hits, c.searched[i] ? 1u : 0u);
        }
        EXPECT_EQ(control.ThreadId(), 0) << "ended";
        // Entries looked at add up over the catalogues (two in each searched).
        const auto searched = std::count(c.searched.begin(), c.searched.end(), true);
        // One catalogue searched gives 2, two give 4; a skipped one adds nothing, and the counter
        // is not reset between catalogues.
        EXPECT_EQ(control.Read().Counter, 2 * searched) << c.what;
    }
    // A stop before the start searches nothing.
    RunControl stopped;
    stopped.RequestStop();
    hits.clear();
    EXPECT_TRUE(RunLibrarySearch(catalogues, criteria, stopped, receiver).empty());
    EXPECT_TRUE(hits.isEmpty());
}

} // namespace
