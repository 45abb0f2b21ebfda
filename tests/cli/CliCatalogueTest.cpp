// The catalogue commands of qrb, run as the built program.

#include "catalogue/QORBDatabase.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct Result {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Runs qrb with stdin closed (so never a terminal) and the given extra environment.
Result Qrb(const QStringList &args, const QStringList &env = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QRB_PASSWORD"));
    for (const QString &pair : env)
        environment.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(environment);
    process.start(TestSupport::BinaryDir() + QStringLiteral("/src/cli/qrb"), args);
    process.closeWriteChannel();
    Result result;
    if (!process.waitForFinished(120000))
        return result;
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QJsonValue Json(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

QStringList Names(const QJsonArray &entries)
{
    QStringList names;
    for (const QJsonValue &entry : entries)
        names << entry.toObject().value(QStringLiteral("name")).toString();
    return names;
}

class CliCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = TestSupport::NewFolder(QStringLiteral("cli"));
        m_file = m_folder + QStringLiteral("/cli.qrb");
        const Result created = Qrb({QStringLiteral("create"), m_file});
        ASSERT_EQ(created.code, 0) << created.err.toStdString();
    }

    // A file entry with an attachment, written through the library.
    std::int32_t AddFile(std::int32_t parent, const QString &name, const QByteArray &attach)
    {
        TQORBDatabase db;
        EXPECT_TRUE(db.Open(m_file));
        TQORBFilePtr file = TQORBFile::Acquire(db.CreateEntry(parent));
        file->Name = name;
        file->FileSize = 42;
        file->AttachData = attach;
        file->AttachType = attach.isEmpty() ? atNone : atText;
        db.WriteEntry(*file);
        db.WriteAttach(*file);
        return file->ID;
    }

    QString Mkdir(const QString &parent, const QString &caption)
    {
        const Result made = Qrb({QStringLiteral("mkdir"), m_file, parent, caption});
        EXPECT_EQ(made.code, 0) << made.err.toStdString();
        return QString::fromUtf8(made.out.trimmed());
    }

    QString m_folder;
    QString m_file;
};

} // namespace

TEST_F(CliCatalogueTest, CreatedCatalogueHasTheSchemaIsqlReads)
{
    ASSERT_TRUE(TestSupport::HaveTool(QStringLiteral("isql-fb")));
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), m_file});
    ASSERT_TRUE(isql.waitForStarted());
    isql.write("SHOW TABLE TBL_ENTRIES;\nSHOW PROCEDURE PROC_ENTRY_CREATE;\n"
               "SHOW GENERATOR GEN_ENTRIES_ID;\nSHOW DATABASE;\n"
               "SELECT 'ROW', ID, ParentID FROM TBL_ENTRIES;\n"
               "SELECT COUNT(*) AS SYS FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='TBL_SYSTEM';\n");
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(60000));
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
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("SYS =+ 0"))))
        << "no TBL_SYSTEM before the first open";
}

TEST_F(CliCatalogueTest, FoldersAreMadeListedAndEdited)
{
    EXPECT_EQ(Mkdir(QStringLiteral("0"), QStringLiteral("zeta")), QStringLiteral("1"));
    const QString alpha = Mkdir(QStringLiteral("0"), QStringLiteral("Alpha"));
    const QString inner = Mkdir(alpha, QStringLiteral("inner"));
    AddFile(0, QStringLiteral("a.txt"), QByteArray("cached text"));

    Result ls = Qrb({QStringLiteral("ls"), m_file, QStringLiteral("--json")});
    ASSERT_EQ(ls.code, 0) << ls.err.toStdString();
    const QJsonArray top = Json(ls.out).toArray();
    EXPECT_EQ(Names(top), (QStringList{QStringLiteral("Alpha"), QStringLiteral("zeta"),
                                       QStringLiteral("a.txt")}));
    EXPECT_EQ(top.at(2).toObject().value(QStringLiteral("attach")).toString(), QStringLiteral("T"));
    EXPECT_EQ(top.at(2).toObject().value(QStringLiteral("attach_size")).toInt(), 11);
    EXPECT_FALSE(top.at(0).toObject().value(QStringLiteral("created")).isNull());

    ls = Qrb({QStringLiteral("ls"), m_file});
    EXPECT_EQ(ls.out.count('\n'), 3);
    EXPECT_TRUE(ls.out.startsWith(alpha.toUtf8() + "\tD\t0\t")) << ls.out.toStdString();

    const QString props = m_folder + QStringLiteral("/props.txt");
    TestSupport::WriteFile(props, "Title=A\nArtist=B\n\n");
    const QString comment = m_folder + QStringLiteral("/comment.txt");
    TestSupport::WriteFile(comment, "line 1\r\nZeile \xc3\xbc\n");
    Result edit = Qrb({QStringLiteral("edit"), m_file, inner, QStringLiteral("--name"),
                       QStringLiteral("Innen \u00e4"), QStringLiteral("--comment-file"), comment,
                       QStringLiteral("--properties-file"), props});
    ASSERT_EQ(edit.code, 0) << edit.err.toStdString();

    const Result show = Qrb({QStringLiteral("show"), m_file, inner, QStringLiteral("--json")});
    ASSERT_EQ(show.code, 0) << show.err.toStdString();
    const QJsonObject entry = Json(show.out).toObject();
    EXPECT_EQ(entry.value(QStringLiteral("name")).toString(), QStringLiteral("Innen \u00e4"));
    EXPECT_EQ(entry.value(QStringLiteral("comment")).toString(),
              QStringLiteral("line 1\r\nZeile \u00fc\n"));
    EXPECT_EQ(entry.value(QStringLiteral("properties")).toArray(),
              (QJsonArray{QJsonArray{QStringLiteral("Title"), QStringLiteral("A")},
                          QJsonArray{QStringLiteral("Artist"), QStringLiteral("B")}}));
    EXPECT_EQ(entry.value(QStringLiteral("attributes")).toInt(), 0x10);

    // A file with entries below it (an archive's members) is a branch too.
    const int archive = AddFile(0, QStringLiteral("pack.zip"), QByteArray());
    AddFile(archive, QStringLiteral("member.txt"), QByteArray());
    const Result tree = Qrb({QStringLiteral("tree"), m_file, QStringLiteral("--json")});
    ASSERT_EQ(tree.code, 0);
    const QJsonArray branch = Json(tree.out).toArray();
    const QJsonArray children = branch.at(0).toObject().value(QStringLiteral("children")).toArray();
    EXPECT_EQ(Names(children), QStringList{QStringLiteral("Innen \u00e4")});
    const QJsonArray members = branch.at(3).toObject().value(QStringLiteral("children")).toArray();
    EXPECT_EQ(Names(members), QStringList{QStringLiteral("member.txt")});

    const Result path = Qrb({QStringLiteral("path"), m_file, inner});
    EXPECT_EQ(path.out, QByteArray("Alpha\\Innen \xc3\xa4\\\n\n"));
}

TEST_F(CliCatalogueTest, AttachRmAndMvKeepTheTreeSound)
{
    const QString a = Mkdir(QStringLiteral("0"), QStringLiteral("a"));
    const QString b = Mkdir(a, QStringLiteral("b"));
    const QString c = Mkdir(QStringLiteral("0"), QStringLiteral("c"));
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
    for (const Refused &r : {Refused{a, a}, Refused{a, b}, Refused{a, file},
                             Refused{QStringLiteral("0"), c}, Refused{a, QStringLiteral("999")}}) {
        const Result mv = Qrb({QStringLiteral("mv"), m_file, r.id, r.parent});
        EXPECT_EQ(mv.code, 1) << r.id.toStdString() << " -> " << r.parent.toStdString();
        EXPECT_FALSE(mv.err.isEmpty());
    }
    EXPECT_EQ(Qrb({QStringLiteral("mv"), m_file, b, c}).code, 0);
    EXPECT_EQ(Qrb({QStringLiteral("path"), m_file, file}).out, QByteArray("c\\b\\f\\\n\n"));

    EXPECT_EQ(Qrb({QStringLiteral("rm"), m_file, QStringLiteral("0")}).code, 1);
    EXPECT_EQ(Qrb({QStringLiteral("rm"), m_file, c}).code, 0);
    EXPECT_EQ(Qrb({QStringLiteral("show"), m_file, file}).code, 1) << "the branch went with it";
    const Result ls = Qrb({QStringLiteral("ls"), m_file, QStringLiteral("--json")});
    EXPECT_EQ(Names(Json(ls.out).toArray()), QStringList{QStringLiteral("a")});
}

TEST_F(CliCatalogueTest, PasswordComesFromTheOptionOrTheEnvironment)
{
    ASSERT_EQ(Qrb({QStringLiteral("password"), m_file, QStringLiteral("s3cret")}).code, 0);

    const Result none = Qrb({QStringLiteral("ls"), m_file});
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.err.contains("--password")) << none.err.toStdString();
    const Result wrong = Qrb({QStringLiteral("--password"), QStringLiteral("S3CRET"),
                              QStringLiteral("ls"), m_file});
    EXPECT_EQ(wrong.code, 1);
    EXPECT_TRUE(wrong.err.contains("wrong password")) << wrong.err.toStdString();
    EXPECT_FALSE(wrong.err.contains("S3CRET"));
    EXPECT_EQ(Qrb({QStringLiteral("ls"), m_file, QStringLiteral("--password"), QStringLiteral("s3cret")}).code, 0);
    EXPECT_EQ(Qrb({QStringLiteral("ls"), m_file}, {QStringLiteral("QRB_PASSWORD=s3cret")}).code, 0);

    EXPECT_EQ(Qrb({QStringLiteral("password"), m_file}, {QStringLiteral("QRB_PASSWORD=s3cret")}).code, 0);
    EXPECT_EQ(Qrb({QStringLiteral("ls"), m_file}).code, 0) << "the protection is gone";
}

TEST_F(CliCatalogueTest, WrongUseAndMissingThingsExitClearly)
{
    struct Case {
        QStringList args;
        int code;
    };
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
        const Result result = Qrb(c.args);
        EXPECT_EQ(result.code, c.code) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(result.err.isEmpty());
        EXPECT_EQ(result.err.count('\n') >= 1, true);
    }
}
