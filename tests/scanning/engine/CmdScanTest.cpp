#include "ScanFixture.h"
#include "support/TestSupport.h"

#include "catalogue/PropertyList.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <signal.h>

using namespace ScanFixture;
using TestSupport::WriteFile;

namespace {

QString Qrb()
{
    return TestSupport::BinaryDir() + QStringLiteral("/src/cli/qrb");
}

QString NewCatalogueFile(const QString &name)
{
    const QString file = TestSupport::NewFolder(name) + QStringLiteral("/c.qrb");
    EXPECT_TRUE(TQORBDatabase::CreateDatabase(file));
    return file;
}

TEST(QrbScan, PrintsTheNewRootAndStoresTheTree)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("cli-tree"));
    WriteFile(tree + QStringLiteral("/keep.txt"), "text");
    WriteFile(tree + QStringLiteral("/skip.log"), "log");
    WriteFile(tree + QStringLiteral("/sub/inner.txt"), "inner");
    const QString catalogue = NewCatalogueFile(QStringLiteral("cli-scan"));
    QProcess qrb;
    qrb.start(Qrb(), {QStringLiteral("scan"), catalogue, tree + QStringLiteral("/./"),
                      QStringLiteral("--exclude"), QStringLiteral("*.log"), QStringLiteral("--caption"),
                      QStringLiteral("Disk A")});
    ASSERT_TRUE(qrb.waitForFinished(120000));
    EXPECT_EQ(qrb.exitCode(), 0) << qrb.readAllStandardError().toStdString();
    const QByteArray out = qrb.readAllStandardOutput();
    bool isNumber = false;
    const int rootId = out.trimmed().toInt(&isNumber);
    ASSERT_TRUE(isNumber) << out.toStdString();
    EXPECT_TRUE(qrb.readAllStandardError().isEmpty()); // no terminal, no progress

    TQORBDatabase database;
    ASSERT_TRUE(database.Open(catalogue));
    TQORBFilePtr root = TQORBFile::Acquire(rootId);
    ASSERT_TRUE(database.ReadEntry(*root));
    database.ReadNotes(*root);
    EXPECT_EQ(root->Name, QStringLiteral("Disk A"));
    EXPECT_EQ(root->ParentID, 0);
    EXPECT_EQ(SplitProperties(root->Properties).front().second, tree + QLatin1Char('/'));
    const auto stored = Catalogued(database, rootId);
    EXPECT_EQ(Paths(stored), (QStringList{QStringLiteral("keep.txt"), QStringLiteral("sub"),
                                          QStringLiteral("sub/inner.txt")}));
    EXPECT_EQ(stored.at(QStringLiteral("keep.txt")).AttachType, 'T');
}

TEST(QrbScan, RefusesWhatItCannotScan)
{
    const QString catalogue = NewCatalogueFile(QStringLiteral("cli-refuse"));
    const QString tree = TestSupport::NewFolder(QStringLiteral("cli-refuse-tree"));
    const std::pair<QStringList, int> cases[] = {
        {{QStringLiteral("scan"), catalogue}, 2},
        {{QStringLiteral("scan"), catalogue, tree, QStringLiteral("--size-from"), QStringLiteral("x")}, 2},
        {{QStringLiteral("scan"), catalogue, tree + QStringLiteral("/missing")}, 1},
        {{QStringLiteral("scan"), catalogue, tree, QStringLiteral("--parent"), QStringLiteral("999")}, 1},
    };
    for (const auto &[args, code] : cases) {
        QByteArray output;
        EXPECT_EQ(TestSupport::Run(Qrb(), args, &output), code) << args.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(QrbScan, CtrlCStopsBetweenEntriesAndKeepsWhatWasWritten)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("cli-cancel"));
    for (int folder = 0; folder < 40; ++folder)
        for (int i = 0; i < 250; ++i)
            WriteFile(tree + QStringLiteral("/d%1/f%2.txt").arg(folder).arg(i), "some text");
    const QString catalogue = NewCatalogueFile(QStringLiteral("cli-cancel"));
    QProcess qrb;
    qrb.start(Qrb(), {QStringLiteral("scan"), catalogue, tree});
    ASSERT_TRUE(qrb.waitForStarted());
    // Once the catalogue is open and the walk under way, as a user would after a
    // moment: the engine holds the catalogue file open while it is attached.
    const QString catalogueFile = QFileInfo(catalogue).canonicalFilePath();
    const auto attached = [&] {
        const QString fds = QStringLiteral("/proc/%1/fd").arg(qrb.processId());
        for (const QFileInfo &fd : QDir(fds).entryInfoList(QDir::System | QDir::Files))
            if (fd.symLinkTarget() == catalogueFile)
                return true;
        return false;
    };
    for (int wait = 0; wait < 600 && qrb.state() == QProcess::Running && !attached(); ++wait)
        QThread::msleep(50);
    QThread::msleep(200);
    ASSERT_EQ(qrb.state(), QProcess::Running) << "the scan ended before it could be stopped";
    ::kill(static_cast<pid_t>(qrb.processId()), SIGINT);
    ASSERT_TRUE(qrb.waitForFinished(60000));
    EXPECT_EQ(qrb.exitCode(), 130);
    const int rootId = qrb.readAllStandardOutput().trimmed().toInt();
    ASSERT_GT(rootId, 0);

    TQORBDatabase database;
    ASSERT_TRUE(database.Open(catalogue));
    const auto stored = Catalogued(database, rootId);
    int files = 0;
    for (const auto &[path, entry] : stored) {
        EXPECT_FALSE(path.isEmpty() || path.endsWith(QLatin1Char('/')));
        files += entry.IsFolder() ? 0 : 1;
    }
    EXPECT_GT(files, 0);
    EXPECT_LT(files, 10000);
}

} // namespace
