/*
 * Runs the qrb command line program as a process of its own on catalogues written to disk, and
 * checks its exit code and what it prints. The first fixture puts one catalogue in front of the
 * search options; the second makes three and works through the stored library list or by naming
 * files. Catalogues must be closed before the program starts, and the library list and the indexes
 * last from one run to the next, so the order of the runs within a test matters. Exit code 0
 * stands for success, 1 for a request that could not be met in full and 2 for wrong usage.
 */
#include "SearchTestCatalogue.h"

#include "shell/Languager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <map>

using namespace quorbis;

namespace {

// Each test gets its own catalogue: volume CD1 with café.txt and the folder Docs, which holds
// notes.txt and other.txt. Only notes.txt has a comment, so a content search can hit nothing else.
class SearchCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::int32_t volume = m_cat.Add(0, QStringLiteral("CD1"), {faVolume | faDirectory});
        const std::int32_t docs = m_cat.AddFolder(volume, QStringLiteral("Docs"));
        m_cat.Add(docs, QStringLiteral("notes.txt"), {faNormal, 4096, TestDate(2024, 5, 1, 10), QStringLiteral("a black cat")});
        m_cat.Add(docs, QStringLiteral("other.txt"), {faNormal, 10, TestDate(2024, 6, 1)});
        m_cat.Add(volume, QStringLiteral("café.txt"), {faNormal, 10, TestDate(2024, 6, 1)});
        // The program opens the file from another process, so this one has to let go of it first.
        m_cat.Database().Close();
    }

    // Puts "search" and the catalogue before the arguments and returns the exit code; a test
    // passes only what follows the file name.
    int Qrb(const QStringList &args, QByteArray &output)
    {
        return TestSupport::Run(TestSupport::BinaryDir() + QStringLiteral("/src/cli/qrb"),
                                QStringList{QStringLiteral("search"), m_cat.FileName()} + args, &output);
    }

    SearchTestCatalogue m_cat;
};

TEST_F(SearchCommandTest, JsonCarriesFolderAndNote)
{
    QByteArray output;
    ASSERT_EQ(Qrb({QStringLiteral("--json"), QStringLiteral("--content"), QStringLiteral("cat"),
                   QStringLiteral("--size-from"), QStringLiteral("4")},
                  output),
              0)
        << output.constData();
    const QJsonArray hits = QJsonDocument::fromJson(output).array();
    ASSERT_EQ(hits.size(), 1) << output.constData();
    const QJsonObject hit = hits.at(0).toObject();
    EXPECT_EQ(hit.value(QStringLiteral("name")).toString(), QStringLiteral("notes.txt"));
    EXPECT_EQ(hit.value(QStringLiteral("folder")).toString(), QStringLiteral("CD1\\Docs\\"));
    // The note is the translated message with the excerpt put in, so the expected text is built
    // from the same language entry. The comment field below carries the plain text without that
    // wrapping.
    EXPECT_EQ(hit.value(QStringLiteral("note")).toString(),
              TLanguager::Instance().GetText(QStringLiteral("msgFoundComment")).arg(QStringLiteral("a black cat")));
    EXPECT_EQ(hit.value(QStringLiteral("comment")).toString(), QStringLiteral("a black cat"));
}

TEST_F(SearchCommandTest, OptionsReachTheSearch)
{
    struct Case {
        QStringList args;
        QStringList names;
    };
    // CAF without wildcards matches part of a name in any case. Without subfolders only the top
    // level counts, and that holds just the volume. The date limit of noon on 1 May keeps
    // notes.txt, dated that morning, and drops the files of June. Excluding CD1 and Docs removes
    // those two entries but not the files inside them. Cat with matching case misses "a black
    // cat".
    const Case cases[] = {
        {{QStringLiteral("--include"), QStringLiteral("CAF")}, {QStringLiteral("café.txt")}},
        {{QStringLiteral("--no-subfolders"), QStringLiteral("--include"), QStringLiteral("*.txt")}, {}},
        {{QStringLiteral("--date"), QStringLiteral("modified"), QStringLiteral("--date-to"),
          QStringLiteral("2024-05-01T12:00:00"), QStringLiteral("--exclude"), QStringLiteral("CD1 Docs")},
         {QStringLiteral("notes.txt")}},
        {{QStringLiteral("--attach"), QStringLiteral("text")}, {}},
        {{QStringLiteral("--content"), QStringLiteral("Cat"), QStringLiteral("--match-case")}, {}},
    };
    for (const Case &c : cases) {
        QByteArray output;
        ASSERT_EQ(Qrb(c.args + QStringList{QStringLiteral("--json")}, output), 0) << output.constData();
        QStringList names;
        for (const QJsonValue &hit : QJsonDocument::fromJson(output).array())
            names << hit.toObject().value(QStringLiteral("name")).toString();
        // No case expects more than one name, so the order of the hits plays no part in the
        // comparison.
        EXPECT_EQ(names, c.names) << c.args.join(QLatin1Char(' ')).toStdString();
    }
    // Below an ID: the branch of the volume (ID 1) without the volume itself.
    QByteArray output;
    ASSERT_EQ(Qrb({QStringLiteral("1"), QStringLiteral("--include"), QStringLiteral("*.txt")}, output), 0);
    // One line for each hit and no heading: notes.txt and other.txt from Docs, and café.txt from
    // the volume itself.
    EXPECT_EQ(output.count('\n'), 3) << output.constData();
}

TEST_F(SearchCommandTest, WrongUsageExitsTwo)
{
    // Besides values out of range or unreadable, an option can be wrong for lack of another:
    // --date-to is refused here without --date, which says which date is meant.
    const QStringList wrong[] = {
        {QStringLiteral("--limit"), QStringLiteral("9")},
        {QStringLiteral("--limit"), QStringLiteral("10001")},
        {QStringLiteral("--attach"), QStringLiteral("video")},
        {QStringLiteral("--date"), QStringLiteral("modified"), QStringLiteral("--date-from"), QStringLiteral("May")},
        {QStringLiteral("--size-from"), QStringLiteral("-1")},
        {QStringLiteral("--date-to"), QStringLiteral("2024-01-01")},
        {QStringLiteral("x")},
    };
    for (const QStringList &args : wrong) {
        QByteArray output;
        EXPECT_EQ(Qrb(args, output), 2) << args.join(QLatin1Char(' ')).toStdString();
    }
    QByteArray output;
    // 99 is a well-formed ID that the catalogue does not have, so this is a failed request with
    // code 1 and not wrong usage.
    EXPECT_EQ(Qrb({QStringLiteral("99")}, output), 1);
}

} // namespace

namespace {

// Three catalogues, two of them in one folder, for the library and the searches
// over several catalogues.
class LibraryCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = TestSupport::NewFolder(QStringLiteral("library"));
        QDir().mkpath(m_folder + QStringLiteral("/deeper"));
        // The second file sits one folder deeper and has its extension in capitals, so finding it
        // takes both a descent into subfolders and a comparison that ignores case. The third lies
        // outside m_folder and must be added by itself.
        const QString files[] = {m_folder + QStringLiteral("/a.qrb"), m_folder + QStringLiteral("/deeper/b.QRB"),
                                 TestSupport::NewFolder(QStringLiteral("single")) + QStringLiteral("/c.qrb")};
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(TQORBDatabase::CreateDatabase(files[i]));
            // The database object ends with each turn of the loop, so no catalogue is still held
            // when the program runs.
            TQORBDatabase db;
            ASSERT_TRUE(db.Open(files[i]));
            const std::int32_t volume = db.CreateEntry(0);
            FilePtr folder = TQORBFile::Acquire(volume);
            folder->Name = QStringLiteral("Disk%1").arg(i);
            folder->Attributes = faVolume | faDirectory;
            db.WriteEntry(*folder);
            // Five files in each catalogue, photo0-0.jpg to photo2-4.jpg. The first number tells
            // the catalogue and the second the file, so a pattern can pick one file from each.
            for (int k = 0; k < 5; ++k) {
                FilePtr file = TQORBFile::Acquire(db.CreateEntry(volume));
                file->Name = QStringLiteral("photo%1-%2.jpg").arg(i).arg(k);
                db.WriteEntry(*file);
            }
            m_catalogues << files[i];
        }
    }

    // Takes the whole command line, since these tests also call "library" and name several
    // catalogues.
    static int Qrb(const QStringList &args, QByteArray &output)
    {
        return TestSupport::Run(TestSupport::BinaryDir() + QStringLiteral("/src/cli/qrb"), args, &output);
    }

    // catalogue -> names of its hits, from search --json output.
    static std::map<QString, QStringList> HitsByCatalogue(const QByteArray &output)
    {
        // A catalogue without hits gets no key, and output that is not JSON gives an empty map, so
        // comparing the whole map also catches a missing catalogue.
        std::map<QString, QStringList> hits;
        for (const QJsonValue &hit : QJsonDocument::fromJson(output).array())
            hits[hit.toObject().value(QStringLiteral("catalogue")).toString()]
                << hit.toObject().value(QStringLiteral("name")).toString();
        return hits;
    }

    QString m_folder;
    QStringList m_catalogues;
};

TEST_F(LibraryCommandTest, LibraryListsFilesAndFoldersAndSearchCoversThemAll)
{
    QByteArray output;
    // Relies on a library that is still empty: the search fails with code 1 and its message names
    // the command that fills it.
    ASSERT_EQ(Qrb({QStringLiteral("search"), QStringLiteral("--library")}, output), 1);
    EXPECT_TRUE(output.contains("qrb library add")) << output.constData();

    ASSERT_EQ(Qrb({QStringLiteral("library"), QStringLiteral("add"), m_folder, m_catalogues[2]}, output), 0) << output.constData();
    // Adding a listed folder again succeeds without a second item, and the missing path after it
    // fails without adding one. The two items counted below prove both.
    ASSERT_EQ(Qrb({QStringLiteral("library"), QStringLiteral("add"), m_folder}, output), 0) << "listed once";
    EXPECT_EQ(Qrb({QStringLiteral("library"), QStringLiteral("add"), m_folder + QStringLiteral("/none")}, output), 1);
    ASSERT_EQ(Qrb({QStringLiteral("library"), QStringLiteral("list"), QStringLiteral("--json")}, output), 0);
    const QJsonArray items = QJsonDocument::fromJson(output).array();
    ASSERT_EQ(items.size(), 2) << output.constData();
    EXPECT_EQ(items.at(0)[QStringLiteral("kind")].toString(), QStringLiteral("folder"));
    EXPECT_EQ(items.at(0)[QStringLiteral("catalogues")].toArray().size(), 2) << "below the folder, any case of .qrb";
    EXPECT_EQ(items.at(1)[QStringLiteral("kind")].toString(), QStringLiteral("file"));

    ASSERT_EQ(Qrb({QStringLiteral("search"), QStringLiteral("--library"), QStringLiteral("--include"),
                   QStringLiteral("photo*-1.jpg"), QStringLiteral("--json")}, output), 0) << output.constData();
    std::map<QString, QStringList> expected;
    for (int i = 0; i < 3; ++i)
        expected[m_catalogues[i]] = QStringList{QStringLiteral("photo%1-1.jpg").arg(i)};
    EXPECT_EQ(HitsByCatalogue(output), expected) << output.constData();

    // The limit counts over every catalogue, which come in the library's order.
    ASSERT_EQ(Qrb({QStringLiteral("search"), QStringLiteral("--library"), QStringLiteral("--include"),
                   QStringLiteral("*.jpg"), QStringLiteral("--limit"), QStringLiteral("12"), QStringLiteral("--json")}, output), 0);
    // The limit of 12 is used up in order: five hits each from the two catalogues of the folder
    // leave two for the last. A limit counted per catalogue would give 15.
    const std::map<QString, QStringList> limited = HitsByCatalogue(output);
    ASSERT_EQ(limited.size(), 3u) << output.constData();
    EXPECT_EQ(limited.at(m_catalogues[0]).size() + limited.at(m_catalogues[1]).size(), 10);
    EXPECT_EQ(limited.at(m_catalogues[2]).size(), 2);

    ASSERT_EQ(Qrb({QStringLiteral("library"), QStringLiteral("remove"), m_folder}, output), 0);
    // Removing is not repeatable the way adding is: the second call finds nothing to remove and
    // returns 1.
    EXPECT_EQ(Qrb({QStringLiteral("library"), QStringLiteral("remove"), m_folder}, output), 1) << "no longer listed";
    ASSERT_EQ(Qrb({QStringLiteral("library"), QStringLiteral("list")}, output), 0);
    EXPECT_EQ(output, (m_catalogues[2] + QStringLiteral("\tfile\n")).toUtf8());
}

TEST_F(LibraryCommandTest, NamedCataloguesCarryTheirNameAndAMissingOneIsSkipped)
{
    QByteArray output;
    const QString missing = m_folder + QStringLiteral("/gone.qrb");
    // The missing catalogue turns the exit code to 1, yet the ones before and after it are still
    // searched and their hits printed.
    ASSERT_EQ(Qrb({QStringLiteral("search"), m_catalogues[0], missing, m_catalogues[2], QStringLiteral("--include"),
                   QStringLiteral("photo?-4.jpg"), QStringLiteral("--explain")}, output), 1);
    const QList<QByteArray> lines = output.split('\n');
    QStringList hits;
    QStringList notes;
    // Notes and hits arrive in the same output and are told apart by the "qrb: " prefix. In a hit
    // line, field 0 is the catalogue and field 5 the name.
    for (const QByteArray &line : lines) {
        if (line.startsWith("qrb: "))
            notes << QString::fromUtf8(line);
        else if (!line.isEmpty())
            hits << QString::fromUtf8(line.split('\t').at(0) + '|' + line.split('\t').at(5));
    }
    EXPECT_EQ(hits, QStringList({m_catalogues[0] + QStringLiteral("|photo0-4.jpg"),
                                 m_catalogues[2] + QStringLiteral("|photo2-4.jpg")})) << output.constData();
    // One note for each catalogue named, in the order of the arguments, so the missing one is the
    // second.
    ASSERT_EQ(notes.size(), 3) << output.constData();
    EXPECT_TRUE(notes[0].contains(QStringLiteral("index rebuilt (no index yet)"))) << notes[0].toStdString();
    EXPECT_TRUE(notes[1].contains(missing) && notes[1].contains(QStringLiteral("not searched"))) << notes[1].toStdString();

    // The second time each catalogue answers from its index.
    ASSERT_EQ(Qrb({QStringLiteral("search"), m_catalogues[0], m_catalogues[2], QStringLiteral("--explain")}, output), 0);
    EXPECT_EQ(output.count(": index\n"), 2) << output.constData();
}

} // namespace
