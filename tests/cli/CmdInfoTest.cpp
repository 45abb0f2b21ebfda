/*
 * Runs the built qrb program as a child process on real files and judges its info command from
 * outside, by exit code and by the JSON it prints. One test zips two files and walks the nested
 * result from the archive down to a member; the other feeds it paths and options it has to refuse.
 * Each test works in a folder of its own, so they can run in any order.
 */
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

QString Qrb()
{
    return TestSupport::BinaryDir() + QStringLiteral("/src/cli/qrb");
}

// An entry without "children" gives an empty array, so a leaf counts as having none.
QJsonArray Children(const QJsonObject &entry)
{
    return entry.value(QStringLiteral("children")).toArray();
}

TEST(QrbInfo, ArchiveMembersNestAsChildren)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("info-zip"));
    TestSupport::WriteFile(folder + QStringLiteral("/docs/readme.txt"), QByteArray(1500, 'r'));
    TestSupport::WriteFile(folder + QStringLiteral("/a.txt"), QByteArray("alpha"));
    QByteArray output;
    // -D keeps folder entries out of the archive, so "docs" is known only from the member path
    // docs/readme.txt.
    ASSERT_EQ(TestSupport::Run(QStringLiteral("sh"),
                               {QStringLiteral("-c"),
                                QStringLiteral("cd '%1' && zip -q -D pack.zip docs/readme.txt a.txt").arg(folder)},
                               &output),
              0)
        << output.constData();

    ASSERT_EQ(TestSupport::Run(Qrb(), {QStringLiteral("info"), folder + QStringLiteral("/pack.zip"),
                                       QStringLiteral("--json")},
                               &output),
              0)
        << output.constData();
    const QJsonObject entry = QJsonDocument::fromJson(output).object();
    EXPECT_EQ(entry.value(QStringLiteral("name")).toString(), QStringLiteral("pack.zip"));
    const QJsonArray top = Children(entry);
    ASSERT_EQ(top.size(), 2);
    // The folder "docs" is made for the member below it; a.txt follows it.
    const QJsonObject docs = top.at(0).toObject();
    EXPECT_EQ(docs.value(QStringLiteral("name")).toString(), QStringLiteral("docs"));
    EXPECT_EQ(docs.value(QStringLiteral("attributes")).toInt(), 0x90);
    ASSERT_EQ(Children(docs).size(), 1);
    EXPECT_EQ(Children(docs).at(0).toObject().value(QStringLiteral("size")).toInt(), 1500);
    EXPECT_EQ(top.at(1).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("a.txt"));
}

TEST(QrbInfo, RefusesWhatIsNoFile)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("info-refuse"));
    // The last row names a folder, which alone gives 1, yet expects 2: a wrong option is reported
    // before the path is looked at.
    const std::pair<QStringList, int> cases[] = {
        {{QStringLiteral("info"), folder}, 1},
        {{QStringLiteral("info"), folder + QStringLiteral("/missing.mp3")}, 1},
        {{QStringLiteral("info")}, 2},
        {{QStringLiteral("info"), folder, QStringLiteral("--no-such-option")}, 2},
    };
    for (const auto &[args, code] : cases)
        EXPECT_EQ(TestSupport::Run(Qrb(), args), code) << args.join(QLatin1Char(' ')).toStdString();
}

} // namespace
