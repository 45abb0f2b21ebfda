/*
 * Runs the catalogue search over one small shared catalogue and checks the hits' names, notes and
 * order and the number of entries examined. The fixture fills the catalogue once; its helper turns
 * criteria into search parameters, runs the search and leaves the hits, the count and the stop
 * flag in the fixture for the assertions. Tests that need more entries put them in new folders
 * below the root, so the volume's eleven entries stay as the expected lists name them. A search
 * from the root, folder 0, can meet entries left by other tests.
 */
#include "SearchTestCatalogue.h"

#include "search/SearchCriteria.h"
#include "search/SearchWalker.h"
#include "shell/Languager.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

using namespace quorbis;

namespace {

// Sorts the expected names with the same default, case-sensitive order as the fixture's search, so
// a table may list them in any order.
QStringList Names(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *name : names)
        list << QString::fromUtf8(name);
    list.sort();
    return list;
}

// One catalogue for the whole suite: creating one costs the engine about two seconds.
class SearchEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        m_cat = std::make_unique<SearchTestCatalogue>();
        m_volume = m_cat->Add(0, QStringLiteral("CD1"), {faVolume | faDirectory});
        // These three files lie just around two boundaries: 2000, 1024 and 1023 bytes around 1 KB,
        // and 10:00, one second before midnight and midnight itself around the start of 1 May
        // 2024.
        m_cat->Add(m_volume, QStringLiteral("abcdef.txt"), {faNormal, 2000, TestDate(2024, 5, 1, 10)});
        m_cat->Add(m_volume, QStringLiteral("xabc.txt"), {faNormal, 1024, TestDate(2024, 4, 30, 23, 59, 59)});
        m_cat->Add(m_volume, QStringLiteral("README"), {faNormal, 1023, TestDate(2024, 5, 1)});
        m_docs = m_cat->AddFolder(m_volume, QStringLiteral("Docs"));
        // The words stand both in the comment and in the properties, which lets a test tell which
        // of the two the hit's note quotes. A date of 0 leaves the entry undated.
        m_cat->Add(m_docs, QStringLiteral("notes.txt"),
                  {faNormal, 10, 0, QStringLiteral("the cat sat"), QStringLiteral("Title=the cat sat")});
        m_cat->Add(m_docs, QStringLiteral("props.txt"),
                  {faNormal, 10, 0, {}, QStringLiteral("Year=1999\r\nArtist=Black Cat")});
        m_cat->Add(m_docs, QStringLiteral("cache.txt"),
                  {faNormal, 10, 0, {}, {}, atText, QByteArray("hidden\r\ncat here")});
        m_cat->Add(m_docs, QStringLiteral("image.jpg"), {faNormal, 10, 0, {}, {}, atImage, "cat"});
        m_cat->Add(m_docs, QStringLiteral("sound.mp3"), {faNormal, 10, 0, {}, {}, atSound, "cat"});
        // An archive is a file with entries of its own below it.
        const std::int32_t archive = m_cat->Add(m_docs, QStringLiteral("archive.zip"), {faNormal, 5000});
        m_cat->Add(archive, QStringLiteral("member.txt"), {faNormal, 3});
        m_cat->Database().Commit();
    }

    static void TearDownTestSuite() { m_cat.reset(); }

    // Runs a search of folder and returns the hits' names, sorted.
    QStringList Search(const SearchCriteria &criteria, std::int32_t folder)
    {
        TSearchingParams params;
        FillSearchingParams(criteria, m_cat->Database(), folder, params);
        m_results.Clear();
        m_receivedOnCaller = true;
        const std::thread::id caller = std::this_thread::get_id();
        // The flag is only ever lowered, so one hit delivered on a foreign thread is enough to
        // fail the check after the run. With no hits it stays true.
        params.Receiver = [this, caller](FilePtr hit) {
            // Fully loaded, and handed over on the thread that runs the search.
            m_receivedOnCaller = m_receivedOnCaller && std::this_thread::get_id() == caller;
            m_results.Add(std::move(hit));
        };
        RunControl control;
        RunSearch(m_cat->Database(), params, control);
        EXPECT_TRUE(m_receivedOnCaller);
        EXPECT_EQ(control.ThreadId(), 0); // ended
        m_scanned = static_cast<std::int32_t>(params.Scanned());
        m_stopped = params.Stopped();
        QStringList names;
        for (const auto &hit : m_results)
            names << hit->Name;
        // Only the returned names are sorted; m_results keeps the order of arrival, which the ID
        // order test relies on.
        names.sort();
        return names;
    }

    // Looks through the hits of the last search and lends out the first one of that name, or null
    // when there is none. The pointer is good only until the next search clears the list.
    const TQORBFile *Hit(const QString &name) const
    {
        for (const auto &hit : m_results)
            if (hit->Name == name)
                return hit.get();
        return nullptr;
    }

    static inline std::unique_ptr<SearchTestCatalogue> m_cat;
    static inline std::int32_t m_volume = -1;
    static inline std::int32_t m_docs = -1;
    TQORBFileList m_results;
    bool m_receivedOnCaller = true;
    std::int32_t m_scanned = 0;
    bool m_stopped = false;
};

// The eleven entries a search from the volume examines: three files, the folder, six entries in it
// and the archive's member. The volume itself is not among them because the start folder is not
// examined.
const QStringList kAllBelowVolume = Names({"abcdef.txt", "xabc.txt", "README", "Docs", "notes.txt",
                                          "props.txt", "cache.txt", "image.jpg", "sound.mp3",
                                          "archive.zip", "member.txt"});

TEST_F(SearchEngineTest, NameMasks)
{
    struct Case {
        const char *include;
        const char *exclude;
        QStringList expected;
    };
    // A mask without wildcards is tied to the start of the name but open at its end: abc finds
    // abcdef.txt and not xabc.txt. Blanks and commas part masks, quotes may enclose one, and case
    // does not count, so read?e finds README.
    const Case cases[] = {
        {"*", "", kAllBelowVolume},
        {"*.*", "", kAllBelowVolume}, // names without a dot too
        {"  *.*  ", "", kAllBelowVolume},
        {"abc", "", Names({"abcdef.txt"})},
        {"read?e, \"image.jpg\"", "", Names({"README", "image.jpg"})},
        {"*.txt", "notes.txt props.txt", Names({"abcdef.txt", "xabc.txt", "cache.txt", "member.txt"})},
        // An excluded folder is still searched below.
        {"*", "Docs *.zip", Names({"abcdef.txt", "xabc.txt", "README", "notes.txt", "props.txt",
                                   "cache.txt", "image.jpg", "sound.mp3", "member.txt"})},
    };
    for (const Case &c : cases) {
        SearchCriteria criteria;
        criteria.Include = QString::fromUtf8(c.include);
        criteria.Exclude = QString::fromUtf8(c.exclude);
        EXPECT_EQ(Search(criteria, m_volume), c.expected) << c.include << " / " << c.exclude;
        // Entries examined are counted whether or not they match, so each mask and exclusion gives
        // the same eleven.
        EXPECT_EQ(m_scanned, 11) << c.include;
        EXPECT_FALSE(m_stopped);
    }
    // From the catalogue root the volume itself is an entry too.
    SearchCriteria volume;
    volume.Include = QStringLiteral("cd?");
    EXPECT_EQ(Search(volume, 0), Names({"CD1"}));
}

TEST_F(SearchEngineTest, SizeBounds)
{
    struct Case {
        double from;
        double upto;
        QStringList expected;
    };
    // A bound of 0 is no bound. One KB is 1024 bytes, so from 1 takes the 1024 byte file, and upto
    // 1 still takes it while leaving out 2000 and 5000. The bounds 1.4 and 1.49 both become 1,
    // which leaves exactly 1024.
    const Case cases[] = {
        {0, 0, kAllBelowVolume},
        {1, 0, Names({"abcdef.txt", "xabc.txt", "archive.zip"})}, // 1023 bytes is out
        {0, 1, Names({"xabc.txt", "README", "Docs", "notes.txt", "props.txt", "cache.txt",
                      "image.jpg", "sound.mp3", "member.txt"})},
        {1.4, 1.49, Names({"xabc.txt"})}, // bounds are rounded to whole KB
    };
    for (const Case &c : cases) {
        SearchCriteria criteria;
        criteria.FileSize = 1;
        criteria.SizeFrom = c.from;
        criteria.SizeUpto = c.upto;
        EXPECT_EQ(Search(criteria, m_volume), c.expected) << c.from << ".." << c.upto;
    }
}

TEST_F(SearchEngineTest, DateBoundsAtDayBoundaries)
{
    const QStringList undated = Names({"Docs", "notes.txt", "props.txt", "cache.txt",
                                       "image.jpg", "sound.mp3", "archive.zip", "member.txt"});
    struct Case {
        DateTime from;
        DateTime upto;
        QStringList expected;
    };
    // A bound of -1 is open. Undated entries pass an upper bound alone but fail a lower one. An
    // upper bound of 30 April 12:00 moves to the midnight that ends the day and includes it, so
    // README at 0:00 on 1 May is a hit beside xabc.txt at 23:59:59, while abcdef.txt at 10:00 is
    // not.
    const Case cases[] = {
        // The lower bound counts from the start of its day.
        {TestDate(2024, 5, 1, 15), -1, Names({"abcdef.txt", "README"})},
        // An upper bound at midnight leaves out the rest of that day.
        {-1, TestDate(2024, 5, 1), undated + Names({"xabc.txt", "README"})},
        // An upper bound with a time of day runs to the end of that day.
        {-1, TestDate(2024, 4, 30, 12), undated + Names({"xabc.txt", "README"})},
        {TestDate(2024, 4, 30, 23), TestDate(2024, 4, 30, 1), Names({"xabc.txt", "README"})},
    };
    for (const Case &c : cases) {
        SearchCriteria criteria;
        criteria.FileDate = 2;
        criteria.DateFrom = c.from;
        criteria.DateUpto = c.upto;
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(Search(criteria, m_volume), expected) << c.from << ".." << c.upto;
    }
    SearchCriteria created;
    created.FileDate = 1;
    created.DateFrom = TestDate(2024, 5, 1);
    EXPECT_EQ(Search(created, m_volume), Names({"abcdef.txt", "README"}));
}

TEST_F(SearchEngineTest, AttachmentKinds)
{
    // Each entry has exactly one kind: one sound, one image, one text and eight without attachment
    // make up the eleven.
    const std::pair<std::int32_t, QStringList> cases[] = {
        {saSound, Names({"sound.mp3"})},
        {saImage, Names({"image.jpg"})},
        {saText, Names({"cache.txt"})},
        {saNone, Names({"abcdef.txt", "xabc.txt", "README", "Docs", "notes.txt", "props.txt",
                        "archive.zip", "member.txt"})},
    };
    for (const auto &[kind, expected] : cases) {
        SearchCriteria criteria;
        criteria.Attach = kind;
        EXPECT_EQ(Search(criteria, m_volume), expected) << kind;
    }
}

TEST_F(SearchEngineTest, ContentNotesAndFullHits)
{
    const TLanguager &languager = TLanguager::Instance();
    // The expected notes are built from the program's own message texts, so the test does not
    // depend on their wording or language.
    const QString comment = languager.GetText(QStringLiteral("msgFoundComment"));
    const QString properties = languager.GetText(QStringLiteral("msgFoundProperties"));
    const QString attach = languager.GetText(QStringLiteral("msgFoundAttach"));
    // An empty message would make the expected note empty too, and comparing two empty notes would
    // prove nothing.
    ASSERT_FALSE(comment.isEmpty());

    SearchCriteria criteria;
    criteria.Content = QStringLiteral("CAT");
    // Image and sound previews are never searched, whatever bytes they hold.
    EXPECT_EQ(Search(criteria, m_volume), Names({"notes.txt", "props.txt", "cache.txt"}));
    // The comment is quoted although the properties match as well.
    EXPECT_EQ(Hit(QStringLiteral("notes.txt"))->SearchNote, comment.arg(QStringLiteral("the cat sat")));
    // Each carriage return and line feed becomes a blank of its own, so one line break shows as
    // two blanks.
    EXPECT_EQ(Hit(QStringLiteral("props.txt"))->SearchNote,
              properties.arg(QStringLiteral("Year=1999  Artist=Black Cat")));
    const TQORBFile &cached = *Hit(QStringLiteral("cache.txt"));
    EXPECT_EQ(cached.SearchNote, attach.arg(QStringLiteral("hidden  cat here")));
    // Hits are loaded in full.
    EXPECT_EQ(cached.AttachType, atText);
    EXPECT_EQ(cached.AttachData, QByteArray("hidden\r\ncat here"));
    EXPECT_EQ(cached.FileSize, 10);
    EXPECT_EQ(cached.ParentID, m_docs);
    EXPECT_EQ(Hit(QStringLiteral("notes.txt"))->Properties, QStringLiteral("Title=the cat sat"));

    criteria.Content = QStringLiteral("Cat");
    criteria.MatchCase = true;
    criteria.WholeWord = true;
    EXPECT_EQ(Search(criteria, m_volume), Names({"props.txt"}));

    // A blank text searches nothing and leaves the notes empty.
    criteria.Content = QStringLiteral("   ");
    criteria.Include = QStringLiteral("notes.txt");
    EXPECT_EQ(Search(criteria, m_volume), Names({"notes.txt"}));
    EXPECT_TRUE(m_results.Items(0).SearchNote.isEmpty());
}

TEST_F(SearchEngineTest, LimitStopsAtExactlyTheLimit)
{
    const std::int32_t many = m_cat->AddFolder(0, QStringLiteral("Many"));
    for (int i = 0; i < 30; ++i)
        m_cat->Add(many, QStringLiteral("file%1.dat").arg(i));
    SearchCriteria criteria;
    criteria.Include = QStringLiteral("*.dat");
    criteria.Limit = 10;
    EXPECT_EQ(Search(criteria, many).size(), 10);
    EXPECT_TRUE(m_stopped);

    // Reaching the limit counts as a stop even when the thirtieth hit was also the last entry.
    // With 31 the limit is never reached and the walk ends by itself.
    criteria.Limit = 30;
    EXPECT_EQ(Search(criteria, many).size(), 30);
    EXPECT_TRUE(m_stopped);
    criteria.Limit = 31;
    EXPECT_EQ(Search(criteria, many).size(), 30);
    EXPECT_FALSE(m_stopped);
}

TEST_F(SearchEngineTest, SubfoldersOffExaminesOnlyDirectChildren)
{
    SearchCriteria criteria;
    criteria.ScanSubfolders = false;
    EXPECT_EQ(Search(criteria, m_volume), Names({"abcdef.txt", "xabc.txt", "README", "Docs"}));
    EXPECT_EQ(m_scanned, 4);
}

TEST_F(SearchEngineTest, StopFromTheReceiverEndsTheWalk)
{
    TSearchingParams params;
    FillSearchingParams(SearchCriteria{}, m_cat->Database(), m_volume, params);
    m_results.Clear();
    // The control is declared only further down, so the receiver reaches it through the
    // parameters, which hold it once the search runs.
    params.Receiver = [&](FilePtr hit) {
        m_results.Add(std::move(hit));
        params.Control->RequestStop();
    };
    RunControl control;
    RunSearch(m_cat->Database(), params, control);
    // The stop takes effect before the next entry: one hit, one entry scanned and a counter of
    // one.
    EXPECT_EQ(m_results.Count(), 1);
    EXPECT_EQ(params.Scanned(), 1);
    EXPECT_EQ(control.Read().Counter, 1);
}

TEST_F(SearchEngineTest, ChildrenComeInIdOrderFromEveryReadPath)
{
    // Rows written after others were deleted may take their space, so storage order
    // and ID order part; the per-folder query and the whole-catalogue read must agree.
    const std::int32_t folder = m_cat->AddFolder(0, QStringLiteral("Order"));
    std::vector<std::int32_t> deleted;
    for (int i = 0; i < 40; ++i) {
        const std::int32_t id = m_cat->Add(folder, QStringLiteral("old%1.ord").arg(i));
        if (i % 2 == 0)
            deleted.push_back(id);
    }
    m_cat->Database().Commit();
    for (const std::int32_t id : deleted)
        m_cat->Database().DeleteEntry(id);
    m_cat->Database().Commit();
    SearchCriteria criteria;
    criteria.Include = QStringLiteral("*.ord");
    Search(criteria, folder); // reading the deleted rows lets the engine reclaim them
    for (int i = 0; i < 20; ++i)
        m_cat->Add(folder, QStringLiteral("new%1.ord").arg(i));
    m_cat->Database().Commit();

    const auto hitIds = [this] {
        std::vector<std::int32_t> ids;
        for (const auto &hit : m_results)
            ids.push_back(hit->ID);
        return ids;
    };
    Search(criteria, 0); // the whole catalogue at once
    const std::vector<std::int32_t> fromImage = hitIds();
    criteria.ScanSubfolders = false;
    Search(criteria, folder); // one query for the folder
    const std::vector<std::int32_t> fromQuery = hitIds();
    // Twenty old entries are left and twenty new ones added. Without this check two empty lists
    // would count as sorted and equal.
    ASSERT_EQ(fromImage.size(), 40U);
    EXPECT_TRUE(std::is_sorted(fromImage.begin(), fromImage.end()));
    EXPECT_EQ(fromImage, fromQuery);
}

TEST_F(SearchEngineTest, WholeCatalogueReadFindsWhatPerFolderQueriesFind)
{
    // Runs the walker itself, since the reading mode is chosen in its constructor, and returns ID
    // and note of each hit in order together with the number scanned. Comparing two such pairs
    // covers all of these at once.
    const auto walk = [this](const SearchCriteria &criteria, SearchWalker::ReadingMode reading) {
        TQORBFileList results;
        TSearchingParams params;
        FillSearchingParams(criteria, m_cat->Database(), 0, params);
        params.Receiver = CollectInto(results);
        SearchWalker(params, reading).Run();
        m_cat->Database().Commit();
        QStringList hits;
        for (const auto &hit : results)
            hits << QString::number(hit->ID) + QLatin1Char(' ') + hit->SearchNote;
        return std::make_pair(hits, params.Scanned());
    };
    SearchCriteria dates;
    dates.FileDate = 2;
    dates.DateFrom = TestDate(2024, 4, 30);
    dates.DateUpto = TestDate(2024, 5, 1);
    SearchCriteria sizes;
    sizes.FileSize = 1;
    sizes.SizeFrom = 1;
    SearchCriteria attach;
    attach.Attach = saNone;
    SearchCriteria content;
    content.Content = QStringLiteral("cat");
    for (const SearchCriteria &criteria : {dates, sizes, attach, content}) {
        const auto fromImage = walk(criteria, SearchWalker::ReadingMode::Adaptive);
        // Two readings that both found nothing would agree as well.
        EXPECT_FALSE(fromImage.first.isEmpty());
        EXPECT_EQ(fromImage, walk(criteria, SearchWalker::ReadingMode::PerFolder));
    }
}

} // namespace
