/*
 * Checks that a search which lets the engine leave rows out gives the same result as one that
 * reads folder by folder. One catalogue is built for the whole suite and the tests only search it,
 * so a new entry can change the hits of existing cases. Walk turns criteria and a starting folder
 * into a finished search and returns what it left as a WalkOutcome. The first test compares two of
 * these with ==, so the order of the hits counts as well.
 */
#include "SearchTestCatalogue.h"

#include "search/SearchCriteria.h"
#include "search/SearchWalker.h"

#include <vector>

using namespace quorbis;

namespace {

// What a search leaves behind, compared whole between two ways of reading.
struct WalkOutcome {
    QStringList Hits; // "ID note", in the order they came
    bool Stopped = false;
    std::int32_t Scanned = 0; // only kept when the search ran to its end
    bool operator==(const WalkOutcome &) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints both outcomes through it when
// EXPECT_EQ fails, so it has to stay in the same namespace as WalkOutcome.
void PrintTo(const WalkOutcome &outcome, std::ostream *out)
{
    *out << outcome.Hits.join(QStringLiteral(" | ")).toStdString() << (outcome.Stopped ? " stopped" : "")
         << " scanned " << outcome.Scanned;
}

class SearchPrefilterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        m_cat = std::make_unique<SearchTestCatalogue>();
        SearchTestCatalogue &cat = *m_cat;
        const std::int32_t volume = cat.Add(0, QStringLiteral("Disk"), {faVolume | faDirectory});
        cat.Add(volume, QStringLiteral("ABCdef.TXT"), {faNormal, 4096});
        m_early = cat.AddFolder(volume, QStringLiteral("abc folder"));
        cat.Add(volume, QStringLiteral("xabc.txt"), {faNormal, 10});
        const std::int32_t late = cat.AddFolder(volume, QStringLiteral("Late"));
        cat.Add(late, QStringLiteral("abc late.txt"), {faNormal, 2048});
        // Written after "Late": higher IDs, yet the walk meets them first.
        cat.Add(m_early, QStringLiteral("abc early.txt"), {faNormal, 3000});
        cat.Add(m_early, QString::fromUtf8("caf\xC3\xA9 abc.doc"), {faNormal, 1023});
        // The literal is split because a hex escape takes in every hex digit that follows it, and
        // the e of "elvin" would join \xAA.
        cat.Add(m_early, QString::fromUtf8("\xE2\x84\xAA" "elvin.txt"), {faNormal, 1}); // Kelvin sign
        cat.Add(m_early, QString::fromUtf8("ta\xC5\xBF" "k.doc"), {faNormal, 5000});    // long s
        cat.Add(m_early, QString::fromUtf8("\xC3\x84rger.txt"));
        // The only name here that ends in .abc. Its comment holds "cat", so the case with content
        // "cat" depends on this one entry to find anything.
        cat.Add(m_early, QStringLiteral("notes.abc"),
                {faNormal, 10, 0, QStringLiteral("the cat sat"), {}});
        const std::int32_t archive = cat.Add(m_early, QStringLiteral("pack.zip"), {faNormal, 9000});
        cat.Add(archive, QStringLiteral("abc member.txt"), {faNormal, 1500});
        for (int i = 0; i < 12; ++i)
            cat.Add(late, QStringLiteral("abc%1.dat").arg(i), {faNormal, 1024 * i});
        cat.Database().Commit();
    }

    static void TearDownTestSuite() { m_cat.reset(); }

    static WalkOutcome Walk(const SearchCriteria &criteria, std::int32_t folder,
                         SearchWalker::ReadingMode reading, bool *prefiltered = nullptr)
    {
        TQORBFileList results;
        TSearchingParams params;
        FillSearchingParams(criteria, m_cat->Database(), folder, params);
        params.Receiver = CollectInto(results);
        SearchWalker walker(params, reading);
        walker.Run();
        m_cat->Database().Commit();
        if (prefiltered)
            *prefiltered = walker.Prefiltered();
        WalkOutcome outcome;
        for (const auto &hit : results)
            outcome.Hits << QString::number(hit->ID) + QLatin1Char(' ') + hit->SearchNote;
        outcome.Stopped = params.Stopped();
        // A stopped search leaves Scanned at 0 on both sides, so for the cases cut by their limit
        // only the hits and the flag are compared.
        if (!outcome.Stopped)
            outcome.Scanned = static_cast<int>(params.Scanned());
        return outcome;
    }

    static inline std::unique_ptr<SearchTestCatalogue> m_cat;
    static inline std::int32_t m_early = -1;
};

TEST_F(SearchPrefilterTest, FindsWhatTheWalkFindsInTheWalksOrder)
{
    struct Case {
        const char *include;
        const char *exclude = "";
        bool usable = true; // whether the engine can be asked to leave rows out
        // Far above the 26 entries in the catalogue, so only a case that sets its own limit can be
        // cut short.
        double limit = 500;
        double sizeFrom = 0;
        double sizeUpto = 0;
        const char *content = "";
    };
    const Case cases[] = {
        {"abc"},
        {"*ABC*"},
        {"*abc*", "*.txt"},
        {"*abc*", "", true, 5}, // the limit cuts inside "Late"
        {"*abc*", "", true, 1},
        {"*.txt, *.doc"},
        {"caf\xC3\xA9*"},
        {"CAF\xC3\x89*"},
        {"*kelvin*"},      // the Kelvin sign folds to k
        {"*task*"},        // the long s folds to s
        {"*ab?*"},
        {"*.abc", "", true, 500, 0, 0, "cat"},
        {"a?c*", "", false},
        {"*", "", false},
        {"*.txt, *", "", false},
        {"*\xC3\xA4*", "", false},
        {"*", "", true, 500, 1, 2},
        {"*", "", true, 500, 0, 1},
        {"*", "", true, 3, 2, 0},
    };
    for (const std::int32_t folder : {0, m_early}) {
        for (const Case &c : cases) {
            SearchCriteria criteria;
            criteria.Include = QString::fromUtf8(c.include);
            criteria.Exclude = QString::fromUtf8(c.exclude);
            criteria.Limit = c.limit;
            // Either bound switches the size filter on: {0, 1} gives only an upper bound and {2,
            // 0} only a lower one. The last case has to find hits with SizeUpto at 0, so 0 there
            // can't mean a largest size of 0.
            criteria.FileSize = c.sizeFrom > 0 || c.sizeUpto > 0 ? 1 : 0;
            criteria.SizeFrom = c.sizeFrom;
            criteria.SizeUpto = c.sizeUpto;
            criteria.Content = QString::fromUtf8(c.content);
            bool prefiltered = false;
            const WalkOutcome asked = Walk(criteria, folder, SearchWalker::ReadingMode::Prefiltered, &prefiltered);
            const WalkOutcome walked = Walk(criteria, folder, SearchWalker::ReadingMode::PerFolder);
            // Without this check, a search that fell back to reading per folder would still match,
            // and the comparison below would prove nothing.
            EXPECT_EQ(prefiltered, c.usable) << c.include << " in " << folder;
            EXPECT_EQ(asked, walked) << c.include << " in " << folder;
            // Two empty outcomes are equal too, so the search from the top must find something.
            if (folder == 0) {
                EXPECT_FALSE(walked.Hits.isEmpty()) << c.include;
            }
        }
    }
}

TEST_F(SearchPrefilterTest, SubfoldersOffKeepsToTheFolder)
{
    SearchCriteria criteria;
    criteria.Include = QStringLiteral("abc");
    criteria.ScanSubfolders = false;
    // Starts as true so that the check below passes only if Walk has written false.
    bool prefiltered = true;
    const WalkOutcome asked = Walk(criteria, m_early, SearchWalker::ReadingMode::Prefiltered, &prefiltered);
    EXPECT_FALSE(prefiltered);
    // The folder also holds "café abc.doc" and "notes.abc", so a count of 1 also means that a
    // pattern without wildcards doesn't match in mid-name.
    EXPECT_EQ(asked.Hits.size(), 1); // "abc early.txt", not the archive's member
}

} // namespace
