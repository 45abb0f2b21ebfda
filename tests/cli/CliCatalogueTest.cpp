// The catalogue commands of qrb, run as the built program.

#include "QrbProcess.h"
#include "catalogue/EngineLockFolder.h"
#include "catalogue/QORBDatabase.h"
#include "support/TerminalProcess.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorbis;

namespace {

// Output that is not JSON parses to a null document and comes back as an empty object. A caller's
// toArray() is then an empty array, so its comparisons fail with a message instead of stopping the
// test program.
QJsonValue Json(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// Keeps the order and the number of the entries: one without a name gives an empty string rather
// than being left out, so a comparison with a list of names also checks position and count.
QStringList Names(const QJsonArray &entries)
{
    QStringList names;
    for (const QJsonValue &entry : entries)
        names << entry.toObject().value(QStringLiteral("name")).toString();
    return names;
}

// Gives each test a folder and a fresh catalogue of its own, created by the built program. The
// tests then change it with qrb commands or directly through the library, and read the result
// mostly through further qrb runs.
class CliCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = TestSupport::NewFolder(QStringLiteral("cli"));
        m_file = m_folder + QStringLiteral("/cli.qrb");
        const QrbResult created = Qrb({QStringLiteral("create"), m_file});
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // catalogue that was not created.
        ASSERT_EQ(created.code, 0) << created.err.toStdString();
    }

    // A file entry with an attachment, written through the library.
    std::int32_t AddFile(std::int32_t parent, const QString &name, const QByteArray &attach)
    {
        // Neither Commit nor Close is called: what is written reaches the file when db is
        // destroyed at the end of the call, before the next qrb process opens the catalogue.
        TQORBDatabase db;
        EXPECT_TRUE(db.Open(m_file));
        // The row has to exist first, because CreateEntry supplies the ID under which WriteEntry
        // and WriteAttach then store the two parts of the entry.
        FilePtr file = TQORBFile::Acquire(db.CreateEntry(parent));
        file->Name = name;
        file->FileSize = 42;
        file->AttachData = attach;
        // Empty bytes mean no attachment here. An attachment that has a kind but no bytes cannot
        // be made with this helper; the test for empty attachments writes its entry itself.
        file->AttachType = attach.isEmpty() ? atNone : atText;
        db.WriteEntry(*file);
        db.WriteAttach(*file);
        return file->ID;
    }

    // Returns the new entry's ID as qrb prints it on standard output, without the line end, ready
    // to be passed as an argument to later commands. A failed run is recorded but does not stop
    // the calling test.
    QString Mkdir(const QString &parent, const QString &caption)
    {
        const QrbResult made = Qrb({QStringLiteral("mkdir"), m_file, parent, caption});
        EXPECT_EQ(made.code, 0) << made.err.toStdString();
        return QString::fromUtf8(made.out.trimmed());
    }

    // Several tests list this folder to see that a command left nothing beside the catalogue, so a
    // file put here by a test counts in such a check.
    QString m_folder;
    QString m_file;
};

} // namespace

// Looks at the catalogue with Firebird's own command-line tool straight after "create". Nothing
// may open it through the library before that, because the last check relies on TBL_SYSTEM not
// being there yet.
TEST_F(CliCatalogueTest, CreatedCatalogueHasTheSchemaIsqlReads)
{
    ASSERT_TRUE(TestSupport::HaveTool(QStringLiteral("isql-fb")));
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), m_file});
    ASSERT_TRUE(isql.waitForStarted());
    // The constant 'ROW' marks the selected line so that it can be found in the mixed output: "ROW
    // 0 0" is the root entry, with ID 0 and itself as parent.
    isql.write("SHOW TABLE TBL_ENTRIES;\nSHOW PROCEDURE PROC_ENTRY_CREATE;\n"
               "SHOW GENERATOR GEN_ENTRIES_ID;\nSHOW DATABASE;\n"
               "SELECT 'ROW', ID, ParentID FROM TBL_ENTRIES;\n"
               "SELECT COUNT(*) AS SYS FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='TBL_SYSTEM';\n");
    // Ends isql's input. Without it isql would go on waiting for statements and the wait below
    // would run into its limit.
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(60000));
    // simplified() turns each run of blanks and line ends into one blank, so the expected texts
    // match whatever column widths and line breaks isql chooses.
    const QString text = QString::fromUtf8(isql.readAllStandardOutput() + isql.readAllStandardError())
                             .simplified();
    for (const char *expected :
         {"ID INTEGER Not Null", "PARENTID INTEGER Not Null", "ATTRIBUTES INTEGER Nullable",
          "CREATED TIMESTAMP Nullable", "FILESIZE NUMERIC(18, 0) Nullable",
          "NAME VARCHAR(260) Nullable", "COMMENT BLOB segment 64, subtype TEXT Nullable",
          "PROPERTIES BLOB segment 64, subtype TEXT Nullable", "ATTACHTYPE CHAR(1) Nullable",
          "ATTACH BLOB segment 256, subtype BINARY Nullable",
          "CONSTRAINT FK_ENTRIES_PARENTID: FOREIGN KEY (PARENTID) REFERENCES TBL_ENTRIES (ID) "
          "ON UPDATE CASCADE ON DELETE CASCADE",
          "CONSTRAINT PK_ENTRIES: PRIMARY KEY (ID)", "GEN_ENTRIES_ID", "current value: 0",
          "ID = GEN_ID(GEN_ENTRIES_ID, 1)", "PAGE_SIZE 4096", "Default Character set: NONE",
          "ROW 0 0"}) {
        EXPECT_TRUE(text.contains(QString::fromLatin1(expected), Qt::CaseInsensitive))
            << expected << "\n" << text.toStdString();
    }
    // isql prints the column name, a line of '=' and then the value, which reads "SYS ===== 0"
    // after the blanks are joined. The pattern accepts an underline of whatever length.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("SYS =+ 0"))))
        << "no TBL_SYSTEM before the first open";
}

TEST_F(CliCatalogueTest, FoldersAreMadeListedAndEdited)
{
    // The generator stands at 0 in a new catalogue and the root already has ID 0, so the first
    // folder made gets 1.
    EXPECT_EQ(Mkdir(QStringLiteral("0"), QStringLiteral("zeta")), QStringLiteral("1"));
    const QString alpha = Mkdir(QStringLiteral("0"), QStringLiteral("Alpha"));
    const QString inner = Mkdir(alpha, QStringLiteral("inner"));
    AddFile(0, QStringLiteral("a.txt"), QByteArray("cached text"));

    QrbResult ls = Qrb({QStringLiteral("ls"), m_file, QStringLiteral("--json")});
    ASSERT_EQ(ls.code, 0) << ls.err.toStdString();
    const QJsonArray top = Json(ls.out).toArray();
    // They were made in the order zeta, Alpha, a.txt. The listing puts folders before files and
    // sorts the folders by name.
    EXPECT_EQ(Names(top), (QStringList{QStringLiteral("Alpha"), QStringLiteral("zeta"),
                                       QStringLiteral("a.txt")}));
    EXPECT_EQ(top.at(2).toObject().value(QStringLiteral("attach")).toString(), QStringLiteral("T"));
    // The attachment's size in bytes, 11 for "cached text", which is separate from the entry's own
    // file size of 42.
    EXPECT_EQ(top.at(2).toObject().value(QStringLiteral("attach_size")).toInt(), 11);
    EXPECT_FALSE(top.at(0).toObject().value(QStringLiteral("created")).isNull());

    ls = Qrb({QStringLiteral("ls"), m_file});
    EXPECT_EQ(ls.out.count('\n'), 3);
    EXPECT_TRUE(ls.out.startsWith(alpha.toUtf8() + "\tD\t0\t")) << ls.out.toStdString();

    const QString props = m_folder + QStringLiteral("/props.txt");
    TestSupport::WriteFile(props, "Title=A\nArtist=B\n\n");
    const QString comment = m_folder + QStringLiteral("/comment.txt");
    // The line ends are mixed and one character takes two bytes, so the comparison below shows
    // that the text is decoded as UTF-8 and its line ends are kept as they were.
    TestSupport::WriteFile(comment, "line 1\r\nZeile \xc3\xbc\n");
    QrbResult edit = Qrb({QStringLiteral("edit"), m_file, inner, QStringLiteral("--name"),
                       QStringLiteral("Innen \u00e4"), QStringLiteral("--comment-file"), comment,
                       QStringLiteral("--properties-file"), props});
    ASSERT_EQ(edit.code, 0) << edit.err.toStdString();

    const QrbResult show = Qrb({QStringLiteral("show"), m_file, inner, QStringLiteral("--json")});
    ASSERT_EQ(show.code, 0) << show.err.toStdString();
    const QJsonObject entry = Json(show.out).toObject();
    EXPECT_EQ(entry.value(QStringLiteral("name")).toString(), QStringLiteral("Innen \u00e4"));
    EXPECT_EQ(entry.value(QStringLiteral("comment")).toString(),
              QStringLiteral("line 1\r\nZeile \u00fc\n"));
    // Each "name=value" line becomes a pair, in the order of the file; the empty line at the end
    // adds none.
    EXPECT_EQ(entry.value(QStringLiteral("properties")).toArray(),
              (QJsonArray{QJsonArray{QStringLiteral("Title"), QStringLiteral("A")},
                          QJsonArray{QStringLiteral("Artist"), QStringLiteral("B")}}));
    EXPECT_EQ(entry.value(QStringLiteral("attributes")).toInt(), 0x10);

    // A file with entries below it (an archive's members) is a branch too.
    const int archive = AddFile(0, QStringLiteral("pack.zip"), QByteArray());
    AddFile(archive, QStringLiteral("member.txt"), QByteArray());
    const QrbResult tree = Qrb({QStringLiteral("tree"), m_file, QStringLiteral("--json")});
    ASSERT_EQ(tree.code, 0);
    const QJsonArray branch = Json(tree.out).toArray();
    const QJsonArray children = branch.at(0).toObject().value(QStringLiteral("children")).toArray();
    EXPECT_EQ(Names(children), QStringList{QStringLiteral("Innen \u00e4")});
    // The top level now reads Alpha, zeta, a.txt, pack.zip, so index 3 is the archive. A new entry
    // at the top level of this test would shift these indexes.
    const QJsonArray members = branch.at(3).toObject().value(QStringLiteral("children")).toArray();
    EXPECT_EQ(Names(members), QStringList{QStringLiteral("member.txt")});

    const QrbResult path = Qrb({QStringLiteral("path"), m_file, inner});
    // A folder's path ends with the separator. After the path comes its line end and then an empty
    // line.
    EXPECT_EQ(path.out, QByteArray("Alpha\\Innen \xc3\xa4\\\n\n"));
}

TEST_F(CliCatalogueTest, LsGivesAScannedFoldersTotalAndFileCount)
{
    const QString tree = m_folder + QStringLiteral("/sized");
    // The three sizes differ so much that a wrong sum shows which file was left out: 1000 + 234 +
    // 5 = 1239 for the volume and 234 + 5 = 239 for "sub".
    TestSupport::WriteFile(tree + QStringLiteral("/a.bin"), QByteArray(1000, 'a'));
    TestSupport::WriteFile(tree + QStringLiteral("/sub/b.bin"), QByteArray(234, 'b'));
    TestSupport::WriteFile(tree + QStringLiteral("/sub/deeper/c.bin"), QByteArray(5, 'c'));
    const QrbResult scanned = Qrb({QStringLiteral("scan"), m_file, tree, QStringLiteral("--quick")});
    ASSERT_EQ(scanned.code, 0) << scanned.err.toStdString();
    const QrbResult ls = Qrb({QStringLiteral("ls"), m_file, QStringLiteral("--json")});
    ASSERT_EQ(ls.code, 0) << ls.err.toStdString();
    // The scan adds the scanned folder as an entry at the top level of a catalogue that was empty,
    // so it is the first one listed.
    const QJsonObject volume = Json(ls.out).toArray().at(0).toObject();
    EXPECT_EQ(volume.value(QStringLiteral("size")).toInteger(), 0); // as stored
    EXPECT_EQ(volume.value(QStringLiteral("total")).toInteger(), 1239);
    EXPECT_EQ(volume.value(QStringLiteral("files")).toInteger(), 3);
    const QrbResult inside = Qrb({QStringLiteral("ls"), m_file,
                                  QString::number(volume.value(QStringLiteral("id")).toInt()), QStringLiteral("--json")});
    for (const QJsonValue &entry : Json(inside.out).toArray()) {
        const QJsonObject object = entry.toObject();
        const bool folder = object.value(QStringLiteral("name")).toString() == QStringLiteral("sub");
        // Only the folder carries a total. For a.bin the key must be missing altogether, not
        // merely zero.
        EXPECT_EQ(object.contains(QStringLiteral("total")), folder) << inside.out.constData();
        if (folder) {
            EXPECT_EQ(object.value(QStringLiteral("total")).toInteger(), 239);
        }
    }
}

TEST_F(CliCatalogueTest, AttachRmAndMvKeepTheTreeSound)
{
    const QString a = Mkdir(QStringLiteral("0"), QStringLiteral("a"));
    const QString b = Mkdir(a, QStringLiteral("b"));
    const QString c = Mkdir(QStringLiteral("0"), QStringLiteral("c"));
    // Longer than 65535 bytes, the most that one segment of a Firebird blob can hold, so the
    // attachment must survive being written and read in more than one piece.
    const QByteArray bytes(70000, '\x5a');
    const QString file = QString::number(AddFile(b.toInt(), QStringLiteral("f"), bytes));

    const QString out = m_folder + QStringLiteral("/attach.bin");
    EXPECT_EQ(Qrb({QStringLiteral("attach"), m_file, file, out}).code, 0);
    EXPECT_EQ(TestSupport::ReadFile(out), bytes);
    EXPECT_EQ(Qrb({QStringLiteral("attach"), m_file, a, out}).code, 1) << "no attachment";

    struct Refused {
        QString id;
        QString parent;
    };
    // The moves that would break the tree: a below itself, below its child b, below the file f
    // deeper in its own branch, the root below c, and a below a parent that does not exist. The
    // first three would cut the branch off from the root as a ring.
    for (const Refused &r : {Refused{a, a}, Refused{a, b}, Refused{a, file},
                             Refused{QStringLiteral("0"), c}, Refused{a, QStringLiteral("999")}}) {
        const QrbResult mv = Qrb({QStringLiteral("mv"), m_file, r.id, r.parent});
        EXPECT_EQ(mv.code, 1) << r.id.toStdString() << " -> " << r.parent.toStdString();
        EXPECT_FALSE(mv.err.isEmpty());
    }
    EXPECT_EQ(Qrb({QStringLiteral("mv"), m_file, b, c}).code, 0);
    // Only b was moved, but f is found under c as well, since a path is put together from the
    // parents.
    EXPECT_EQ(Qrb({QStringLiteral("path"), m_file, file}).out, QByteArray("c\\b\\f\n\n"));

    EXPECT_EQ(Qrb({QStringLiteral("rm"), m_file, QStringLiteral("0")}).code, 1);
    // Removing c takes b and f with it, as the schema's foreign key on the parent deletes by
    // cascade.
    EXPECT_EQ(Qrb({QStringLiteral("rm"), m_file, c}).code, 0);
    EXPECT_EQ(Qrb({QStringLiteral("show"), m_file, file}).code, 1) << "the branch went with it";
    const QrbResult ls = Qrb({QStringLiteral("ls"), m_file, QStringLiteral("--json")});
    EXPECT_EQ(Names(Json(ls.out).toArray()), QStringList{QStringLiteral("a")});
}

TEST_F(CliCatalogueTest, PasswordComesFromTheOptionOrTheEnvironment)
{
    ASSERT_EQ(Qrb({QStringLiteral("password"), m_file, QStringLiteral("s3cret")}).code, 0);

    const QrbResult none = Qrb({QStringLiteral("ls"), m_file});
    EXPECT_EQ(none.code, 1);
    // Without a password and without a terminal to ask on, the message has to tell the user which
    // option to give.
    EXPECT_TRUE(none.err.contains("--password")) << none.err.toStdString();
    const QrbResult wrong = Qrb({QStringLiteral("--password"), QStringLiteral("S3CRET"),
                              QStringLiteral("ls"), m_file});
    EXPECT_EQ(wrong.code, 1);
    EXPECT_TRUE(wrong.err.contains("wrong password")) << wrong.err.toStdString();
    // The message must not repeat what was typed, not even a wrong password, since error output
    // often ends up in logs.
    EXPECT_FALSE(wrong.err.contains("S3CRET"));
    // Here the option follows the command, while the run with the wrong password had it in front:
    // both places are accepted.
    EXPECT_EQ(Qrb({QStringLiteral("ls"), m_file, QStringLiteral("--password"), QStringLiteral("s3cret")}).code, 0);
    EXPECT_EQ(Qrb({QStringLiteral("ls"), m_file}, {QStringLiteral("QRB_PASSWORD=s3cret")}).code, 0);

    // Without a new password the command takes the protection away. It has to open the catalogue
    // for that, so it still needs the current password, given here through the environment.
    EXPECT_EQ(Qrb({QStringLiteral("password"), m_file}, {QStringLiteral("QRB_PASSWORD=s3cret")}).code, 0);
    EXPECT_EQ(Qrb({QStringLiteral("ls"), m_file}).code, 0) << "the protection is gone";
}

TEST_F(CliCatalogueTest, WrongUseAndMissingThingsExitClearly)
{
    struct Case {
        QStringList args;
        int code;
    };
    // Exit code 2 stands for a command line that makes no sense: a missing argument, an ID that is
    // no number, or two options that exclude each other. Code 1 stands for a well-formed command
    // that could not be carried out, such as one for a missing file or parent.
    const Case cases[] = {
        {{QStringLiteral("ls")}, 2},
        {{QStringLiteral("show"), m_file, QStringLiteral("x")}, 2},
        {{QStringLiteral("edit"), m_file, QStringLiteral("1"), QStringLiteral("--comment"),
          QStringLiteral("a"), QStringLiteral("--comment-file"), QStringLiteral("b")}, 2},
        {{QStringLiteral("ls"), m_folder + QStringLiteral("/missing.qrb")}, 1},
        {{QStringLiteral("show"), m_file, QStringLiteral("0")}, 1},
        {{QStringLiteral("mkdir"), m_file, QStringLiteral("77"), QStringLiteral("x")}, 1},
        {{QStringLiteral("create"), m_folder + QStringLiteral("/no/such/dir/x.qrb")}, 1},
    };
    for (const Case &c : cases) {
        const QrbResult result = Qrb(c.args);
        EXPECT_EQ(result.code, c.code) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(result.err.isEmpty());
        EXPECT_EQ(result.err.count('\n') >= 1, true);
    }
}

TEST_F(CliCatalogueTest, CaptionsMustBeNamesThatFit)
{
    const QString folder = Mkdir(QStringLiteral("0"), QStringLiteral("a"));
    // One byte more than the 260 that the NAME column holds.
    const QString tooLong(261, QLatin1Char('n'));
    const QString fits(130, QChar(0xE4)); // 260 bytes of UTF-8
    struct Case {
        QStringList args;
        int code;
    };
    const QString name = QStringLiteral("--name");
    // The limit is counted in bytes: fits is 130 characters but 260 bytes and is taken, while the
    // same name with "2" added is 131 characters, 261 bytes, and is refused. The column's length
    // is the reason, so a check on characters would let names through that do not fit.
    const Case cases[] = {
        {{QStringLiteral("mkdir"), m_file, QStringLiteral("0"), QString()}, 1},
        {{QStringLiteral("mkdir"), m_file, QStringLiteral("0"), QStringLiteral(" \t ")}, 1},
        {{QStringLiteral("mkdir"), m_file, QStringLiteral("0"), tooLong}, 1},
        {{QStringLiteral("edit"), m_file, folder, name, QString()}, 1},
        {{QStringLiteral("edit"), m_file, folder, name, QStringLiteral("   ")}, 1},
        {{QStringLiteral("edit"), m_file, folder, name, tooLong}, 1},
        {{QStringLiteral("mkdir"), m_file, QStringLiteral("0"), fits}, 0},
        {{QStringLiteral("edit"), m_file, folder, name, fits + QStringLiteral("2")}, 1},
    };
    for (const Case &c : cases) {
        const QrbResult result = Qrb(c.args);
        EXPECT_EQ(result.code, c.code) << c.args.join(QLatin1Char('|')).toStdString();
        // The complaint about the name must appear exactly when the command is refused, so a
        // failure for some other reason does not pass as the expected one.
        EXPECT_EQ(result.err.contains("the name"), c.code != 0) << result.err.toStdString();
    }
    const QrbResult ls = Qrb({QStringLiteral("ls"), m_file, QStringLiteral("--json")});
    // Shows that the refused commands stored nothing: "a" still has its name after four refused
    // edits, and the one accepted mkdir added the only other entry.
    EXPECT_EQ(Names(Json(ls.out).toArray()), (QStringList{QStringLiteral("a"), fits}));
}

TEST_F(CliCatalogueTest, AnEmptyAttachmentIsWrittenAsAnEmptyFile)
{
    // Stays -1 if the entry is never made. It is declared outside the block because the database
    // must be gone before qrb runs, while the ID is still needed.
    std::int32_t id = -1;
    {
        TQORBDatabase db;
        ASSERT_TRUE(db.Open(m_file));
        FilePtr file = TQORBFile::Acquire(db.CreateEntry(0));
        file->Name = QStringLiteral("empty.txt");
        file->AttachType = atText; // the cache of an empty text file: a kind, no bytes
        db.WriteEntry(*file);
        db.WriteAttach(*file);
        id = file->ID;
    }
    const QString out = m_folder + QStringLiteral("/empty.out");
    // The output file exists beforehand with other bytes, so a size of 0 afterwards proves that
    // qrb emptied it and did not skip the writing.
    TestSupport::WriteFile(out, "old bytes");
    const QrbResult attach = Qrb({QStringLiteral("attach"), m_file, QString::number(id), out});
    EXPECT_EQ(attach.code, 0) << attach.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(out));
    EXPECT_EQ(QFileInfo(out).size(), 0);
}

// Names may hold line feeds, tabs and carriage returns, which would break a listing that has one
// entry per line and tabs between columns. The text forms write them as \n, \t and \r; JSON has
// its own escapes and gives the name back unchanged.
TEST_F(CliCatalogueTest, TextOutputKeepsOneEntryPerLine)
{
    const QString folder = Mkdir(QStringLiteral("0"), QStringLiteral("line\nbreak"));
    const int file = AddFile(folder.toInt(), QStringLiteral("x\ty\r"), QByteArray());

    const QrbResult top = Qrb({QStringLiteral("ls"), m_file});
    EXPECT_TRUE(top.out.endsWith("\tline\\nbreak\n")) << top.out.toStdString();
    EXPECT_EQ(top.out.count('\n'), 1);
    const QrbResult inner = Qrb({QStringLiteral("ls"), m_file, folder});
    EXPECT_TRUE(inner.out.endsWith("\tx\\ty\\r\n")) << inner.out.toStdString();
    // Four tabs separate five columns. A tab from the name written as it is would make six.
    EXPECT_EQ(inner.out.split('\t').size(), 5);

    const QrbResult tree = Qrb({QStringLiteral("tree"), m_file});
    // Each level is indented by two blanks, and the ID follows the name in brackets.
    EXPECT_EQ(tree.out, QStringLiteral("line\\nbreak  [%1]\n  x\\ty\\r  [%2]\n").arg(folder).arg(file).toUtf8());
    // A file's path ends with its name, a folder's with the separator.
    EXPECT_EQ(Qrb({QStringLiteral("path"), m_file, QString::number(file)}).out,
              QByteArray("line\\nbreak\\x\\ty\\r\n\n"));
    EXPECT_EQ(Qrb({QStringLiteral("path"), m_file, folder}).out, QByteArray("line\\nbreak\\\n\n"));

    const QrbResult json = Qrb({QStringLiteral("ls"), m_file, folder, QStringLiteral("--json")});
    EXPECT_EQ(Names(Json(json.out).toArray()), QStringList{QStringLiteral("x\ty\r")});
}

TEST_F(CliCatalogueTest, PasswordFileAndTheWarningAgainstTheOption)
{
    ASSERT_EQ(Qrb({QStringLiteral("password"), m_file, QStringLiteral("s3 cret")}).code, 0);
    const QString right = m_folder + QStringLiteral("/right");
    const QString wrong = m_folder + QStringLiteral("/wrong");
    // Only the first line counts, without its line end, be it LF or CR LF. The blank inside the
    // password belongs to it.
    TestSupport::WriteFile(right, "s3 cret\r\nanything after the first line\n");
    // Differs from the right password only by the missing blank, so a reader that dropped blanks
    // would make both files equal.
    TestSupport::WriteFile(wrong, "s3cret\n");

    const QrbResult fromFile = Qrb({QStringLiteral("--password-file"), right, QStringLiteral("ls"), m_file});
    EXPECT_EQ(fromFile.code, 0) << fromFile.err.toStdString();
    // The warning is meant for a password on the command line; one read from a file is not shown
    // there, so the user must not be bothered.
    EXPECT_FALSE(fromFile.err.contains("process list")) << fromFile.err.toStdString();
    const QrbResult refused = Qrb({QStringLiteral("ls"), m_file, QStringLiteral("--password-file"), wrong});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("wrong password")) << refused.err.toStdString();
    const QrbResult missing = Qrb({QStringLiteral("--password-file"), m_folder + QStringLiteral("/none"),
                                   QStringLiteral("ls"), m_file});
    // A password file that cannot be read ends the run with a message about that file, rather than
    // going on as if no password had been given.
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains("password file")) << missing.err.toStdString();

    const QrbResult option = Qrb({QStringLiteral("--password"), QStringLiteral("s3 cret"), QStringLiteral("ls"), m_file});
    EXPECT_EQ(option.code, 0);
    // The option still works, with a warning that the process list shows it, and the warning
    // itself must not print the password.
    EXPECT_TRUE(option.err.contains("process list")) << option.err.toStdString();
    EXPECT_FALSE(option.err.contains("s3 cret"));
    EXPECT_TRUE(Qrb({QStringLiteral("--help")}).out.contains("--password-file"));
}

// qrb waits on its password file, a FIFO, while its command line is read: by then the
// value given with --password must be gone from what other users can see.
TEST_F(CliCatalogueTest, PasswordOptionIsWipedFromTheProcessList)
{
    const QString fifo = m_folder + QStringLiteral("/password-fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess qrb;
    // Both options are given at once: --password supplies the text to look for, and
    // --password-file makes qrb stop at the FIFO, which gives the test a fixed moment to look at
    // the running process.
    qrb.start(QrbProgram(), {QStringLiteral("--password"), QStringLiteral("visible-secret"),
                             QStringLiteral("--password-file"), fifo, QStringLiteral("ls"), m_file});
    ASSERT_TRUE(qrb.waitForStarted());
    // The FIFO opens for writing once qrb has opened it for reading.
    int fd = -1;
    QDeadlineTimer deadline(60000);
    // With O_NONBLOCK, opening a FIFO for writing fails at once while nobody reads it, so the open
    // is tried again until qrb gets there. A blocking open would hang the test if qrb ended early.
    // waitForFinished is both the pause between tries and the call that lets state() notice such
    // an end.
    while (fd < 0 && !deadline.hasExpired() && qrb.state() == QProcess::Running) {
        fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            qrb.waitForFinished(20);
    }
    ASSERT_GE(fd, 0) << qrb.readAllStandardError().toStdString();
    // Nothing has been written to the FIFO yet, so qrb is still waiting for its password and has
    // not gone on to the catalogue.
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(qrb.processId()));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    const QByteArray shown = cmdline.readAll();
    // Makes the next check meaningful: an empty or unreadable command line would also lack the
    // password.
    EXPECT_TRUE(shown.contains("--password-file")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("visible-secret")) << shown.toStdString();
    // 14 characters and the line feed. The catalogue has no password, so what is sent here does
    // not decide whether the listing works; it only lets qrb go on.
    EXPECT_EQ(::write(fd, "visible-secret\n", 15), 15);
    ::close(fd);
    ASSERT_TRUE(qrb.waitForFinished(120000));
    EXPECT_EQ(qrb.exitCode(), 0) << qrb.readAllStandardError().toStdString();
}

TEST_F(CliCatalogueTest, NewCataloguesFollowTheUmask)
{
    // The expected mode is 0666 without the bits of the mask: 022 leaves 0644, 077 leaves 0600 and
    // 002 leaves 0664. A catalogue created with a fixed mode would fail at least two of them.
    const std::pair<const char *, mode_t> cases[] = {{"022", 0644}, {"077", 0600}, {"002", 0664}};
    for (const auto &[mask, mode] : cases) {
        const QString file = m_folder + QStringLiteral("/umask-%1.qrb").arg(QLatin1String(mask));
        // The mask is set in a shell of its own, which qrb inherits it from, so the test program's
        // own mask and the later cases are not affected.
        const QrbResult created =
            QrbInShell(QStringLiteral("umask %1 && \"$QRB\" create '%2'").arg(QLatin1String(mask), file));
        ASSERT_EQ(created.code, 0) << created.err.toStdString();
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &status), 0);
        // st_mode also holds the file type; the mask keeps the permission bits alone.
        EXPECT_EQ(status.st_mode & 0777, mode) << mask;
    }
}

TEST_F(CliCatalogueTest, CtrlCAtThePasswordPromptEndsWith130)
{
    ASSERT_EQ(Qrb({QStringLiteral("password"), m_file, QStringLiteral("s3cret")}).code, 0);
    // qrb needs a terminal here, because without one it does not ask for the password but ends
    // with code 1.
    TestSupport::TerminalProcess qrb(QrbProgram(), {QStringLiteral("ls"), m_file});
    ASSERT_TRUE(qrb.Started());
    // Wait for the prompt, then press Ctrl+C on the terminal as a user would.
    const auto prompted = [](const QByteArray &seen) { return seen.contains("Password for"); };
    ASSERT_TRUE(qrb.WaitForOutput(prompted, 30000)) << qrb.Seen().toStdString();
    ASSERT_TRUE(qrb.Type("\x03"));
    const int status = qrb.WaitForEnd(30000);
    ASSERT_NE(status, -1) << "qrb did not end after Ctrl+C";
    // qrb has to end by an ordinary exit and not be killed by the signal, so that it can tidy up
    // first. 130 is the shell's convention for Ctrl+C: 128 plus 2, the number of SIGINT.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 130);
}

TEST_F(CliCatalogueTest, DamagedCatalogueFailsReadsAndIsNeverWritten)
{
    const QString folder = Mkdir(QStringLiteral("0"), QStringLiteral("a"));
    {
        // Rows and blobs enough that the cut goes through pages in use.
        TQORBDatabase db;
        ASSERT_TRUE(db.Open(m_file));
        // 400 attachments of 3000 bytes are 1.2 million bytes of content, so the half that is cut
        // off below certainly holds rows or blobs the catalogue refers to.
        for (int i = 0; i < 400; ++i) {
            FilePtr file = TQORBFile::Acquire(db.CreateEntry(folder.toInt()));
            file->Name = QStringLiteral("file %1").arg(i);
            file->AttachData = QByteArray(3000, static_cast<char>('a' + i % 26));
            file->AttachType = atText;
            db.WriteEntry(*file);
            db.WriteAttach(*file);
        }
    }
    // The block above has ended by now, so the library no longer holds the file when it is cut.
    ASSERT_TRUE(QFile::resize(m_file, QFileInfo(m_file).size() / 2));

    for (const QStringList &args : {QStringList{QStringLiteral("ls"), m_file},
                                    QStringList{QStringLiteral("ls"), m_file, folder},
                                    QStringList{QStringLiteral("tree"), m_file, QStringLiteral("--json")}}) {
        const QrbResult read = Qrb(args);
        EXPECT_EQ(read.code, 1) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(read.err.contains(": The catalogue file " + QFile::encodeName(m_file) + " is damaged"))
            << read.err.toStdString();
    }
    // Taken after the reading commands, so that the comparison below covers only what the writing
    // ones do.
    const QByteArray before = TestSupport::ReadFile(m_file);
    for (const QStringList &args : {QStringList{QStringLiteral("password"), m_file, QStringLiteral("x")},
                                    QStringList{QStringLiteral("mkdir"), m_file, QStringLiteral("0"), QStringLiteral("b")}}) {
        const QrbResult write = Qrb(args);
        EXPECT_EQ(write.code, 1) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(write.err.contains("repair")) << write.err.toStdString();
        // The whole file is compared, page 0 included, which the engine changes when it attaches.
        // These commands must therefore give up before the file is touched at all.
        EXPECT_EQ(TestSupport::ReadFile(m_file), before) << args.join(QLatin1Char(' ')).toStdString();
    }
}

namespace {

// Inside single quotes the shell takes all characters literally except the quote itself. Each
// quote in the text therefore closes the string, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'.
QString ShellQuoted(QString text)
{
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

// Runs "sh -c script" with folder mounted read-only for it alone: in a mount
// namespace of its own (unshare -m), whose read-only bind mount goes with it.
// Mode bits would not do: the tests run as root. $0 names the folder.
QrbResult InReadOnlyFolder(const QString &folder, const QString &script)
{
    // The folder is first bound onto itself, which gives it a mount of its own that can be made
    // read-only without changing the file system around it. The script is quoted for the outer
    // shell, so $0 is only expanded by the inner one. Both values go into one arg() call, because
    // with two calls a "%2" inside the script would be taken for a place to fill.
    return QrbInShell(QStringLiteral("unshare -m --propagation private sh -c %1 %2")
                          .arg(ShellQuoted(QStringLiteral("mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro "
                                                          "\"$0\" \"$0\" && ")
                                           + script),
                               ShellQuoted(folder)));
}

// qrb with folder read-only and its temporary files in tmp.
QrbResult QrbOnReadOnlyFolder(const QString &folder, const QString &tmp, const QStringList &args)
{
    QString quoted;
    // Each argument is quoted by itself for the inner shell, with its blank in front, which is why
    // "%2" follows the program without one. InReadOnlyFolder then quotes the finished script again
    // for the outer shell.
    for (const QString &arg : args)
        quoted += QLatin1Char(' ') + ShellQuoted(arg);
    // exec puts qrb in the place of the inner shell, and the assignment before it passes TMPDIR on
    // to qrb alone.
    return InReadOnlyFolder(folder, QStringLiteral("TMPDIR=%1 exec \"$QRB\"%2").arg(ShellQuoted(tmp), quoted));
}

} // namespace

TEST_F(CliCatalogueTest, CatalogueOnReadOnlyMediaIsReadFromACopyAndRefusesWrites)
{
    // The "!" turns the result round: the probe succeeds only if the mount worked and touch then
    // failed. If unshare or mount is not permitted here, the chain ends with an error and the test
    // is skipped.
    const QrbResult probe = InReadOnlyFolder(m_folder, QStringLiteral("! touch \"$0/probe\" 2>/dev/null"));
    if (probe.code != 0)
        GTEST_SKIP() << "no read-only bind mount in a private mount namespace here (unshare -m needs "
                        "CAP_SYS_ADMIN): "
                     << probe.err.toStdString();
    const QString music = Mkdir(QStringLiteral("0"), QStringLiteral("Music"));
    const QString sub = Mkdir(music, QStringLiteral("Sub"));
    // Both folders lie outside m_folder and so stay writable: one takes exports and targets, the
    // other shows which temporary files qrb leaves.
    const QString elsewhere = TestSupport::NewFolder(QStringLiteral("elsewhere"));
    const QString tmp = TestSupport::NewFolder(QStringLiteral("tmp"));

    // Readers: what they print on a writable catalogue, and one line on stderr.
    const QList<QStringList> reads = {
        {QStringLiteral("ls"), m_file},
        {QStringLiteral("ls"), m_file, music},
        {QStringLiteral("tree"), m_file, QStringLiteral("--json")},
        {QStringLiteral("show"), m_file, sub},
        {QStringLiteral("path"), m_file, sub},
        {QStringLiteral("search"), m_file, QStringLiteral("--include"), QStringLiteral("Sub")},
    };
    QList<QByteArray> expected;
    // The outputs are recorded on the still writable catalogue first, so the runs on the read-only
    // folder are measured against real output and not against text fixed here.
    for (const QStringList &args : reads) {
        const QrbResult writable = Qrb(args);
        ASSERT_EQ(writable.code, 0) << args.join(QLatin1Char(' ')).toStdString() << "\n" << writable.err.toStdString();
        expected << writable.out;
    }
    // Taken after the writable runs, which may themselves change the file when they open it. The
    // comparison at the end is then about the read-only runs alone.
    const QByteArray before = TestSupport::ReadFile(m_file);
    for (qsizetype i = 0; i < reads.size(); ++i) {
        const QStringList &args = reads.at(i);
        const std::string what = args.join(QLatin1Char(' ')).toStdString();
        const QrbResult read = QrbOnReadOnlyFolder(m_folder, tmp, args);
        EXPECT_EQ(read.code, 0) << what << "\n" << read.err.toStdString();
        EXPECT_EQ(read.out, expected.at(i)) << what;
        // Standard error is compared as a whole: the notice must be there once, and nothing else
        // with it.
        EXPECT_EQ(read.err, "qrb: the catalogue is read-only; it is read from a private copy: "
                                + QFile::encodeName(m_file) + "\n")
            << what;
    }
    const QString exported = elsewhere + QStringLiteral("/music.qrb");
    const QrbResult exportRun =
        QrbOnReadOnlyFolder(m_folder, tmp, {QStringLiteral("export"), m_file, music, exported});
    ASSERT_EQ(exportRun.code, 0) << exportRun.err.toStdString();
    EXPECT_TRUE(Qrb({QStringLiteral("ls"), exported}).out.contains("Sub"));
    // A read-only catalogue can be the source of an import.
    const QString target = elsewhere + QStringLiteral("/target.qrb");
    ASSERT_EQ(Qrb({QStringLiteral("create"), target}).code, 0);
    // Only the source lies in the read-only folder. The target is written as usual, so the import
    // must tell the two catalogues apart.
    const QrbResult imported = QrbOnReadOnlyFolder(m_folder, tmp, {QStringLiteral("import"), target, QStringLiteral("0"), m_file});
    ASSERT_EQ(imported.code, 0) << imported.err.toStdString();
    EXPECT_TRUE(Qrb({QStringLiteral("tree"), target}).out.contains("Sub"));

    const QString tree = elsewhere + QStringLiteral("/tree");
    TestSupport::WriteFile(tree + QStringLiteral("/a.txt"), "alpha");
    // These commands would change the catalogue, "compress" and "repair" included. A private copy
    // must not serve them, since the changes would vanish with it, so each has to be refused.
    const QStringList writes[] = {
        {QStringLiteral("mkdir"), m_file, QStringLiteral("0"), QStringLiteral("new")},
        {QStringLiteral("rm"), m_file, sub},
        {QStringLiteral("mv"), m_file, sub, QStringLiteral("0")},
        {QStringLiteral("edit"), m_file, music, QStringLiteral("--name"), QStringLiteral("renamed")},
        {QStringLiteral("password"), m_file, QStringLiteral("secret")},
        {QStringLiteral("scan"), m_file, tree, QStringLiteral("--quick")},
        {QStringLiteral("rescan"), m_file, music},
        {QStringLiteral("verify"), m_file, music},
        {QStringLiteral("import"), m_file, QStringLiteral("0"), exported},
        {QStringLiteral("compress"), m_file},
        {QStringLiteral("repair"), m_file},
    };
    for (const QStringList &args : writes) {
        const QrbResult write = QrbOnReadOnlyFolder(m_folder, tmp, args);
        const std::string what = args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(write.code, 1) << what << "\n" << write.err.toStdString();
        EXPECT_TRUE(write.err.contains("the catalogue cannot be written: it lies on read-only media"))
            << what << "\n" << write.err.toStdString();
        // One line only: the refusal must come without the notice about a private copy that the
        // readers print.
        EXPECT_EQ(write.err.count('\n'), 1) << what << "\n" << write.err.toStdString();
    }
    // Hidden files are listed as well, so a copy under a dotted name would be noticed. By now the
    // readers, the export, the import and the refused writers have all run with this folder.
    EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList())
        << "every private copy is removed";
    EXPECT_EQ(TestSupport::ReadFile(m_file), before);
}

TEST_F(CliCatalogueTest, TheEnginesLogGoesToAPrivateRootAndIsKeptUnderItsCap)
{
    if (qEnvironmentVariableIsSet("FIREBIRD"))
        GTEST_SKIP() << "FIREBIRD is set: the programs leave the engine's root to it";
    const QString cache = TestSupport::NewFolder(QStringLiteral("cache"));
    const QString root = cache + QStringLiteral("/quorbis-engine");
    // Points qrb at a cache folder made for this test, so the log starts empty and the user's own
    // engine folder is not involved.
    const QStringList env{QStringLiteral("XDG_CACHE_HOME=") + cache};
    const QStringList repair{QStringLiteral("repair"), m_file};
    // A new QDir is made at each call, so files that appeared since the last one are seen. The
    // pattern needs the name to end in ".log", which leaves the ".old" copy out.
    const auto logs = [&root] { return QDir(root).entryList({QStringLiteral("firebird*.log")}, QDir::Files); };

    // A validation is written to the engine's log.
    const QrbResult first = Qrb(repair, env);
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(root).constData(), &info), 0);
    // Owner only: the log names the catalogues the user works with.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(logs().size(), 1) << logs().join(u',').toStdString();
    const QString log = root + QLatin1Char('/') + logs().first();
    EXPECT_TRUE(TestSupport::ReadFile(log).contains("Database: " + QFile::encodeName(m_file)));
    const QDir system(QStringLiteral("/var/log/firebird"));
    // The system's own log must not mention the test's folder, which would mean that the engine
    // still wrote there. Where that folder does not exist, the list is empty and there is nothing
    // to look at.
    for (const QString &name : system.entryList(QDir::Files))
        EXPECT_FALSE(TestSupport::ReadFile(system.filePath(name)).contains(QFile::encodeName(m_folder)))
            << name.toStdString();

    // At the next start a log over the cap becomes the one old copy kept.
    const QByteArray big(static_cast<qsizetype>(kEngineLogCap) + 1, 'x');
    TestSupport::WriteFile(log, big);
    TestSupport::WriteFile(log + QStringLiteral(".old"), "older");
    ASSERT_EQ(Qrb(repair, env).code, 0);
    // The earlier ".old" held only "older", so the new size shows that it was replaced by the big
    // log and not kept beside it.
    EXPECT_EQ(QFileInfo(log + QStringLiteral(".old")).size(), big.size());
    const QByteArray fresh = TestSupport::ReadFile(log);
    EXPECT_TRUE(fresh.contains("Database: " + QFile::encodeName(m_file)));
    // The big log is gone from the current file: what is left is the report of a single run.
    EXPECT_LT(fresh.size(), 4096);
    // One under the cap is kept and written on.
    ASSERT_EQ(Qrb(repair, env).code, 0);
    // The new run's report follows the old text, which is still there from its first byte on.
    EXPECT_TRUE(TestSupport::ReadFile(log).startsWith(fresh));
    EXPECT_GT(QFileInfo(log).size(), fresh.size());
}

namespace {

// The engine's page layout (machine byte order): the page size at byte 16 of page
// 0; a page's type in its first byte (5: data); a data page's table at byte 20,
// the catalogue's own tables from 128 on.
constexpr char kDataPageType = 5;
constexpr int kFirstUserTable = 128;

// Puts the two bytes together with the lower one first: 0x00 and 0x10 give 16 * 256 = 4096. The
// casts matter where char is signed, as a byte from 0x80 on would otherwise become negative and
// spoil the sum.
int PageSize(const QByteArray &file)
{
    return static_cast<unsigned char>(file.at(16)) | static_cast<unsigned char>(file.at(17)) << 8;
}

// The file is taken by value, so the caller's sound bytes stay as they are and can be damaged in
// other ways. As many bytes go in as come out, which keeps the later pages in place.
QByteArray ZeroPage(QByteArray file, int page)
{
    const int size = PageSize(file);
    file.replace(qsizetype(page) * size, size, QByteArray(size, '\0'));
    return file;
}

// The first data page of a catalogue table.
int FirstDataPage(const QByteArray &file)
{
    const int size = PageSize(file);
    // Starts at page 1, because page 0 is the header, and stops before an incomplete last page, so
    // the reads at bytes 20 and 21 stay inside the file.
    for (qsizetype offset = size; offset + size <= file.size(); offset += size) {
        const int table =
            static_cast<unsigned char>(file.at(offset + 20)) | static_cast<unsigned char>(file.at(offset + 21)) << 8;
        if (file.at(offset) == kDataPageType && table >= kFirstUserTable)
            return static_cast<int>(offset / size);
    }
    ADD_FAILURE() << "no data page of a catalogue table";
    return 0;
}

// One byte flipped: the type byte of the first data page of a catalogue table.
QByteArray FlipDataPageByte(QByteArray file)
{
    const qsizetype offset = qsizetype(FirstDataPage(file)) * PageSize(file);
    // Turns all eight bits round, so 0x05 becomes 0xFA and the page no longer passes for a data
    // page, while the rest of it is intact.
    file[offset] = static_cast<char>(~file.at(offset));
    return file;
}

// A page in use marked free in the page inventory (page 1; its bits from byte 28
// on, a set bit for a free page), as a process killed while writing may leave it.
QByteArray MarkedFree(QByteArray file, int page)
{
    // Page 1 starts one page size into the file. With pages of 4096 bytes, page 100 has its bit in
    // byte 4096 + 28 + 12 = 4136, as bit 4, so 16 is added there. The page must be one that this
    // first inventory page covers, below 32544 at that size.
    const qsizetype at = PageSize(file) + 28 + page / 8;
    file[at] = static_cast<char>(file.at(at) | (1 << (page % 8)));
    return file;
}

} // namespace

TEST_F(CliCatalogueTest, RepairRebuildsADamagedCatalogueAndKeepsTheDamagedFile)
{
    Mkdir(QStringLiteral("0"), QStringLiteral("a"));
    const QByteArray sound = TestSupport::ReadFile(m_file);
    const QString kept = m_file + QStringLiteral(".damaged");
    // Found once in the sound bytes, before they are damaged, so the cases concern the same page.
    const int dataPage = FirstDataPage(sound);
    const char *const kRebuilt = "rebuilt from what the engine could read";
    const struct {
        const char *damage;
        QByteArray bytes;
        const char *found; // the report's first line
        const char *done;  // how it was mended
        bool entriesKept;  // the mended catalogue still holds "a"
    } cases[] = {
        // The engine's validation walked the first two without end, its log growing.
        {"page inventory zeroed", ZeroPage(sound, 1), "its page inventory (page 1) is damaged", kRebuilt, true},
        {"inventory of change numbers zeroed", ZeroPage(sound, 2), "its inventory of change numbers (page 2) is damaged",
         kRebuilt, true},
        // What a process killed while writing may leave: the engine mends it in two runs.
        {"page in use marked free", MarkedFree(sound, dataPage), "page errors: 1", "mended by the engine", true},
        // The engine drops the page from its table; the top row it held is put back.
        {"data page zeroed", ZeroPage(sound, dataPage), "page errors: 1", "mended by the engine", false},
    };
    // Each case starts from the sound bytes with one damage, repairs them, and then checks four
    // things: the report, the damaged file kept beside the catalogue, that nothing else is left in
    // the folder, and that the mended catalogue can be read and written.
    for (const auto &c : cases) {
        TestSupport::WriteFile(m_file, c.bytes);
        // The kept file of the case before has to go, or the checks below could find that one
        // instead of a new one.
        QFile::remove(kept);
        // Qrb kills a run that has not ended within two minutes (code -1).
        const QrbResult repair = Qrb({QStringLiteral("repair"), m_file});
        ASSERT_EQ(repair.code, 0) << c.damage << "\n" << repair.err.toStdString();
        EXPECT_TRUE(repair.out.startsWith(c.found)) << c.damage << "\n" << repair.out.toStdString();
        EXPECT_TRUE(repair.out.contains(QByteArray(c.done) + "; the damaged file is kept as cli.qrb.damaged"))
            << c.damage << "\n" << repair.out.toStdString();
        // Page 0 is left out of the comparison, since the engine counts its attachments there.
        // From page 1 on, the kept file must hold the damaged bytes unchanged.
        EXPECT_EQ(TestSupport::ReadFile(kept).mid(PageSize(sound)), c.bytes.mid(PageSize(sound))) << c.damage;
        EXPECT_EQ(QDir(m_folder).entryList(QDir::Files),
                  (QStringList{QStringLiteral("cli.qrb"), QStringLiteral("cli.qrb.damaged")}))
            << c.damage << ": nothing else is left behind";
        // Sound now: a second repair finds nothing, writers work, the entries are there.
        const QrbResult again = Qrb({QStringLiteral("repair"), m_file});
        EXPECT_EQ(again.code, 0) << c.damage << "\n" << again.err.toStdString();
        // A repair that finds nothing prints nothing, so empty output means that no error was left
        // or newly made.
        EXPECT_TRUE(again.out.isEmpty()) << c.damage << "\n" << again.out.toStdString();
        const QrbResult made = Qrb({QStringLiteral("mkdir"), m_file, QStringLiteral("0"), QStringLiteral("b")});
        EXPECT_EQ(made.code, 0) << c.damage << "\n" << made.err.toStdString();
        const QrbResult listed = Qrb({QStringLiteral("ls"), m_file});
        EXPECT_EQ(listed.code, 0) << c.damage << "\n" << listed.err.toStdString();
        // The name is the last column of a line, so this looks for an entry called exactly "a".
        // With the data page zeroed its row is lost, and the mended catalogue must do without it.
        EXPECT_EQ(listed.out.contains("\ta\n"), c.entriesKept) << c.damage << "\n" << listed.out.toStdString();
    }

    // A page the engine cannot read at all (its type byte says another kind) stops
    // the rebuild: the file stays as it was, and the verdict says so.
    QFile::remove(kept);
    const QByteArray flipped = FlipDataPageByte(sound);
    TestSupport::WriteFile(m_file, flipped);
    const QrbResult repair = Qrb({QStringLiteral("repair"), m_file});
    EXPECT_EQ(repair.code, 1);
    EXPECT_TRUE(repair.err.contains("damaged beyond what repair can mend") && repair.err.contains("page errors: 1")
                && repair.err.contains("could not rebuild it") && repair.err.contains("the file was left as it was"))
        << repair.err.toStdString();
    EXPECT_EQ(TestSupport::ReadFile(m_file).mid(PageSize(sound)), flipped.mid(PageSize(sound)));
    // No ".damaged" file may appear, because the catalogue was not replaced.
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files), QStringList{QStringLiteral("cli.qrb")});

    // Two pages' worth of the letter n are no database at all, so the engine cannot even begin its
    // validation. That must give its own message and not a verdict about damaged pages.
    TestSupport::WriteFile(m_file, QByteArray(8192, 'n'));
    const QrbResult refused = Qrb({QStringLiteral("repair"), m_file});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("the engine could not validate")) << refused.err.toStdString();
}

TEST_F(CliCatalogueTest, DamagedCatalogueIsRefusedByEveryWritingCommand)
{
    const QString tree = m_folder + QStringLiteral("/tree");
    TestSupport::WriteFile(tree + QStringLiteral("/a.txt"), "alpha");
    TestSupport::WriteFile(tree + QStringLiteral("/sub/b.txt"), "beta");
    const QrbResult scanned = Qrb({QStringLiteral("scan"), m_file, tree, QStringLiteral("--quick")});
    ASSERT_EQ(scanned.code, 0) << scanned.err.toStdString();
    // scan prints the ID of the volume it added, which rescan, verify and mv use below.
    const QString volume = QString::fromUtf8(scanned.out.trimmed());
    const QString folder = Mkdir(QStringLiteral("0"), QStringLiteral("virtual"));
    const QString source = m_folder + QStringLiteral("/source.qrb");
    // Copied before anything is damaged, so that the import reads a sound source and is refused
    // because of its target.
    ASSERT_TRUE(QFile::copy(m_file, source));
    const QByteArray sound = TestSupport::ReadFile(m_file);

    // The fixed pages' damage, and what only the engine's validation finds.
    const std::pair<const char *, QByteArray> damages[] = {
        {"page 1 zeroed", ZeroPage(sound, 1)},
        {"page 2 zeroed", ZeroPage(sound, 2)},
        {"data page byte flipped", FlipDataPageByte(sound)},
        {"data page zeroed", ZeroPage(sound, FirstDataPage(sound))},
        {"page in use marked free", MarkedFree(sound, FirstDataPage(sound))},
    };
    const QStringList writes[] = {
        {QStringLiteral("password"), m_file, QStringLiteral("secret")},
        {QStringLiteral("mkdir"), m_file, QStringLiteral("0"), QStringLiteral("new")},
        {QStringLiteral("rm"), m_file, folder},
        {QStringLiteral("mv"), m_file, folder, volume},
        {QStringLiteral("edit"), m_file, folder, QStringLiteral("--name"), QStringLiteral("renamed")},
        {QStringLiteral("scan"), m_file, tree, QStringLiteral("--quick")},
        {QStringLiteral("rescan"), m_file, volume},
        {QStringLiteral("verify"), m_file, volume},
        {QStringLiteral("import"), m_file, QStringLiteral("0"), source},
    };
    for (const auto &[damage, bytes] : damages) {
        for (const QStringList &args : writes) {
            // The damaged bytes are written anew for each command, so none of them meets a file
            // that an earlier one has touched.
            TestSupport::WriteFile(m_file, bytes);
            const QrbResult write = Qrb(args);
            // Names the damage and the command, since one line of checks serves all the
            // combinations of the two loops.
            const std::string what = std::string(damage) + ": " + args.first().toStdString();
            EXPECT_EQ(write.code, 1) << what << "\n" << write.err.toStdString();
            EXPECT_TRUE(write.err.contains("damaged") && write.err.contains("qrb repair"))
                << what << "\n" << write.err.toStdString();
            // Page 0 counts the engine's attachments, the check's one too.
            EXPECT_TRUE(TestSupport::ReadFile(m_file).mid(PageSize(bytes)) == bytes.mid(PageSize(bytes))) << what;
        }
    }
    // The sound catalogue takes them.
    TestSupport::WriteFile(m_file, sound);
    EXPECT_EQ(Qrb({QStringLiteral("password"), m_file, QStringLiteral("")}).code, 0);
    EXPECT_EQ(Qrb({QStringLiteral("edit"), m_file, folder, QStringLiteral("--name"), QStringLiteral("r")}).code, 0);
}

namespace {

// The first child process of pid's main thread once it runs the engine's
// validation (its own program started anew), 0 before.
pid_t ValidatingChild(pid_t pid, const char *mode)
{
    // The kernel lists the children of one thread here. The main thread's ID equals the process
    // ID, which is why the same number fills both places.
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    // Without a child the text is empty, and value(0) and toInt() then give 0 rather than failing.
    const auto child = static_cast<pid_t>(children.readAll().split(' ').value(0).toInt());
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(child));
    if (child == 0 || !commandLine.open(QIODevice::ReadOnly))
        return 0;
    // The words of a command line are separated by NUL bytes. A child that has been forked but has
    // not yet started its program still shows qrb's own words, so it is not taken for the engine's
    // child too early; value() gives an empty word where there are too few.
    const QList<QByteArray> words = commandLine.readAll().split('\0');
    return words.value(1).contains("engine-validation") && words.value(2) == mode ? child : 0;
}

// The state letter of /proc/PID/stat ('T': stopped), '?' when it is gone.
char ProcessState(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray text = stat.readAll();
    // The program's name stands in parentheses and may itself contain blanks or a ')', so the last
    // one is looked for. The state follows after one blank: in "123 (qrb) S 1" the bracket is at 8
    // and the state at 10.
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() ? text.at(close + 2) : '?';
}

// Ctrl+C is typed on the terminal, while SIGTERM goes to qrb's process alone. With SIGTERM the
// child hears nothing of it, and qrb has to end it itself.
enum class Stop { CtrlC, Sigterm };

// Runs qrb with args, holds its engine child where it stands (SIGSTOP) once one
// whose command line holds mode runs, as an engine busy without end would be, then
// stops qrb with Ctrl+C or SIGTERM and checks that it ends with 130 and the child is
// gone. False when no child was caught at work in 20 tries.
bool StoppedWhileTheEngineWorks(const QStringList &args, const char *mode, Stop stop,
                                const std::function<void()> &beforeEachTry = {})
{
    // The child may finish before it can be held. Such a try proves nothing, so it is given up and
    // a new qrb is started.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Lets the caller put the catalogue back, as a try that got away may have completed its
        // work on it.
        if (beforeEachTry)
            beforeEachTry();
        TestSupport::TerminalProcess qrb(QrbProgram(), args);
        EXPECT_TRUE(qrb.Started());
        pid_t child = 0;
        const QDeadlineTimer deadline(30000);
        // 'Z' means that qrb has ended and only waits to be collected, '?' that it is gone; in
        // both cases no child can appear any more.
        while (child == 0 && !deadline.hasExpired() && ProcessState(qrb.Pid()) != 'Z'
               && ProcessState(qrb.Pid()) != '?') {
            child = ValidatingChild(qrb.Pid(), mode);
            if (child == 0)
                ::usleep(500);
        }
        // kill also fails when the child ended since it was found. qrb is then left to finish
        // before the next try, so two runs never work on the file at once.
        if (child == 0 || ::kill(child, SIGSTOP) != 0) {
            qrb.WaitForEnd(30000);
            continue;
        }
        const QDeadlineTimer stopped(10000);
        // SIGSTOP does not take effect at the moment it is sent, so the state is watched until the
        // child really stands still.
        while (ProcessState(child) != 'T' && ProcessState(child) != 'Z' && !stopped.hasExpired())
            ::usleep(1000);
        if (ProcessState(child) != 'T') {
            qrb.WaitForEnd(30000);
            continue;
        }
        if (stop == Stop::CtrlC)
            qrb.Type("\x03");
        else
            ::kill(qrb.Pid(), SIGTERM);
        const int status = qrb.WaitForEnd(30000);
        EXPECT_NE(status, -1) << "qrb did not end";
        // The same code is expected for SIGTERM, so a script sees one answer to both ways of
        // stopping.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130)
            << (WIFSIGNALED(status) ? "ended by signal " : "exit ")
            << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
        // Signal 0 is not delivered; the call only tells whether the process exists. One that has
        // ended but was not collected still counts as existing, so -1 shows both that it died and
        // that it was reaped. As a stopped process does not act on SIGTERM until it is continued,
        // asking it politely would not have been enough.
        EXPECT_EQ(::kill(child, 0), -1) << "the engine's child was killed and reaped";
        return true;
    }
    return false;
}

} // namespace

TEST_F(CliCatalogueTest, RepairAnswersCtrlCAndSigtermWhileTheEngineWorks)
{
    Mkdir(QStringLiteral("0"), QStringLiteral("a"));
    const QByteArray sound = TestSupport::ReadFile(m_file);
    // A zeroed page 2 makes repair rebuild the catalogue, so the "rebuild" child is sure to be
    // started. The sound file used for "check" would never get that far.
    const QByteArray damaged = ZeroPage(sound, 2);
    for (const Stop stop : {Stop::CtrlC, Stop::Sigterm}) {
        SCOPED_TRACE(stop == Stop::CtrlC ? "Ctrl+C" : "SIGTERM");
        EXPECT_TRUE(StoppedWhileTheEngineWorks({QStringLiteral("repair"), m_file}, "check", stop))
            << "the engine's validation was never caught at work";
        // Stopped while it rebuilds, the catalogue is as it was, and nothing is left beside it.
        EXPECT_TRUE(StoppedWhileTheEngineWorks({QStringLiteral("repair"), m_file}, "rebuild", stop,
                                               [&] { TestSupport::WriteFile(m_file, damaged); }))
            << "the engine's rebuild was never caught at work";
        // Compared in full, page 0 included: until the rebuilt catalogue is complete, the file
        // itself must not be changed.
        EXPECT_EQ(TestSupport::ReadFile(m_file), damaged);
        EXPECT_EQ(QDir(m_folder).entryList(QDir::Files), QStringList{QStringLiteral("cli.qrb")});
        // The next pass begins with the "check" run, and the repair after the loop also expects a
        // sound file.
        TestSupport::WriteFile(m_file, sound);
    }
    // After all the interrupted runs an ordinary repair must still get through, so no lock or
    // half-done work may be left that keeps it out.
    const QrbResult repair = Qrb({QStringLiteral("repair"), m_file});
    EXPECT_EQ(repair.code, 0) << repair.err.toStdString();
}

