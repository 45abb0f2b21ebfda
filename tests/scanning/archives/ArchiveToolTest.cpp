// Archives written by the real tools of this machine, compared with what those
// tools (or 7z, which reads them all, or bsdtar for the formats read through
// libarchive) list.

#include "ArchiveListing.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>
#include <ctime>
#include <map>

using namespace quorbis;

using namespace ArchiveTesting;

namespace {

const QString kStamp = QStringLiteral("2021-03-04 05:06:08");

// Every tool writes times in UTC here, so DOS times equal the files' times.
void UseUtc()
{
    qputenv("TZ", "UTC");
    tzset();
}

// The fixture: docs/readme.txt (13 bytes), a.bin (1000), Dir/b.txt (3), all dated kStamp.
QString MakeFixture()
{
    UseUtc();
    const QString folder = TestSupport::NewFolder(QStringLiteral("fixture"));
    TestSupport::WriteFile(folder + QStringLiteral("/docs/readme.txt"), QByteArray("hello readme\n"));
    QByteArray binary;
    for (int i = 0; i < 1000; ++i)
        binary.append(static_cast<char>(i * 7 + 3));
    TestSupport::WriteFile(folder + QStringLiteral("/a.bin"), binary);
    TestSupport::WriteFile(folder + QStringLiteral("/Dir/b.txt"), QByteArray("bbb"));
    EXPECT_EQ(TestSupport::Run(QStringLiteral("touch"),
                               {QStringLiteral("-d"), kStamp, folder + QStringLiteral("/docs/readme.txt"),
                                folder + QStringLiteral("/a.bin"), folder + QStringLiteral("/Dir/b.txt"),
                                folder + QStringLiteral("/docs"), folder + QStringLiteral("/Dir")}),
              0);
    return folder;
}

// Runs a shell command in folder; fails the test when it fails.
void Shell(const QString &folder, const QString &command)
{
    QByteArray output;
    const int code = TestSupport::Run(QStringLiteral("sh"),
                                      {QStringLiteral("-c"), QStringLiteral("cd '%1' && %2").arg(folder, command)},
                                      &output);
    ASSERT_EQ(code, 0) << command.toStdString() << "\n" << output.toStdString();
}

// Files (not folders) with their sizes as 7z lists them.
std::map<QString, std::int64_t> SevenZipFiles(const QString &archive)
{
    QByteArray output;
    EXPECT_EQ(TestSupport::Run(QStringLiteral("7z"), {QStringLiteral("l"), QStringLiteral("-slt"), archive}, &output), 0);
    std::map<QString, std::int64_t> files;
    QString path;
    bool folder = false;
    const qsizetype start = output.indexOf("\n----------");
    for (const QByteArray &rawLine : output.mid(start).split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(QLatin1String("Path = ")))
            path = line.mid(7).replace(QLatin1Char('\\'), QLatin1Char('/'));
        else if (line.startsWith(QLatin1String("Folder = ")))
            folder = line.endsWith(QLatin1Char('+'));
        else if (line.startsWith(QLatin1String("Size = ")) && !folder && !path.isEmpty())
            files[path] = line.mid(7).toLongLong();
        if (line.isEmpty()) {
            path.clear();
            folder = false;
        }
    }
    return files;
}

// Files (not folders) with their sizes as bsdtar lists them ("-rw-r--r-- 0 user
// group SIZE Mon DD HH:MM NAME"; the fixture's names hold no spaces).
std::map<QString, std::int64_t> BsdtarFiles(const QString &archive)
{
    QByteArray output;
    EXPECT_EQ(TestSupport::Run(QStringLiteral("bsdtar"), {QStringLiteral("-tvf"), archive}, &output), 0);
    std::map<QString, std::int64_t> files;
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 9 && !line.startsWith('d'))
            files[QString::fromUtf8(fields.last())] = fields[4].toLongLong();
    }
    return files;
}

std::map<QString, std::int64_t> ListedFiles(const Listing &listing)
{
    std::map<QString, std::int64_t> files;
    for (const ListedMember &file : listing.Files())
        files[file.Path] = file.Size;
    return files;
}

struct ToolCase {
    const char *Label;
    const char *Archive;
    const char *Command; // %1 is the archive's name
    bool ListedByBsdtar = false; // the expected listing is bsdtar's, not 7z's
};

// Runs the tool's command in folder; the path of the archive it wrote.
QString MakeArchive(const ToolCase &tool, const QString &folder)
{
    const QString archive = QString::fromUtf8(tool.Archive);
    Shell(folder, QString::fromUtf8(tool.Command).arg(archive));
    return folder + QLatin1Char('/') + archive;
}

class ArchiveToolTest : public testing::TestWithParam<ToolCase> {};

TEST_P(ArchiveToolTest, MembersEqualTheToolsListing)
{
    const ToolCase &tool = GetParam();
    const QString folder = MakeFixture();
    const QString path = MakeArchive(tool, folder);

    const Listing listing = ListArchiveFile(path);
    const std::map<QString, std::int64_t> expected = tool.ListedByBsdtar ? BsdtarFiles(path) : SevenZipFiles(path);
    ASSERT_EQ(expected.size(), 3U);
    EXPECT_EQ(ListedFiles(listing), expected);
    for (const ListedMember &file : listing.Files()) {
        EXPECT_EQ(file.Modified, kStamp) << file.Path.toStdString();
        EXPECT_EQ(file.Attributes & 0xFFFF0000, 0U) << file.Path.toStdString();
    }
    for (const char *name : {"docs", "Dir"}) {
        const ListedMember *dir = listing.Find(QString::fromUtf8(name));
        ASSERT_NE(dir, nullptr) << name;
        EXPECT_NE(dir->Attributes & 0x10, 0U);
    }
    // Every member counts once; folders made only from paths (0x90) do not.
    int members = 0;
    for (const ListedMember &entry : listing.Entries)
        members += entry.Attributes == 0x90 ? 0 : 1;
    EXPECT_EQ(listing.FilesScanned, members);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ArchiveToolTest,
    testing::Values(ToolCase{"zip", "t.zip", "zip -q -r %1 docs a.bin Dir"},
                    ToolCase{"zip_no_folders", "t.zip", "zip -q -r -D %1 docs a.bin Dir"},
                    ToolCase{"jar_7z", "t.jar", "7z a -bd -tzip %1 docs a.bin Dir >/dev/null"},
                    ToolCase{"tar", "t.tar", "tar -cf %1 docs a.bin Dir"},
                    ToolCase{"tar_7z", "t.tar", "7z a -bd -ttar %1 docs a.bin Dir >/dev/null"},
                    ToolCase{"arj", "t.arj", "arj a %1 -r a.bin docs Dir >/dev/null"},
                    ToolCase{"lha", "t.lzh", "lha a %1 docs a.bin Dir >/dev/null"},
                    ToolCase{"gcab", "t.cab", "gcab -c %1 a.bin docs/readme.txt Dir/b.txt"},
                    // Read through libarchive.
                    ToolCase{"tar_gz", "t.tar.gz", "tar -czf %1 docs a.bin Dir", true},
                    ToolCase{"tgz", "t.tgz", "tar -czf %1 docs a.bin Dir", true},
                    ToolCase{"tar_bz2", "t.tar.bz2", "tar -cjf %1 docs a.bin Dir", true},
                    ToolCase{"tar_xz", "t.tar.xz", "tar -cJf %1 docs a.bin Dir", true},
                    ToolCase{"tar_zst", "t.tar.zst", "tar --zstd -cf %1 docs a.bin Dir", true},
                    ToolCase{"7z", "t.7z", "7z a -bd %1 docs a.bin Dir >/dev/null", true},
                    ToolCase{"iso", "t.iso",
                             "mkdir image && cp -a docs a.bin Dir image/ && genisoimage -quiet -R -o %1 image", true},
                    ToolCase{"cpio", "t.cpio", "find docs a.bin Dir | cpio --quiet -o -H newc > %1", true}),
    [](const testing::TestParamInfo<ToolCase> &param) { return std::string(param.param.Label); });

TEST(ArchiveToolEdges, ZipFolderRecordUpdatesTheFolderAndPathsCreateOne)
{
    const QString folder = MakeFixture();
    Shell(folder, QStringLiteral("zip -q -r with.zip docs && zip -q -r -D without.zip docs"));
    // "docs/" is a folder record: its date and its DOS attributes plus 0x10, not the
    // Unix mode zip keeps in the high half.
    const Listing with = ListArchiveFile(folder + QStringLiteral("/with.zip"));
    ASSERT_NE(with.Find(QStringLiteral("docs")), nullptr);
    EXPECT_EQ(with.Find(QStringLiteral("docs"))->Attributes, 0x10U);
    EXPECT_EQ(with.Find(QStringLiteral("docs"))->Modified, kStamp);
    EXPECT_EQ(with.Entries.size(), 2U);
    // Only docs/readme.txt: the folder is made from the path.
    const Listing without = ListArchiveFile(folder + QStringLiteral("/without.zip"));
    ASSERT_EQ(without.Entries.size(), 2U);
    EXPECT_EQ(without.Entries[0].Path, QStringLiteral("docs"));
    EXPECT_EQ(without.Entries[0].Attributes, 0x90U);
    EXPECT_EQ(without.Entries[0].Modified, QString());
    EXPECT_EQ(without.Entries[1].Path, QStringLiteral("docs/readme.txt"));
    EXPECT_EQ(without.FilesScanned, 1);
}

TEST(ArchiveToolEdges, GzipWithAndWithoutStoredName)
{
    const QString folder = MakeFixture();
    Shell(folder, QStringLiteral("gzip -c a.bin > named.gz && gzip -n -c < docs/readme.txt > plain.gzip"));
    const Listing named = ListArchiveFile(folder + QStringLiteral("/named.gz"));
    ASSERT_EQ(named.Entries.size(), 1U);
    EXPECT_EQ(named.Entries[0].Path, QStringLiteral("a.bin"));
    EXPECT_EQ(named.Entries[0].Size, 1000);
    EXPECT_EQ(named.Entries[0].Modified, kStamp);
    // No stored name: "file", the size from the last four bytes, no date.
    const Listing plain = ListArchiveFile(folder + QStringLiteral("/plain.gzip"));
    ASSERT_EQ(plain.Entries.size(), 1U);
    EXPECT_EQ(plain.Entries[0].Path, QStringLiteral("file"));
    EXPECT_EQ(plain.Entries[0].Size, 13);
    EXPECT_EQ(plain.Entries[0].Modified, QString());
}

TEST(ArchiveToolEdges, MultiVolumeNamesAndTruncatedArchives)
{
    const QString folder = MakeFixture();
    Shell(folder, QStringLiteral("arj a t.arj -r a.bin docs Dir >/dev/null && cp t.arj backup.a02 && "
                                 "zip -q -r -D t.zip a.bin docs Dir"));
    EXPECT_EQ(ListArchiveFile(folder + QStringLiteral("/backup.a02")).Files().size(), 3U);

    // Cut inside the last central record: the members read before the cut stay.
    const QByteArray zip = TestSupport::ReadFile(folder + QStringLiteral("/t.zip"));
    const qsizetype lastCentral = zip.lastIndexOf(QByteArray("PK\x01\x02", 4));
    const Listing cut = ListArchiveBytes(QStringLiteral("cut.zip"), zip.left(lastCentral + 20));
    EXPECT_EQ(cut.Files().size(), 2U);
    EXPECT_EQ(cut.FilesScanned, 2);
    for (const ListedMember &entry : cut.Entries)
        EXPECT_FALSE(entry.Path.isEmpty());

    // The same for a TAR cut in its last header.
    Shell(folder, QStringLiteral("tar -cf t.tar a.bin docs/readme.txt Dir/b.txt"));
    const QByteArray tar = TestSupport::ReadFile(folder + QStringLiteral("/t.tar"));
    const Listing tarCut = ListArchiveBytes(QStringLiteral("cut.tar"), tar.left(512 * 4 + 200));
    EXPECT_EQ(tarCut.Files().size(), 2U);
}

TEST(ArchiveToolEdges, InterruptedStopsAfterTheCurrentMember)
{
    const QString folder = MakeFixture();
    Shell(folder, QStringLiteral("tar -cf t.tar a.bin docs/readme.txt Dir/b.txt"));
    const Listing listing = ListArchiveFile(folder + QStringLiteral("/t.tar"), true);
    EXPECT_EQ(listing.Files().size(), 1U);
    EXPECT_EQ(listing.FilesScanned, 1);
}

// Members arrive in archive order, the files of one folder apart from each other;
// qrb info shows each folder's members in that order, below the folder.
TEST(ArchiveToolEdges, QrbInfoNestsMembersInArchiveOrder)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("order"));
    for (const char *file : {"b.txt", "x/1.txt", "a.txt", "x/y/2.txt", "x/0.txt", "x/y/3.txt"})
        TestSupport::WriteFile(folder + QLatin1Char('/') + QLatin1String(file), QByteArray("data"));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("z")));
    // Named one by one (no -r), so that zip keeps this order and adds only "z/" as a folder record.
    Shell(folder, QStringLiteral("zip -q order.zip b.txt x/1.txt a.txt x/y/2.txt x/0.txt z x/y/3.txt"));
    QByteArray output;
    ASSERT_EQ(TestSupport::Run(TestSupport::BinaryDir() + QStringLiteral("/src/cli/qrb"),
                               {QStringLiteral("info"), folder + QStringLiteral("/order.zip")}, &output),
              0)
        << output.constData();
    const qsizetype members = output.indexOf("Members:\n");
    ASSERT_GE(members, 0) << output.constData();
    QStringList shown;
    for (const QByteArray &line : output.mid(members).split('\n').mid(1))
        if (!line.isEmpty())
            shown << QString::fromUtf8(line.left(line.indexOf('\t')));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("  b.txt"), QStringLiteral("  x/"), QStringLiteral("    1.txt"),
                                  QStringLiteral("    y/"), QStringLiteral("      2.txt"), QStringLiteral("      3.txt"),
                                  QStringLiteral("    0.txt"), QStringLiteral("  a.txt"), QStringLiteral("  z/")}));
}

// Names as tools on Linux write them: UTF-8 without any flag, a path too long
// for the 100-byte name field (ustar prefix, GNU 'L' record, pax 'x' header).
const QString kUtf8Name = QStringLiteral("Grüße.txt");
const QString kLongFolder = QStringLiteral("ordner-") + QString(60, QLatin1Char('d')) + QStringLiteral("-Ä");
const QString kLongName = QStringLiteral("datei-") + QString(80, QLatin1Char('n')) + QStringLiteral("-ß.bin");
const QString kLongPath = kLongFolder + QLatin1Char('/') + kLongName;

QString MakeNamesFixture()
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("names"));
    TestSupport::WriteFile(folder + QLatin1Char('/') + kUtf8Name, QByteArray("hallo"));
    TestSupport::WriteFile(folder + QLatin1Char('/') + kLongPath, QByteArray(3000, 'l'));
    return folder;
}

class ArchiveNameToolTest : public testing::TestWithParam<ToolCase> {};

TEST_P(ArchiveNameToolTest, Utf8AndLongNamesReadAsWritten)
{
    const ToolCase &tool = GetParam();
    const QString folder = MakeNamesFixture();
    const std::map<QString, std::int64_t> expected = {{kUtf8Name, 5}, {kLongPath, 3000}};
    EXPECT_EQ(ListedFiles(ListArchiveFile(MakeArchive(tool, folder))), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ArchiveNameToolTest,
    testing::Values(ToolCase{"zip", "n.zip", "zip -q -r %1 Grüße.txt ordner-*"},
                    ToolCase{"tar_pax", "n.tar", "tar --format=pax -cf %1 Grüße.txt ordner-*"},
                    ToolCase{"tar_gnu", "n.tar", "tar --format=gnu -cf %1 Grüße.txt ordner-*"},
                    ToolCase{"tar_ustar", "n.tar", "tar --format=ustar -cf %1 Grüße.txt ordner-*"},
                    ToolCase{"tar_pax_global_header", "n.tar",
                              "python3 -c \"import tarfile; t = tarfile.open('%1', 'w', format=tarfile.PAX_FORMAT, "
                              "pax_headers={'comment': 'made for a test'}); t.add('Grüße.txt'); "
                              "t.add('ordner-' + 'd' * 60 + '-Ä'); t.close()\""}),
    [](const testing::TestParamInfo<ToolCase> &param) { return std::string(param.param.Label); });

// Members as qrb info shows them: name, size and children for each.
void CollectMembers(const QJsonArray &children, const QString &prefix, std::map<QString, std::int64_t> &files)
{
    for (const QJsonValue &value : children) {
        const QJsonObject child = value.toObject();
        const QString path = prefix + child.value(QStringLiteral("name")).toString();
        const QJsonArray below = child.value(QStringLiteral("children")).toArray();
        if ((child.value(QStringLiteral("attributes")).toInteger() & 0x10) == 0)
            files[path] = child.value(QStringLiteral("size")).toInteger();
        CollectMembers(below, path + QLatin1Char('/'), files);
    }
}

TEST(ArchiveToolEdges, QrbInfoShowsUtf8AndLongNames)
{
    const QString folder = MakeNamesFixture();
    Shell(folder, QStringLiteral("tar --format=pax -cf n.tar Grüße.txt ordner-* && zip -q -r n.zip Grüße.txt ordner-*"));
    const std::map<QString, std::int64_t> expected = {{kUtf8Name, 5}, {kLongPath, 3000}};
    for (const char *archive : {"n.tar", "n.zip"}) {
        // Only the JSON: whatever qrb says on stderr is not looked at here.
        QByteArray output;
        ASSERT_EQ(TestSupport::Run(QStringLiteral("sh"),
                                   {QStringLiteral("-c"), QStringLiteral("\"$0\" info \"$1\" --json 2>/dev/null"),
                                    TestSupport::BinaryDir() + QStringLiteral("/src/cli/qrb"),
                                    folder + QLatin1Char('/') + QLatin1String(archive)},
                                   &output),
                  0)
            << output.constData();
        std::map<QString, std::int64_t> files;
        CollectMembers(QJsonDocument::fromJson(output).object().value(QStringLiteral("children")).toArray(), QString(),
                       files);
        EXPECT_EQ(files, expected) << archive;
    }
}

TEST(ArchiveToolEdges, GzipStoredUtf8Name)
{
    const QString folder = MakeNamesFixture();
    Shell(folder, QStringLiteral("gzip -k Grüße.txt"));
    const Listing listing = ListArchiveFile(folder + QLatin1Char('/') + kUtf8Name + QStringLiteral(".gz"));
    ASSERT_EQ(listing.Entries.size(), 1U);
    EXPECT_EQ(listing.Entries[0].Path, kUtf8Name);
}

TEST(ArchiveToolEdges, TarCutWhileListedKeepsTheMembersBeforeTheCut)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("cut-while-read"));
    constexpr int kMembers = 10;
    QStringList names;
    for (int i = 0; i < kMembers; ++i) {
        names << QStringLiteral("m%1.bin").arg(i);
        TestSupport::WriteFile(folder + QLatin1Char('/') + names.last(), QByteArray(10000, 'x'));
    }
    Shell(folder, QStringLiteral("tar --format=ustar -cf t.tar ") + names.join(QLatin1Char(' ')));
    // Each member is a 512-byte header and 10 000 bytes of data in 20 blocks; the cut
    // falls on a page boundary, where the map turns to zeroes.
    constexpr qint64 kMemberSpan = 512 + 20 * 512;
    constexpr qint64 kPage = 4096;
    const qint64 cut = kMembers / 2 * kMemberSpan / kPage * kPage;
    int before = 0;
    for (int i = 0; i < kMembers; ++i)
        before += i * kMemberSpan + 512 <= cut ? 1 : 0;

    const Listing listing = ListArchiveCutAfterMapping(folder + QStringLiteral("/t.tar"), cut);
    ASSERT_EQ(listing.Entries.size(), static_cast<std::size_t>(before));
    for (int i = 0; i < before; ++i)
        EXPECT_EQ(listing.Entries[static_cast<std::size_t>(i)].Path, names[i]);
    EXPECT_EQ(listing.FilesScanned, before);
}

} // namespace
