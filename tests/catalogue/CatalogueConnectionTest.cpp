// Creating, attaching and sharing catalogue files.

#include "CatalogueFixture.h"
#include "catalogue/EngineAttachment.h"
#include "support/ImmutableFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <sys/file.h>
#include <thread>

using namespace quorbis;

namespace {

// Tests who may attach a catalogue file and what is left of it afterwards. The fixture hands each
// test m_db already attached to m_file, so a test that wants another process to take the file
// closes m_db first. StartHolder supplies that second process, and the line it reads back marks
// the point from which the helper's state can be relied on. Refusals are expected as return
// values, which is why several tests end by checking that the error log has gained no entries.
QString HolderProgram()
{
    return TestSupport::BinaryDir() + QStringLiteral("/tests/catalogue/catalogue_holder");
}

// Starts the helper attached to file and waits for its first line.
QByteArray StartHolder(QProcess &process, const QStringList &args)
{
    process.start(HolderProgram(), args);
    // The helper prints its line after it has opened the file and finished its creations, so a
    // line read here means that state is reached. These expectations do not stop the test; after a
    // timeout the returned line is empty and the caller's ASSERT_EQ stops it.
    EXPECT_TRUE(process.waitForStarted(10000));
    EXPECT_TRUE(process.waitForReadyRead(60000));
    return process.readLine().trimmed();
}

} // namespace

TEST_F(CatalogueTest, CatalogueInUseIsRefusedByThisAndOtherProcesses)
{
    EXPECT_FALSE(TQORBDatabase::CanOpenExclusive(m_file)) << "attached by this object";
    TQORBDatabase second;
    EXPECT_FALSE(second.Open(m_file));
    m_db.Close();
    EXPECT_TRUE(TQORBDatabase::CanOpenExclusive(m_file));

    QProcess holder;
    ASSERT_EQ(StartHolder(holder, {m_file, QStringLiteral("hold")}), QByteArray("ready"));
    EXPECT_FALSE(TQORBDatabase::CanOpenExclusive(m_file));
    EXPECT_FALSE(m_db.Open(m_file));
    EXPECT_FALSE(TQORBDatabase::CreateDatabase(m_file)) << "a catalogue in use is not replaced";
    // End of file on stdin ends the helper's wait loop, so it returns 0 and its database is
    // destroyed, which frees the file for the checks below.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_EQ(holder.exitCode(), 0);

    EXPECT_TRUE(TQORBDatabase::CanOpenExclusive(m_file));
    EXPECT_TRUE(m_db.Open(m_file));
    EXPECT_FALSE(TQORBDatabase::CanOpenExclusive(m_file + QStringLiteral(".missing")));
    EXPECT_EQ(NewReports(), 0);
}

TEST_F(CatalogueTest, CommittedWorkSurvivesAKilledProcess)
{
    // The helper could not attach while m_db holds the file; it would print "refused" instead of
    // "done".
    m_db.Close();
    QProcess writer;
    // 2500 creations: the 1000th and the 2000th operation commit what came before.
    ASSERT_EQ(StartHolder(writer, {m_file, QStringLiteral("create"), QStringLiteral("2500")}),
              QByteArray("done"));
    writer.kill(); // SIGKILL: no close, no commit
    ASSERT_TRUE(writer.waitForFinished(30000));

    ASSERT_TRUE(m_db.Open(m_file));
    std::vector<std::int32_t> ids;
    // Creations 1 to 999 are committed by the 1000th operation and 1000 to 1999 by the 2000th.
    // Creations 2000 to 2500 were still uncommitted at the kill, so 501 entries are gone.
    EXPECT_EQ(m_db.ReadChildIDs(0, ids), 1999);
}

TEST_F(CatalogueTest, CreateReplacesAnExistingCatalogueButNotAReadOnlyFile)
{
    AddEntry(0, QStringLiteral("old"));
    m_db.Close();
    ASSERT_TRUE(TQORBDatabase::CreateDatabase(m_file));
    ASSERT_TRUE(m_db.Open(m_file));
    EXPECT_FALSE(m_db.HasChildren(0));
    m_db.Close();

    const QString readOnly = TestSupport::NewFolder(QStringLiteral("ro")) + QStringLiteral("/ro.qrb");
    TestSupport::WriteFile(readOnly, "keep me");
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup);
    EXPECT_FALSE(TQORBDatabase::CreateDatabase(readOnly));
    // The old bytes must still be there: a refusal that came after truncating the file would fail
    // here.
    EXPECT_EQ(TestSupport::ReadFile(readOnly), QByteArray("keep me"));
    EXPECT_EQ(NewReports(), 0);
}

TEST_F(CatalogueTest, FileThatCannotBeWrittenIsReadFromAPrivateCopy)
{
    AddEntry(0, QStringLiteral("kept"));
    m_db.Close();
    const QByteArray before = TestSupport::ReadFile(m_file);
    ImmutableFile immutable(m_file);
    if (!immutable.Available())
        GTEST_SKIP() << immutable.Reason().toStdString();
    const QString tmp = TestSupport::NewFolder(QStringLiteral("tmp"));
    const QByteArray oldTmp = qgetenv("TMPDIR");
    // Private copies go to the temporary folder; an empty one of its own lets copies() count them
    // without foreign files.
    qputenv("TMPDIR", QFile::encodeName(tmp));
    // A null value means the variable was unset, which differs from set but empty. The guard also
    // runs when an ASSERT leaves the test early.
    const auto restoreTmp = qScopeGuard([&oldTmp] {
        if (oldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmp);
    });
    const auto copies = [&tmp] { return QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(); };

    EXPECT_TRUE(TQORBDatabase::IsReadOnlyFile(m_file));
    EXPECT_TRUE(TQORBDatabase::CanOpenExclusive(m_file)) << "free, though it cannot be written";
    EXPECT_FALSE(m_db.Open(m_file));
    EXPECT_EQ(m_db.LastOpenResult(), TQORBDatabase::OpenResult::ReadOnlyFile);
    ASSERT_TRUE(m_db.Open(m_file, TQORBDatabase::Access::ReadOnly));
    EXPECT_TRUE(m_db.IsReadOnlyCopy());
    EXPECT_EQ(m_db.FileName(), m_file);
    TQORBFileList list;
    ASSERT_EQ(m_db.ReadChildren(0, list), 1);
    EXPECT_EQ(list.Items(0).Name, QStringLiteral("kept"));
    EXPECT_EQ(copies(), 1);
    {
        // The copy holds no lock on the file: a second reader gets one of its own.
        TQORBDatabase second;
        EXPECT_TRUE(second.Open(m_file, TQORBDatabase::Access::ReadOnly));
        // One copy belongs to m_db and one to second, which drops its own at the end of this
        // block; Close then leaves none.
        EXPECT_EQ(copies(), 2);
    }
    m_db.Close();
    EXPECT_EQ(copies(), 0) << "Close removes the copy";

    // An flock on a read-only descriptor, as the engine holds it on an attached
    // file, still makes the file in use.
    const int holder = ::open(QFile::encodeName(m_file).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(TQORBDatabase::CanOpenExclusive(m_file));
    EXPECT_FALSE(m_db.Open(m_file, TQORBDatabase::Access::ReadOnly));
    EXPECT_EQ(m_db.LastOpenResult(), TQORBDatabase::OpenResult::InUse);
    ::close(holder);

    immutable.Release();
    EXPECT_FALSE(TQORBDatabase::IsReadOnlyFile(m_file));
    EXPECT_EQ(TestSupport::ReadFile(m_file), before);
    EXPECT_EQ(NewReports(), 0);
}

TEST_F(CatalogueTest, FileThatIsNotADatabaseIsRefusedSilently)
{
    const QString junk = TestSupport::NewFolder(QStringLiteral("junk")) + QStringLiteral("/junk.qrb");
    const QByteArray bytes(8192, 'J');
    TestSupport::WriteFile(junk, bytes);
    TQORBDatabase other;
    EXPECT_FALSE(other.Open(junk));
    EXPECT_FALSE(other.IsOpen());
    EXPECT_EQ(TestSupport::ReadFile(junk), bytes);
    EXPECT_FALSE(other.Open(junk + QStringLiteral(".missing")));
    EXPECT_EQ(NewReports(), 0);
}

TEST_F(CatalogueTest, DatabaseWithoutCatalogueTablesReportsEachStatement)
{
    const QString bare = TestSupport::NewFolder(QStringLiteral("bare")) + QStringLiteral("/bare.fdb");
    {
        // The inner scope ends this attachment before other opens the file.
        EngineAttachment attachment;
        EngineStatus status;
        ASSERT_TRUE(attachment.Create("CREATE DATABASE '" + bare.toUtf8()
                                          + "' USER 'SYSDBA' PASSWORD 'x' PAGE_SIZE 4096",
                                      status))
            << status.Messages().toStdString();
    }
    TQORBDatabase other;
    EXPECT_TRUE(other.Open(bare)) << "it attaches";
    // Counted before ReadValue below, so the figure covers Open alone.
    EXPECT_EQ(NewReports(), 11) << "one report per statement";
    EXPECT_TRUE(NewLog().contains("Fatal database error -204 - \""));
    EXPECT_EQ(other.ReadValue(QStringLiteral("DB_PASSWORD")), QString()) << "TBL_SYSTEM was added";
}

TEST_F(CatalogueTest, TwoCataloguesWorkOnTwoThreadsAtOnce)
{
    const QString otherFile = TestSupport::NewFolder(QStringLiteral("two")) + QStringLiteral("/two.qrb");
    ASSERT_TRUE(TQORBDatabase::CreateDatabase(otherFile));
    const auto fill = [](TQORBDatabase *db, const QString &prefix) {
        for (int i = 0; i < 300; ++i) {
            FilePtr file = TQORBFile::Acquire(db->CreateEntry(0));
            file->Name = prefix + QString::number(i);
            db->WriteEntry(*file);
        }
        db->Commit();
    };
    TQORBDatabase other;
    std::thread worker([&] {
        // An ASSERT here leaves the lambda, not the test; the counts after the join would then
        // fail.
        ASSERT_TRUE(other.Open(otherFile));
        fill(&other, QStringLiteral("w"));
    });
    fill(&m_db, QStringLiteral("m"));
    // The join has to come before AdoptOnThisThread, since the worker uses other until it ends.
    worker.join();
    other.AdoptOnThisThread(); // handed back now that the worker has ended
    TQORBFileList mine, theirs;
    EXPECT_EQ(m_db.ReadChildren(0, mine), 300);
    EXPECT_EQ(other.ReadChildren(0, theirs), 300);
    EXPECT_TRUE(theirs.Items(0).Name.startsWith(QLatin1Char('w')));
    EXPECT_EQ(NewReports(), 0);
}
