/*
 * Runs the system's Firebird server as a child process inside a throwaway root folder. The
 * constructor does the one-time work: it picks a port, fills the root with links and configuration
 * files, and has isql-fb create the security database; a failure is kept in m_setupError and
 * handed back by Start. Start launches the program and polls the port, Kill ends it. Root and port
 * stay the same for the object's life, so Kill followed by Start brings the server back on the
 * same data. The configuration has to be written before isql-fb or the server runs, since both are
 * pointed at the root.
 */
#include "PrivateEngineServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorbis {

namespace {

const QString kSystemRoot = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
const QString kSecuritySchema = QStringLiteral("/usr/share/firebird/3.0/security.sql");
// Used for three separate waits: the launch, the first answer on the port, and the exit after a
// kill. A failing Start can therefore take longer than 15 seconds.
constexpr int kStartSeconds = 15;

// The folder of the engine's messages, character sets and plugins: Debian's layout
// beside the client library, else under /usr/lib.
QString SystemRoot()
{
    // The message file decides whether a candidate counts; when neither has it, the empty result
    // makes Program() report no server.
    for (const QString &candidate : {kSystemRoot, QStringLiteral("/usr/lib/firebird/3.0")}) {
        if (QFileInfo::exists(candidate + QStringLiteral("/firebird.msg")))
            return candidate;
    }
    return {};
}

// A loopback port no one listens on right now (the kernel's pick).
int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    // Port 0 in the zeroed address asks the kernel to choose, and getsockname reads the choice
    // back. A failure leaves port at 0.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), size) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// A completed connect is enough: nothing is sent, and the connection is closed at once.
bool PortAnswers(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<quint16>(port));
    const bool answers = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

// Every plugin module by its absolute path: the boot layout looks for them in the
// root otherwise.
QByteArray PluginsConf(const QString &systemRoot)
{
    QByteArray conf;
    const QString plugins = systemRoot + QStringLiteral("/plugins");
    for (const QString &module : QDir(plugins).entryList({QStringLiteral("lib*.so")}, QDir::Files, QDir::Name)) {
        // The plugin's name is the file name without three characters at each end: libSrp.so gives
        // "Srp". Module keeps the full path.
        conf += "Plugin = " + QFile::encodeName(module.mid(3).chopped(3)) + " {\n\tModule = "
                + QFile::encodeName(plugins + QLatin1Char('/') + module) + "\n}\n\n";
    }
    return conf;
}

// The default mode replaces an existing file; AddAlias passes Append to keep what is there. A
// short write counts as a failure.
bool WriteText(const QString &path, const QByteArray &text, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(path);
    return file.open(mode) && file.write(text) == text.size();
}

} // namespace

// All three parts are needed: the program, its support folder, and the schema script that
// MakeSecurityDatabase feeds to isql-fb.
QString PrivateEngineServer::Program()
{
    const QString program = QStringLiteral("/usr/sbin/firebird");
    return QFileInfo(program).isExecutable() && !SystemRoot().isEmpty() && QFileInfo::exists(kSecuritySchema)
               ? program
               : QString();
}

PrivateEngineServer::PrivateEngineServer()
{
    if (Program().isEmpty()) {
        m_setupError = QStringLiteral("the server package (firebird3.0-server) is not installed");
        return;
    }
    // Chosen before WriteConfiguration, which writes it into firebird.conf.
    m_port = FreePort();
    QDir(m_root.path()).mkpath(QStringLiteral("lock"));
    QDir(m_root.path()).mkpath(QStringLiteral("data"));
    const QString systemRoot = SystemRoot();
    // With FIREBIRD pointing at the private root, the engine looks for its messages and character
    // sets there, so both are linked in.
    for (const char *name : {"firebird.msg", "intl"}) {
        const QString entry = QLatin1Char('/') + QLatin1String(name);
        QFile::link(systemRoot + entry, m_root.path() + entry);
    }
    WriteText(m_root.filePath(QStringLiteral("plugins.conf")), PluginsConf(systemRoot));
    WriteText(m_root.filePath(QStringLiteral("databases.conf")), "# aliases of the tests\n");
    WriteConfiguration();
    m_setupError = MakeSecurityDatabase();
}

PrivateEngineServer::~PrivateEngineServer()
{
    // The child has to be gone before m_root is destroyed and removes the folder it works in.
    Kill();
}

void PrivateEngineServer::WriteConfiguration()
{
    // The security database named here is the file MakeSecurityDatabase creates, and Srp is the
    // plugin its users are made with; a change to either belongs in both places.
    const QByteArray conf = "RemoteServicePort = " + QByteArray::number(m_port)
                            + "\nRemoteBindAddress = 127.0.0.1\nRemoteAuxPort = 0\nServerMode = Super\n"
                              "SecurityDatabase = "
                            + QFile::encodeName(m_root.filePath(QStringLiteral("security3.fdb")))
                            + "\nAuthServer = Srp\nUserManager = Srp\nWireCrypt = Enabled\n";
    WriteText(m_root.filePath(QStringLiteral("firebird.conf")), conf);
}

namespace {

// The environment of the server and of the tool that makes its security database:
// the root's configuration for everything (the boot layout), its own lock files.
QProcessEnvironment ServerEnvironment(const QString &root)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FIREBIRD"), root);
    environment.insert(QStringLiteral("FIREBIRD_BOOT_BUILD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("FIREBIRD_LOCK"), root + QStringLiteral("/lock"));
    // A login set in the developer's shell would otherwise be taken as the default one.
    environment.remove(QStringLiteral("ISC_USER"));
    environment.remove(QStringLiteral("ISC_PASSWORD"));
    return environment;
}

} // namespace

QString PrivateEngineServer::MakeSecurityDatabase()
{
    QFile schema(kSecuritySchema);
    if (!schema.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1").arg(kSecuritySchema);
    // The schema's tables are committed before the users are created, as the users are stored in
    // them. The path names no host: no server runs yet, and isql-fb opens the database itself.
    const QByteArray script = "CREATE DATABASE '" + QFile::encodeName(m_root.filePath(QStringLiteral("security3.fdb")))
                              + "' USER 'SYSDBA';\n" + schema.readAll()
                              + "\nCOMMIT;\nCREATE USER SYSDBA PASSWORD 'sysdba-" + QByteArray(kPassword)
                              + "' USING PLUGIN Srp;\nCREATE USER " + QByteArray(kUser) + " PASSWORD '"
                              + QByteArray(kPassword) + "' USING PLUGIN Srp;\nCOMMIT;\n";
    QProcess isql;
    isql.setProcessEnvironment(ServerEnvironment(m_root.path()));
    // With -bail the first failing statement ends isql-fb, so a broken script shows in the exit
    // code.
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail")});
    isql.write(script);
    // The end of input is what lets isql-fb finish; without it the wait below would run its full
    // minute.
    isql.closeWriteChannel();
    if (!isql.waitForFinished(60000) || isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        return QStringLiteral("isql-fb could not make the security database: %1%2")
            .arg(QString::fromUtf8(isql.readAllStandardOutput()), QString::fromUtf8(isql.readAllStandardError()));
    return {};
}

QString PrivateEngineServer::Start()
{
    if (!m_setupError.isEmpty())
        return m_setupError;
    if (IsRunning())
        return {};
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(ServerEnvironment(m_root.path()));
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Ends with the test process, whatever ends that.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process->start(Program(), {});
    if (!m_process->waitForStarted(kStartSeconds * 1000))
        return QStringLiteral("the server did not start: %1").arg(m_process->errorString());
    const QDeadlineTimer deadline(kStartSeconds * 1000);
    while (!deadline.hasExpired()) {
        // A started process is not yet a listening one, so success means the first accepted
        // connection.
        if (PortAnswers(m_port))
            return {};
        if (m_process->state() != QProcess::Running)
            break;
        QThread::msleep(20);
    }
    // Read before Kill(), which destroys the process object. The log is a file in the root and can
    // still be read afterwards.
    const QString output = QString::fromUtf8(m_process->readAll());
    Kill();
    return QStringLiteral("the server does not answer on port %1: %2 %3").arg(m_port).arg(output, Log());
}

void PrivateEngineServer::Kill()
{
    if (!m_process)
        return;
    m_process->kill();
    // Waits for the exit, for a limited time, so that the port and the files are free for a
    // following Start.
    m_process->waitForFinished(kStartSeconds * 1000);
    m_process.reset();
}

bool PrivateEngineServer::IsRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QString PrivateEngineServer::Address(const QString &path) const
{
    return QStringLiteral("127.0.0.1/%1:%2").arg(m_port).arg(path);
}

QString PrivateEngineServer::DataFolder() const
{
    return m_root.filePath(QStringLiteral("data"));
}

void PrivateEngineServer::AddAlias(const QString &alias, const QString &path)
{
    // The constructor's file ends with a newline and so does each entry, so an alias starts on a
    // line of its own.
    WriteText(m_root.filePath(QStringLiteral("databases.conf")),
              QFile::encodeName(alias) + " = " + QFile::encodeName(path) + '\n', QIODevice::Append);
}

QString PrivateEngineServer::Log() const
{
    // The second name is used when the first does not exist. Only the last 4000 bytes are
    // returned, to keep a test's message short.
    QFile log(m_root.filePath(QStringLiteral("firebird3.0.log")));
    if (!log.exists())
        log.setFileName(m_root.filePath(QStringLiteral("firebird.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll().right(4000)) : QString();
}

} // namespace quorbis
