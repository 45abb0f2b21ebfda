// qrb dupes over catalogues of two scanned folders that share some files.

#include "QrbProcess.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

// Folder A and folder B share big.dat and same.txt; report.doc is renamed.doc in B;
// notes.txt has the same name and size in both but not the same bytes; the member
// of pack.zip has same.txt's name and size; the empty files match nothing.
class QrbDupes : public ::testing::Test {
protected:
    // Runs once for the whole suite, and the tests only read what it makes; a test that changed a
    // catalogue would alter what later ones see. The order matters: folders first, then the
    // archive, then the scans that record them.
    static void SetUpTestSuite()
    {
        s_dir = TestSupport::NewFolder(QStringLiteral("dupes"));
        const QString a = s_dir + QStringLiteral("/A");
        const QString b = s_dir + QStringLiteral("/B");
        // Kept after the set-up because the JSON test hashes these bytes again. At 3000 bytes it
        // is also the one shared file that passes --min-size 2.
        s_big = QByteArray(3000, 'b');
        // empty.txt agrees in name, size and bytes across both roots, so it would pair up under
        // either key; its absence from the expected groups shows that empty files are left out.
        for (const QString &root : {a, b}) {
            TestSupport::WriteFile(root + QStringLiteral("/big.dat"), s_big);
            TestSupport::WriteFile(root + QStringLiteral("/same.txt"), "the same text in both\n");
            TestSupport::WriteFile(root + QStringLiteral("/empty.txt"), QByteArray());
        }
        // Same bytes under different names and folders: a checksum finds this pair, name-size does
        // not. notes.txt is the reverse, four bytes under one name with different content.
        TestSupport::WriteFile(a + QStringLiteral("/docs/report.doc"), "a document");
        TestSupport::WriteFile(b + QStringLiteral("/other/renamed.doc"), "a document");
        TestSupport::WriteFile(a + QStringLiteral("/notes.txt"), "aaaa");
        TestSupport::WriteFile(b + QStringLiteral("/notes.txt"), "bbbb");
        TestSupport::WriteFile(a + QStringLiteral("/onlyA.bin"), "1234567");
        TestSupport::WriteFile(b + QStringLiteral("/onlyB.txt"), "xyz12");
        // The archive goes inside A, so this has to come after same.txt is written and before A is
        // scanned.
        ASSERT_EQ(QrbInShell(QStringLiteral("cd '%1' && zip -q pack.zip same.txt").arg(a)).code, 0);

        // a.qrb and b.qrb with checksums, plain-a/b.qrb without; both.qrb holds both
        // folders with checksums.
        const QString scan = QStringLiteral("$QRB create %1 && $QRB scan %1 %2 --caption %3 %4 >/dev/null");
        // Each scan.arg call fills %1 twice, since a catalogue is created and then scanned into.
        // The last item has no create because both.qrb exists by then and takes B as a second
        // root. With && the first failure ends the chain and gives its exit code; only standard
        // output is discarded, so error text still reaches the assertion below.
        const QString script = QStringLiteral("cd '%1' && ").arg(s_dir)
                               + QStringList{scan.arg(QStringLiteral("a.qrb"), a, QStringLiteral("A"), QStringLiteral("--checksums")),
                                             scan.arg(QStringLiteral("b.qrb"), b, QStringLiteral("B"), QStringLiteral("--checksums")),
                                             scan.arg(QStringLiteral("plain-a.qrb"), a, QStringLiteral("A"), QString()),
                                             scan.arg(QStringLiteral("plain-b.qrb"), b, QStringLiteral("B"), QString()),
                                             scan.arg(QStringLiteral("both.qrb"), a, QStringLiteral("A"), QStringLiteral("--checksums")),
                                             QStringLiteral("$QRB scan both.qrb %1 --caption B --checksums >/dev/null").arg(b)}
                                     .join(QStringLiteral(" && "));
        const QrbResult made = QrbInShell(script);
        ASSERT_EQ(made.code, 0) << made.err.toStdString();
    }

    // qrb dupes run in the catalogues' folder, so that they are named as given.
    static QrbResult Dupes(const QString &args)
    {
        // Both places are filled in one pass, so a percent sign in the folder's path is not taken
        // for a place. args stays unquoted for the shell to split: "a.qrb b.qrb --unique" becomes
        // three words.
        return QrbInShell(QStringLiteral("cd '%1' && $QRB dupes %2").arg(s_dir, args));
    }

    static QString s_dir;
    static QByteArray s_big;
};

QString QrbDupes::s_dir;
QByteArray QrbDupes::s_big;

TEST_F(QrbDupes, GroupsAcrossCataloguesByEachKey)
{
    // Groups come largest first: 3000 bytes, then 22 for same.txt, then 10 for report.doc or 4 for
    // notes.txt. An empty line separates groups and none follows the last. The limit in --min-size
    // 2 does not count bytes, as the 22-byte and 10-byte pairs drop out.
    const std::pair<const char *, const char *> cases[] = {
        {"a.qrb b.qrb --by checksum",
         "a.qrb: A\\big.dat\nb.qrb: B\\big.dat\n\n"
         "a.qrb: A\\same.txt\nb.qrb: B\\same.txt\n\n"
         "a.qrb: A\\docs\\report.doc\nb.qrb: B\\other\\renamed.doc\n"},
        // Checksums are the default where the catalogues hold them.
        {"a.qrb b.qrb",
         "a.qrb: A\\big.dat\nb.qrb: B\\big.dat\n\n"
         "a.qrb: A\\same.txt\nb.qrb: B\\same.txt\n\n"
         "a.qrb: A\\docs\\report.doc\nb.qrb: B\\other\\renamed.doc\n"},
        // The archive member named same.txt is no file of its own.
        {"a.qrb b.qrb --by name-size",
         "a.qrb: A\\big.dat\nb.qrb: B\\big.dat\n\n"
         "a.qrb: A\\same.txt\nb.qrb: B\\same.txt\n\n"
         "a.qrb: A\\notes.txt\nb.qrb: B\\notes.txt\n"},
        // Without checksums names and sizes decide; asked for checksums, nothing matches.
        {"plain-a.qrb plain-b.qrb",
         "plain-a.qrb: A\\big.dat\nplain-b.qrb: B\\big.dat\n\n"
         "plain-a.qrb: A\\same.txt\nplain-b.qrb: B\\same.txt\n\n"
         "plain-a.qrb: A\\notes.txt\nplain-b.qrb: B\\notes.txt\n"},
        {"plain-a.qrb plain-b.qrb --by checksum", ""},
        // One catalogue: its paths alone.
        {"both.qrb",
         "A\\big.dat\nB\\big.dat\n\nA\\same.txt\nB\\same.txt\n\nA\\docs\\report.doc\nB\\other\\renamed.doc\n"},
        {"a.qrb b.qrb --min-size 2", "a.qrb: A\\big.dat\nb.qrb: B\\big.dat\n"},
        {"a.qrb", ""},
        // A catalogue named twice, under any name, counts once.
        {"both.qrb both.qrb",
         "A\\big.dat\nB\\big.dat\n\nA\\same.txt\nB\\same.txt\n\nA\\docs\\report.doc\nB\\other\\renamed.doc\n"},
        {"a.qrb ./a.qrb b.qrb --min-size 2", "a.qrb: A\\big.dat\nb.qrb: B\\big.dat\n"},
    };
    // Finding nothing is still a success, so the rows with empty output expect exit code 0 too.
    for (const auto &[args, expected] : cases) {
        const QrbResult result = Dupes(QLatin1String(args));
        EXPECT_EQ(result.code, 0) << args << ": " << result.err.toStdString();
        EXPECT_EQ(result.out.toStdString(), expected) << args;
    }
}

TEST_F(QrbDupes, UniqueFilesHaveNoCopyAnywhere)
{
    // The keys swap their leftovers: by checksum notes.txt is unique and report.doc is not, by
    // name-size the other way round. The listing is flat, without empty lines, and gives a
    // folder's own files before those of its subfolders, so report.doc comes after same.txt.
    const std::pair<const char *, const char *> cases[] = {
        {"a.qrb b.qrb --unique",
         "a.qrb: A\\notes.txt\na.qrb: A\\onlyA.bin\na.qrb: A\\pack.zip\n"
         "b.qrb: B\\notes.txt\nb.qrb: B\\onlyB.txt\n"},
        {"a.qrb b.qrb --unique --by name-size",
         "a.qrb: A\\onlyA.bin\na.qrb: A\\pack.zip\na.qrb: A\\docs\\report.doc\n"
         "b.qrb: B\\onlyB.txt\nb.qrb: B\\other\\renamed.doc\n"},
        {"a.qrb b.qrb --unique --min-size 1", ""},
        // Alone, every file of a is unique but the empty one.
        {"a.qrb --unique",
         "A\\big.dat\nA\\notes.txt\nA\\onlyA.bin\nA\\pack.zip\nA\\same.txt\nA\\docs\\report.doc\n"},
    };
    for (const auto &[args, expected] : cases) {
        const QrbResult result = Dupes(QLatin1String(args));
        EXPECT_EQ(result.code, 0) << args << ": " << result.err.toStdString();
        EXPECT_EQ(result.out.toStdString(), expected) << args;
    }
}

TEST_F(QrbDupes, JsonGroupsNameTheirFilesAsQrbPathDoes)
{
    const QrbResult result = Dupes(QStringLiteral("a.qrb b.qrb --min-size 2 --json"));
    ASSERT_EQ(result.code, 0) << result.err.toStdString();
    const QJsonArray groups = QJsonDocument::fromJson(result.out).array();
    // Output that does not parse as JSON gives an empty array, so it stops here with the raw text
    // shown instead of reaching at(0).
    ASSERT_EQ(groups.size(), 1) << result.out.toStdString();
    const QJsonObject group = groups.at(0).toObject();
    EXPECT_EQ(group.value(QStringLiteral("size")).toInteger(), 3000);
    EXPECT_EQ(group.value(QStringLiteral("checksum")).toString(),
              QString::fromLatin1(QCryptographicHash::hash(s_big, QCryptographicHash::Sha256).toHex()));
    const QJsonArray files = group.value(QStringLiteral("files")).toArray();
    ASSERT_EQ(files.size(), 2);
    for (const QJsonValue &value : files) {
        const QJsonObject file = value.toObject();
        // The JSON repeats the catalogue name as given to dupes, relative to s_dir. This call does
        // not change into that folder first, so the folder goes in front.
        const QString catalogue = s_dir + QLatin1Char('/') + file.value(QStringLiteral("catalogue")).toString();
        const QrbResult path = Qrb({QStringLiteral("path"), catalogue,
                                    QString::number(file.value(QStringLiteral("id")).toInt())});
        EXPECT_EQ(QString::fromUtf8(path.out).section(QLatin1Char('\n'), 0, 0),
                  file.value(QStringLiteral("path")).toString());
    }
}

TEST_F(QrbDupes, RefusesBadUse)
{
    // 2 is for a command line wrong in itself, such as no catalogue or a negative size; 1 is for a
    // well-formed one whose catalogue does not exist.
    const std::pair<const char *, int> cases[] = {
        {"", 2},
        {"a.qrb --by size", 2},
        {"a.qrb --min-size -1", 2},
        {"missing.qrb", 1},
    };
    for (const auto &[args, code] : cases)
        EXPECT_EQ(Dupes(QLatin1String(args)).code, code) << args;
}

} // namespace
