// The desktop program as a process: it ends cleanly on SIGTERM and when its display
// goes away (the catalogue closed and free for the next process at once, also with
// the password box up), and it opens catalogues whoever used the database engine
// first.

#include "catalogue/QORBDatabase.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>
#include <unistd.h>

using namespace quorbis;

namespace {

QString Program(const char *relative)
{
    return TestSupport::BinaryDir() + QLatin1Char('/') + QString::fromLatin1(relative);
}

// Polls until the catalogue is attached by some process (held) or free again.
bool WaitForCatalogue(const QString &fileName, bool held, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (TQORBDatabase::CanOpenExclusive(fileName) != held)
            return true;
        QThread::msleep(50);
    }
    return false;
}

class DesktopProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // Readable for another user too (the lock folder case runs as nobody).
        QFile::setPermissions(m_folder.path(), QFileDevice::Permissions(0x7777));
        m_catalogue = m_folder.path() + QStringLiteral("/Music.qrb");
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("QUORBIS_HOME"), m_folder.path() + QStringLiteral("/home"));
        ASSERT_EQ(Run(Program("src/cli/qrb"), {QStringLiteral("create"), m_catalogue}), 0);
        ASSERT_EQ(Run(Program("src/cli/qrb"), {QStringLiteral("mkdir"), m_catalogue, QStringLiteral("0"),
                                               QStringLiteral("Albums")}), 0);
    }

    int Run(const QString &program, const QStringList &arguments, const QStringList &prefix = {})
    {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(prefix.isEmpty() ? program : prefix.first(),
                      prefix.isEmpty() ? arguments : prefix.mid(1) + QStringList{program} + arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        m_lastOutput = process.readAllStandardOutput();
        return process.exitCode();
    }

    // Starts the desktop program on the catalogue and waits until it holds it.
    void StartDesktop(QProcess &desktop, const QStringList &prefix = {})
    {
        desktop.setProcessEnvironment(m_environment);
        desktop.setProcessChannelMode(QProcess::ForwardedChannels);
        const QString program = Program("src/app/quorbis");
        desktop.start(prefix.isEmpty() ? program : prefix.first(),
                      prefix.isEmpty() ? QStringList{m_catalogue}
                                       : prefix.mid(1) + QStringList{program, m_catalogue});
        ASSERT_TRUE(desktop.waitForStarted(10000));
        ASSERT_TRUE(WaitForCatalogue(m_catalogue, true, 30000)) << "the program never opened the catalogue";
    }

    void ExpectCatalogueReadable()
    {
        ASSERT_TRUE(WaitForCatalogue(m_catalogue, false, 2000));
        EXPECT_EQ(Run(Program("src/cli/qrb"), {QStringLiteral("ls"), m_catalogue, QStringLiteral("0")}), 0);
        EXPECT_TRUE(m_lastOutput.contains("Albums")) << m_lastOutput.constData();
    }

    QTemporaryDir m_folder{QDir::tempPath() + QStringLiteral("/qrbdesktop-XXXXXX")};
    QString m_catalogue;
    QProcessEnvironment m_environment;
    QByteArray m_lastOutput;
};

TEST_F(DesktopProcess, SigtermClosesTheCatalogueAndEnds)
{
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (int round = 0; round < 2; ++round) { // a second instance opens it right after
        QProcess desktop;
        StartDesktop(desktop);
        ::kill(static_cast<pid_t>(desktop.processId()), SIGTERM);
        ASSERT_TRUE(desktop.waitForFinished(2000)) << "still running 2 s after SIGTERM";
        EXPECT_EQ(desktop.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(desktop.exitCode(), 0);
        ExpectCatalogueReadable();
    }
}

// Starts an X server of its own for the program (skipped without Xvfb).
class DesktopOnDisplay : public DesktopProcess {
protected:
    void SetUp() override
    {
        DesktopProcess::SetUp();
        if (!TestSupport::HaveTool(QStringLiteral("Xvfb")))
            GTEST_SKIP() << "Xvfb is not installed";
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // -displayfd 1: the server picks a free display and writes its number.
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp")});
        ASSERT_TRUE(m_server.waitForReadyRead(20000));
        m_display = QLatin1Char(':') + QString::fromLatin1(m_server.readLine().trimmed());
        ASSERT_GT(m_display.size(), 1);
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_environment.insert(QStringLiteral("DISPLAY"), m_display);
    }
    void TearDown() override
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }

    // Polls the display's window list until a window whose title begins so is there
    // (the window system adds the program's name).
    bool WaitForWindow(const QString &title, int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            QByteArray tree;
            TestSupport::Run(QStringLiteral("xwininfo"),
                             {QStringLiteral("-display"), m_display, QStringLiteral("-root"), QStringLiteral("-tree")},
                             &tree);
            if (tree.contains('"' + title.toUtf8()))
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    // The program ends, at most 5 s after its display went away.
    void ExpectEndsWhenTheDisplayGoes(QProcess &desktop)
    {
        m_server.kill();
        m_server.waitForFinished(5000);
        ASSERT_TRUE(desktop.waitForFinished(5000)) << "still running 5 s after the display went away";
        ExpectCatalogueReadable();
    }

    QProcess m_server;
    QString m_display;
};

TEST_F(DesktopOnDisplay, LosingTheDisplayClosesTheCatalogue)
{
    QProcess desktop;
    StartDesktop(desktop);
    ExpectEndsWhenTheDisplayGoes(desktop);
}

TEST_F(DesktopOnDisplay, LosingTheDisplayWithThePasswordBoxUpEnds)
{
    if (!TestSupport::HaveTool(QStringLiteral("xwininfo")))
        GTEST_SKIP() << "xwininfo is not installed";
    {
        TQORBDatabase database;
        ASSERT_TRUE(database.Open(m_catalogue));
        database.SetPassword(QStringLiteral("secret"));
    }
    m_environment.insert(QStringLiteral("QRB_PASSWORD"), QStringLiteral("secret")); // for qrb's check after
    QProcess desktop;
    desktop.setProcessEnvironment(m_environment);
    desktop.setProcessChannelMode(QProcess::ForwardedChannels);
    desktop.start(Program("src/app/quorbis"), {m_catalogue});
    ASSERT_TRUE(desktop.waitForStarted(10000));
    ASSERT_TRUE(WaitForWindow(QStringLiteral("Password"), 30000)) << "the password box never came up";
    ExpectEndsWhenTheDisplayGoes(desktop);
}

TEST_F(DesktopProcess, OpensCataloguesWhenTheEnginesDefaultLockFolderIsNotUsable)
{
    // As another user than the one who used the engine first (root here), with no
    // runtime folder and no lock folder set: the engine's default is unusable.
    if (::geteuid() != 0 || !TestSupport::HaveTool(QStringLiteral("setpriv")))
        GTEST_SKIP() << "needs root to run the programs as another user";
    const QStringList asNobody{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                               QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")};
    m_environment.remove(QStringLiteral("FIREBIRD_LOCK"));
    m_environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    m_environment.insert(QStringLiteral("HOME"), m_folder.path() + QStringLiteral("/nobody"));
    m_environment.insert(QStringLiteral("QUORBIS_HOME"), m_folder.path() + QStringLiteral("/nobody/data"));
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ASSERT_TRUE(QDir().mkpath(m_folder.path() + QStringLiteral("/nobody")));
    ASSERT_EQ(::chown(QFile::encodeName(m_folder.path() + QStringLiteral("/nobody")).constData(), 65534, 65534), 0);
    m_catalogue = m_folder.path() + QStringLiteral("/nobody/Own.qrb");

    ASSERT_EQ(Run(Program("src/cli/qrb"), {QStringLiteral("create"), m_catalogue}, asNobody), 0);
    ASSERT_EQ(Run(Program("src/cli/qrb"), {QStringLiteral("mkdir"), m_catalogue, QStringLiteral("0"),
                                           QStringLiteral("Albums")}, asNobody), 0);
    QProcess desktop;
    StartDesktop(desktop, asNobody);
    ::kill(static_cast<pid_t>(desktop.processId()), SIGTERM); // setpriv execs the program
    ASSERT_TRUE(desktop.waitForFinished(5000));
    EXPECT_EQ(desktop.exitCode(), 0);
    ASSERT_TRUE(WaitForCatalogue(m_catalogue, false, 2000));
    EXPECT_EQ(Run(Program("src/cli/qrb"), {QStringLiteral("ls"), m_catalogue, QStringLiteral("0")}, asNobody), 0);
    EXPECT_TRUE(m_lastOutput.contains("Albums"));
}

} // namespace
