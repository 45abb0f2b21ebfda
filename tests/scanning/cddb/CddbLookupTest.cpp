// The audio-CD lookup: the disc identifier and commands of the track table, the
// reply handling against a CDDB server of the test's own (several matches, one, none
// and no answer), and the album written to a real catalogue.

#include "catalogue/QORBDatabase.h"
#include "scanning/cddb/CddbLookup.h"
#include "scanning/cddb/DiscToc.h"
#include "scanning/cddb/OpticalDrives.h"
#include "support/CddbTestServer.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace quorbis;

namespace {

// Takes each track as a pair of start and length in CD frames, 75 to the second, and appends them
// in the given order. Entry is not filled, so tests that need entry IDs set them themselves.
ScanTracks Tracks(std::initializer_list<std::pair<int, int>> startAndLength)
{
    ScanTracks tracks;
    for (const auto &[start, length] : startAndLength) {
        const auto i = static_cast<std::size_t>(tracks.Count++);
        tracks.Start[i] = start;
        tracks.Length[i] = length;
    }
    return tracks;
}

// The disc of the examples: three tracks, 1000 seconds.
ScanTracks ExampleDisc()
{
    // The tracks join without gaps: 150 + 19850 = 20000, 20000 + 25000 = 45000, and 45000 + 30000
    // = 75000 frames, which is 1000 seconds at 75 frames each.
    return Tracks({{150, 19850}, {20000, 25000}, {45000, 30000}});
}

// Serves as the raw reply of the test server and, decoded, as input for CddbValue and
// WriteCddbAlbum. It holds several edge cases: a fourth title for a disc of three tracks, an empty
// EXTD, and extra text for the second track alone, as TTITLE and EXTT count from 0.
const QByteArray kRead1 = "210 rock 1603e603 CD database entry follows (until terminating `.')\r\n"
                          "# xmcd\r\nDISCID=1603e603\r\nDTITLE=Talvern Trio / Northern Lights\r\nDYEAR=1998\r\n"
                          "DGENRE=Folk\r\nTTITLE0=Dawn\r\nTTITLE1=Fjord\r\nTTITLE2=Aurora\r\nTTITLE3=Hidden track\r\n"
                          "EXTD=\r\nEXTT0=\r\nEXTT1=live take\r\nEXTT2=\r\nPLAYORDER=\r\n.\r\n";
const QByteArray kRead2 = "210 misc 1603e603 CD database entry follows\r\nDTITLE=Other / Album\r\nTTITLE0=One\r\n.\r\n";

// Turns the asynchronous lookup into a call that waits: the result arrives through the callback,
// and the loop keeps Qt's events running until it is there or 30 seconds have passed.
CddbLookup::Outcome RunLookup(CddbLookup &lookup, const CddbConnection &connection)
{
    std::optional<CddbLookup::Outcome> outcome;
    lookup.Start(ExampleDisc(), connection, [&outcome](CddbLookup::Outcome result) { outcome = result; });
    QElapsedTimer clock;
    clock.start();
    while (!outcome && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Without a result in time the function returns Failed, just as for a real failure. This check
    // keeps the two apart, so a test that expects Failed does not pass when the callback was never
    // called.
    EXPECT_TRUE(outcome.has_value());
    return outcome.value_or(CddbLookup::Outcome::Failed);
}

} // namespace

TEST(CddbDiscTest, IdentifierAndCommands)
{
    const ScanTracks disc = ExampleDisc();
    // The tracks start at seconds 2, 266 and 600, with digit sums 2 + 14 + 6 = 22, hex 16. From
    // the first start to the end of the last track are 1000 - 2 = 998 seconds, hex 03e6. The last
    // two digits are the track count, 03.
    EXPECT_EQ(CddbDiscId(disc), QStringLiteral("1603e603"));
    // The end of the last track, 75000 / 75, with the two seconds before the first track counted
    // in.
    EXPECT_EQ(CddbDiscLength(disc), 1000);
    EXPECT_EQ(CddbQueryCommand(disc, QStringLiteral("example.org")),
              QStringLiteral("cmd=cddb+query+1603e603+3+150+20000+45000+1000&hello=guest+example.org+Quorbis+1.0&proto=5"));
    EXPECT_EQ(CddbReadCommand(QStringLiteral("rock"), QStringLiteral("1603e603"), QStringLiteral("example.org")),
              QStringLiteral("cmd=cddb+read+rock+1603e603&hello=guest+example.org+Quorbis+1.0&proto=5"));

    // Track files come in the folder's order; the disc's order counts.
    ScanTracks listed = Tracks({{45000, 30000}, {150, 19850}, {20000, 25000}});
    // The entry IDs must move with their tracks: 5 belongs to the start at 150 and comes first, 7
    // to the start at 45000 and comes last.
    listed.Entry = {7, 5, 6};
    SortTracks(listed);
    EXPECT_EQ(CddbDiscId(listed), QStringLiteral("1603e603"));
    EXPECT_EQ(listed.Entry[0], 5);
    EXPECT_EQ(listed.Entry[2], 7);

    // Digit sums of 300 in all: the checksum byte is 300 mod 255 = 45.
    ScanTracks many;
    many.Count = 12;
    for (std::size_t i = 0; i < 11; ++i)
        many.Start[i] = 999 * 75; // digit sum 27
    many.Start[11] = 3 * 75 + 74;  // digit sum 3
    many.Length[11] = 75;
    // Eleven sums of 27 and one of 3 make 300. A remainder by 256 would give 2c, and rounding the
    // last start of 299 frames up to 4 seconds would give 2e. The starts do not ascend as on a
    // real disc, so just the checksum digits are compared.
    EXPECT_EQ(CddbDiscId(many).left(2), QStringLiteral("2d"));
}

TEST(CddbDiscTest, ReplyReading)
{
    const QString query = QStringLiteral("211 Found inexact matches, list follows (until terminating `.')\r\n"
                                         "rock 1603E603 Talvern Trio / Northern Lights \r\n"
                                         "misc 1603e603 Other / Album\r\n.\r\n");
    // The status line and the closing dot are not matches. Category and identifier are the first
    // two words, the identifier keeping its case, and the rest is the title without its trailing
    // blank.
    const std::vector<CddbMatch> matches = CddbMatches(query);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].Category, QStringLiteral("rock"));
    EXPECT_EQ(matches[0].Id, QStringLiteral("1603E603"));
    EXPECT_EQ(matches[0].Title, QStringLiteral("Talvern Trio / Northern Lights"));
    EXPECT_EQ(matches[1].Title, QStringLiteral("Other / Album"));

    const QString read = QString::fromUtf8(kRead1);
    // Keys are found whatever their case.
    EXPECT_EQ(CddbValue(read, QStringLiteral("dtitle")), QStringLiteral("Talvern Trio / Northern Lights"));
    EXPECT_EQ(CddbValue(read, QStringLiteral("TTITLE2")), QStringLiteral("Aurora"));
    // An empty QString equals a null one, so a key with no value and, below, a key that is absent
    // look the same to the caller.
    EXPECT_EQ(CddbValue(read, QStringLiteral("EXTD")), QString());
    EXPECT_EQ(CddbValue(read, QStringLiteral("TTITLE9")), QString());

    QByteArray huge(70000, 'a');
    EXPECT_EQ(CddbReplyText(huge).size(), 65535);
    // The text ends at the first zero byte; the explicit length of 11 is what gets that byte and
    // the tail into the array.
    EXPECT_EQ(CddbReplyText(QByteArray("200 ok\0tail", 11)), QStringLiteral("200 ok"));
}

TEST(CddbLookupTest, AgainstALocalServer)
{
    CddbTestServer server;
    CddbConnection connection;
    connection.Server = server.Address();
    connection.HelloHost = QStringLiteral("example.org");

    // 211: every match is read, in reply order.
    server.Answer(QStringLiteral("cmd=cddb+query+"),
                  "211 Found inexact matches, list follows (until terminating `.')\r\n"
                  "rock 1603e603 Talvern Trio / Northern Lights\r\nmisc 1603e603 Other / Album\r\n.\r\n");
    // Replies are chosen by how the command begins, so the two reads can be answered differently
    // by category.
    server.Answer(QStringLiteral("cmd=cddb+read+rock+"), kRead1);
    server.Answer(QStringLiteral("cmd=cddb+read+misc+"), kRead2);
    CddbLookup lookup;
    EXPECT_EQ(RunLookup(lookup, connection), CddbLookup::Outcome::Found);
    ASSERT_EQ(lookup.Albums().size(), 2u);
    EXPECT_EQ(lookup.Albums()[0].Title, QStringLiteral("Talvern Trio / Northern Lights"));
    EXPECT_EQ(lookup.Albums()[0].Content, QString::fromUtf8(kRead1));
    EXPECT_EQ(lookup.Albums()[1].Content, QString::fromUtf8(kRead2));
    // One query and one read for each of the two matches.
    ASSERT_EQ(server.Requests().size(), 3u);
    const CddbTestServer::Request &first = server.Requests().front();
    EXPECT_TRUE(first.head.startsWith("POST /~cddb/cddb.cgi HTTP/1.")) << first.head.constData();
    EXPECT_TRUE(first.head.contains("User-Agent: Quorbis\r\n"));
    EXPECT_TRUE(first.head.contains("Accept: text/plain, text/html"));
    EXPECT_EQ(first.body,
              "cmd=cddb+query+1603e603+3+150+20000+45000+1000&hello=guest+example.org+Quorbis+1.0&proto=5");
    EXPECT_EQ(server.Requests()[1].body, "cmd=cddb+read+rock+1603e603&hello=guest+example.org+Quorbis+1.0&proto=5");

    // 200: the one exact match.
    server.Answer(QStringLiteral("cmd=cddb+query+"), "200 rock 1603e603 Talvern Trio / Northern Lights\r\n");
    EXPECT_EQ(RunLookup(lookup, connection), CddbLookup::Outcome::Found);
    // A new run starts with an empty list: the two albums of the run before are gone.
    ASSERT_EQ(lookup.Albums().size(), 1u);

    // 202: no match; and a server that never answers.
    server.Answer(QStringLiteral("cmd=cddb+query+"), "202 No match for disc ID 1603e603.\r\n");
    EXPECT_EQ(RunLookup(lookup, connection), CddbLookup::Outcome::NoResults);
    EXPECT_TRUE(lookup.Albums().empty());
    // No answer is registered with this server, so the lookup itself has to give up, within the 30
    // seconds RunLookup waits.
    CddbTestServer silent;
    connection.Server = silent.Address();
    EXPECT_EQ(RunLookup(lookup, connection), CddbLookup::Outcome::Failed);
}

TEST(CddbLookupTest, AccentedTitlesAreDecodedAsTheProtocolLevelAskedForSays)
{
    const QString title = QStringLiteral("Mötley Trío / Café Ñandú");
    // Up to level 5 the server sends Latin-1, from level 6 on UTF-8: ö is the single byte F6 in
    // the first and C3 B6 in the second. Decoding by the wrong level would garble the titles
    // compared below.
    const auto encoded = [](const QString &text, int level) { return level >= 6 ? text.toUtf8() : text.toLatin1(); };
    for (const int level : {5, 6}) {
        SCOPED_TRACE(level);
        CddbTestServer server;
        CddbConnection connection;
        connection.Server = server.Address();
        connection.ProtocolLevel = level;
        server.Answer(QStringLiteral("cmd=cddb+query+"), "200 rock 1603e603 " + encoded(title, level) + "\r\n");
        server.Answer(QStringLiteral("cmd=cddb+read+rock+"),
                      "210 rock 1603e603 entry\r\nDTITLE=" + encoded(title, level) + "\r\nTTITLE0="
                          + encoded(QStringLiteral("Señal"), level) + "\r\n.\r\n");
        CddbLookup lookup;
        ASSERT_EQ(RunLookup(lookup, connection), CddbLookup::Outcome::Found);
        ASSERT_EQ(lookup.Albums().size(), 1u);
        EXPECT_EQ(lookup.Albums()[0].Title, title);
        EXPECT_EQ(CddbValue(lookup.Albums()[0].Content, QStringLiteral("TTITLE0")), QStringLiteral("Señal"));
        ASSERT_FALSE(server.Requests().empty());
        EXPECT_TRUE(server.Requests().front().body.endsWith("&proto=" + QByteArray::number(level)));
    }
}

TEST(CddbLookupTest, AlbumWrittenToTheScannedEntries)
{
    const QString fileName = TestSupport::NewFolder(QStringLiteral("album")) + QStringLiteral("/cd.qrb");
    ASSERT_TRUE(TQORBDatabase::CreateDatabase(fileName));
    TQORBDatabase db;
    ASSERT_TRUE(db.Open(fileName));
    // Creates the entry first, because its ID is needed to acquire the file object. The properties
    // are stored with the notes, so WriteEntry alone would not keep them.
    const auto add = [&db](std::int32_t parent, const QString &name, const QString &properties) {
        FilePtr file = TQORBFile::Acquire(db.CreateEntry(parent));
        file->Name = name;
        file->Properties = properties;
        db.WriteEntry(*file);
        db.WriteNotes(*file);
        return file->ID;
    };
    const std::int32_t root = add(0, QStringLiteral("CD"), QStringLiteral("Serial=1234"));
    ScanTracks disc = ExampleDisc();
    for (int i = 0; i < 3; ++i)
        disc.Entry[static_cast<std::size_t>(i)] = add(root, QStringLiteral("Track0%1.cda").arg(i + 1), {});

    // An empty reply must leave the properties as they were.
    WriteCddbAlbum(db, root, disc, QString());
    const auto properties = [&db](std::int32_t id) {
        FilePtr file = TQORBFile::Acquire(id);
        db.ReadNotes(*file);
        return file->Properties;
    };
    EXPECT_EQ(properties(root), QStringLiteral("Serial=1234"));

    // Album lines are added after the existing properties, so Serial stays in front. The empty
    // EXTD produces no line.
    WriteCddbAlbum(db, root, disc, QString::fromUtf8(kRead1));
    EXPECT_EQ(properties(root), QStringLiteral("Serial=1234\r\nCDDB Title=Talvern Trio / Northern Lights\r\n"
                                               "CDDB Year=1998\r\nCDDB Genre=Folk"));
    // Track entries are matched by position: Entry[0] gets TTITLE0, Entry[1] gets TTITLE1 and the
    // one extra text that is not empty.
    EXPECT_EQ(properties(disc.Entry[0]), QStringLiteral("CDDB Title=Dawn"));
    EXPECT_EQ(properties(disc.Entry[1]), QStringLiteral("CDDB Title=Fjord\r\nCDDB Extra=live take"));
    EXPECT_EQ(properties(disc.Entry[2]), QStringLiteral("CDDB Title=Aurora")); // the fourth title has no track
}

TEST(DiscTocTest, AudioTracksOfATableOfContents)
{
    // Three audio tracks, a data track of an enhanced CD, the lead-out.
    const std::vector<TocEntry> toc = {
        {1, false, 0}, {2, false, 19850}, {3, false, 44850}, {4, true, 74850}, {0xAA, false, 90000}};
    // Table positions count from 0 and track starts from 150, so 19850 becomes 20000. A length
    // runs to the next entry of any kind: the third track ends at the data track, 74850 - 44850 =
    // 30000, and not at the lead-out. The data track is left out of the count but still needed for
    // that.
    const ScanTracks tracks = AudioTracksOfToc(toc);
    ASSERT_EQ(tracks.Count, 3);
    EXPECT_EQ(tracks.Start[0], 150);
    EXPECT_EQ(tracks.Start[1], 20000);
    EXPECT_EQ(tracks.Length[1], 25000);
    EXPECT_EQ(tracks.Start[2], 45000);
    EXPECT_EQ(tracks.Length[2], 30000);
    EXPECT_EQ(CddbDiscId(tracks), QStringLiteral("1603e603"));
    EXPECT_EQ(AudioTracksOfToc({}).Count, 0);
    EXPECT_EQ(AudioTracksOfToc({{0xAA, false, 100}}).Count, 0); // a lead-out alone

    // No drive behind a plain folder or file.
    const QString folder = TestSupport::NewFolder(QStringLiteral("notadrive"));
    EXPECT_EQ(OpticalDeviceOf(folder), QString());
    // A device node, but no optical drive: the callers get an empty name and an empty table.
    EXPECT_EQ(OpticalDeviceOf(QStringLiteral("/dev/null")), QString());
    EXPECT_TRUE(ReadDiscToc(QStringLiteral("/dev/null")).empty());
}

TEST(DiscTocTest, TrackEntriesStandInForTrackFiles)
{
    const QString fileName = TestSupport::NewFolder(QStringLiteral("toc")) + QStringLiteral("/cd.qrb");
    ASSERT_TRUE(TQORBDatabase::CreateDatabase(fileName));
    TQORBDatabase db;
    ASSERT_TRUE(db.Open(fileName));
    const std::int32_t root = db.CreateEntry(0);
    const std::vector<TocEntry> toc = {{1, false, 0}, {2, true, 19850}, {3, false, 44850}, {0xAA, false, 74850}};
    ScanTracks tracks = AudioTracksOfToc(toc);
    // Fills tracks.Entry with the IDs of the new entries, which are read back below and which
    // WriteCddbAlbum takes its targets from.
    WriteTrackEntries(db, root, tracks, toc);
    TQORBFileList children;
    ASSERT_EQ(db.ReadChildren(root, children), 2);
    QStringList names;
    for (int i = 0; i < children.Count(); ++i)
        names << children.Items(i).Name;
    // Sorted so that the check does not depend on the order in which children are read.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Track01.cda"), QStringLiteral("Track03.cda")}));
    // The index counts audio tracks while the name and the property use the number on the disc:
    // with track 2 holding data, Entry[1] is track 3.
    FilePtr third = TQORBFile::Acquire(tracks.Entry[1]);
    ASSERT_TRUE(db.ReadEntry(*third) && db.ReadNotes(*third));
    EXPECT_EQ(third->Name, QStringLiteral("Track03.cda"));
    EXPECT_TRUE(third->Properties.startsWith(QStringLiteral("Track number=3\r\n")));
}

TEST(OpticalDrivesTest, DrivesAreTheOpticalBlockDevicesWithTheirModels)
{
    // A system folder of the test's own: two optical drives and a disk.
    const QString sys = TestSupport::NewFolder(QStringLiteral("sys"));
    TestSupport::WriteFile(sys + QStringLiteral("/block/sr1/device/model"), "DVD-RW  DRW-24\n");
    TestSupport::WriteFile(sys + QStringLiteral("/block/sr0/device/model"), "CD-ROM\n");
    TestSupport::WriteFile(sys + QStringLiteral("/block/sda/device/model"), "Disk\n");
    const QString dev = TestSupport::NewFolder(QStringLiteral("dev"));
    // Both folders are parameters, so the result does not depend on the drives of the machine
    // running the test. The disk sda is left out although it has a model file, and sr0 comes first
    // although sr1 was written first.
    const std::vector<OpticalDrive> drives = ListOpticalDrives(sys, dev);
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].Device, dev + QStringLiteral("/sr0"));
    EXPECT_EQ(drives[0].Model, QStringLiteral("CD-ROM"));
    // The line end is removed and the double blank inside the model name becomes a single one.
    EXPECT_EQ(drives[1].Model, QStringLiteral("DVD-RW DRW-24"));
    // No device to ask: what it holds is not known, nothing of it is mounted.
    EXPECT_EQ(drives[1].Disc, DiscKind::Unknown);
    EXPECT_TRUE(drives[1].MountPoint.isEmpty());
    // A file that is no drive is not asked as one.
    TestSupport::WriteFile(dev + QStringLiteral("/sr0"), "plain");
    // The path now exists but is a regular file, so the answer stays the same as for the absent
    // device above.
    EXPECT_EQ(DiscKindOf(dev + QStringLiteral("/sr0")), DiscKind::Unknown);
}
