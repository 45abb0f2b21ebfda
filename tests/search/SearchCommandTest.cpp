#include "SearchTestCatalogue.h"

#include "shell/Languager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace quorbis;

namespace {

class SearchCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::int32_t volume = m_cat.Add(0, QStringLiteral("CD1"), {faVolume | faDirectory});
        const std::int32_t docs = m_cat.AddFolder(volume, QStringLiteral("Docs"));
        m_cat.Add(docs, QStringLiteral("notes.txt"), {faNormal, 4096, TestDate(2024, 5, 1, 10), QStringLiteral("a black cat")});
        m_cat.Add(docs, QStringLiteral("other.txt"), {faNormal, 10, TestDate(2024, 6, 1)});
        m_cat.Add(volume, QStringLiteral("café.txt"), {faNormal, 10, TestDate(2024, 6, 1)});
        m_cat.Database().Close();
    }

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
        EXPECT_EQ(names, c.names) << c.args.join(QLatin1Char(' ')).toStdString();
    }
    // Below an ID: the branch of the volume (ID 1) without the volume itself.
    QByteArray output;
    ASSERT_EQ(Qrb({QStringLiteral("1"), QStringLiteral("--include"), QStringLiteral("*.txt")}, output), 0);
    EXPECT_EQ(output.count('\n'), 3) << output.constData();
}

TEST_F(SearchCommandTest, WrongUsageExitsTwo)
{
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
    EXPECT_EQ(Qrb({QStringLiteral("99")}, output), 1);
}

} // namespace
