// Catalogues on a database server: qrb's commands against a private server of the
// test's own, compared with the same commands on a local catalogue; several clients
// at once; the failures a user meets (wrong password, nothing listening, the server
// killed while a scan writes).

#include "QrbProcess.h"
#include "catalogue/CatalogueAddress.h"
#include "catalogue/CatalogueOwner.h"
#include "catalogue/EngineTransaction.h"
#include "catalogue/QORBContext.h"
#include "catalogue/QORBDatabase.h"
#include "catalogue/ServerLogins.h"
#include "catalogue/UnfinishedMark.h"
#include "support/PrivateEngineServer.h"
#include "support/TerminalProcess.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace quorbis;

namespace {

// Login pairs in the NAME=value form that Qrb adds to the environment. The failure cases swap one
// of them for a wrong value.
const QString kUserEnv = QStringLiteral("QRB_USER=%1").arg(QLatin1String(PrivateEngineServer::kUser));
const QString kPasswordEnv = QStringLiteral("QRB_PASSWORD=%1").arg(QLatin1String(PrivateEngineServer::kPassword));

// files small files in each of folders folders below root.
void MakeTree(const QString &root, int folders, int files)
{
    for (int f = 0; f < folders; ++f) {
        // File i holds i + 1 bytes, so a name fixes its size: with files = 40 the last one is
        // f39.txt of 40 bytes. The test with two scans looks for exactly such a pair.
        for (int i = 0; i < files; ++i)
            TestSupport::WriteFile(QStringLiteral("%1/d%2/f%3.txt").arg(root).arg(f).arg(i), QByteArray(i + 1, 'x'));
    }
}

// Every entry below parent as "path size", sorted; ids collects the IDs met.
void CollectBranch(TQORBDatabase &db, std::int32_t parent, const QString &path, QStringList &lines,
                   QList<std::int32_t> *ids = nullptr)
{
    TQORBFileList children;
    db.ReadChildren(parent, children);
    for (const FilePtr &file : children) {
        // An entry's line carries no slash after its own name; only its children get one through
        // the path. A volume Vol gives "Vol 0"-like text for itself and "Vol/d0/f0.txt 1" for a
        // file, so a filter on "Vol/" leaves the volume's own line out.
        lines << QStringLiteral("%1%2 %3").arg(path, file->Name).arg(file->FileSize);
        // IDs are appended as they are met, duplicates included, so a caller can compare their
        // number with the number of distinct ones.
        if (ids)
            ids->append(file->ID);
        CollectBranch(db, file->ID, path + file->Name + QLatin1Char('/'), lines, ids);
    }
}

QStringList Branch(TQORBDatabase &db, std::int32_t parent)
{
    QStringList lines;
    CollectBranch(db, parent, QString(), lines);
    // Sorted, two branches compare equal even if their catalogues return the children in a
    // different order.
    lines.sort();
    return lines;
}

// Something that is no catalogue server on a loopback port: it takes each
// connection and closes it at once.
class ForeignListener {
public:
    ForeignListener()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        // The port in the address stays zero, so the kernel picks a free one and getsockname reads
        // it back below.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // If one of the three calls fails, the port stays 0. The constructor reports nothing
        // itself, so a test has to check Port() before it relies on the listener.
        if (::bind(m_socket, reinterpret_cast<sockaddr *>(&address), size) == 0 && ::listen(m_socket, 8) == 0
            && ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &size) == 0)
            m_port = ntohs(address.sin_port);
        // Started last, when the socket already listens, because the thread uses the socket from
        // its first round on.
        m_thread = std::jthread([this](const std::stop_token &stop) {
            while (!stop.stop_requested()) {
                pollfd waiting{m_socket, POLLIN, 0};
                // The wait ends after 50 ms even without a connection, so a stop request is
                // noticed soon. A blocking accept would hold up the destructor until somebody
                // connected.
                if (::poll(&waiting, 1, 50) > 0)
                    ::close(::accept(m_socket, nullptr, nullptr));
            }
        });
    }
    ~ForeignListener()
    {
        // The thread must be over before the socket is closed. Otherwise it could poll a
        // descriptor that is gone, or one the process has since reused for something else.
        m_thread.request_stop();
        m_thread.join();
        ::close(m_socket);
    }
    // The thread works on this very object and the destructor closes its socket, so there can be
    // no second owner.
    ForeignListener(const ForeignListener &) = delete;
    ForeignListener &operator=(const ForeignListener &) = delete;

    int Port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
    std::jthread m_thread;
};

// One server serves the whole suite, while each test gets its own folder and, through
// NewServerCatalogue, its own catalogue. Server runs qrb to its end; StartQrb leaves it running,
// for tests where something else has to happen at the same time.
class ServerCatalogueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<PrivateEngineServer>();
        s_server->AddAlias(QStringLiteral("music"), s_server->DataFolder() + QStringLiteral("/music.qrb"));
        // A failed start is only kept here. SetUp asserts on it, so each test reports the reason
        // instead of failing later on a missing server.
        s_startError = s_server->Start();
        // This login is for catalogues the tests open in their own process through the library.
        // The qrb processes get theirs from the environment or, in the terminal test, from the
        // command line and the prompt.
        ServerLogins::SetDefault({QLatin1String(PrivateEngineServer::kUser), QLatin1String(PrivateEngineServer::kPassword)});
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        // Start returns an empty string on success. If the first start failed, the test ends here,
        // before it tries another start.
        ASSERT_TRUE(s_startError.isEmpty()) << s_startError.toStdString();
        // A test that killed the server leaves it to the next one running again.
        ASSERT_EQ(s_server->Start(), QString());
        m_folder = TestSupport::NewFolder(QStringLiteral("server"));
    }

    // A new catalogue on the server, named after the test.
    QString NewServerCatalogue()
    {
        // Test names are unique within the suite, so catalogues of different tests do not meet in
        // the shared data folder. A test can call this only once, since a second call would name
        // the same file and create refuses a catalogue that exists.
        const QString name = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        const QString address = s_server->Address(s_server->DataFolder() + QLatin1Char('/') + name + QStringLiteral(".qrb"));
        const QrbResult created = Server({QStringLiteral("create"), address});
        // An EXPECT, because the ASSERT macros return without a value and so cannot stand in a
        // function that returns one.
        EXPECT_EQ(created.code, 0) << created.err.toStdString();
        return address;
    }

    // qrb with the server's login.
    static QrbResult Server(const QStringList &args) { return Qrb(args, {kUserEnv, kPasswordEnv}); }

    // qrb started with the server's login, not waited for.
    static std::unique_ptr<QProcess> StartQrb(const QStringList &args)
    {
        // The caller owns the process and has to keep it until qrb has ended, because destroying a
        // QProcess that still runs kills it.
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QRB_USER"), QLatin1String(PrivateEngineServer::kUser));
        environment.insert(QStringLiteral("QRB_PASSWORD"), QLatin1String(PrivateEngineServer::kPassword));
        process->setProcessEnvironment(environment);
        process->start(QrbProgram(), args);
        EXPECT_TRUE(process->waitForStarted(30000));
        // With its input closed, qrb reads end of file instead of waiting for somebody to type.
        process->closeWriteChannel();
        return process;
    }

    // Static, because the test framework builds a new fixture object for each test while the
    // server has to outlive them all.
    static std::unique_ptr<PrivateEngineServer> s_server;
    static QString s_startError;
    QString m_folder;
};

std::unique_ptr<PrivateEngineServer> ServerCatalogueTest::s_server;
QString ServerCatalogueTest::s_startError;

} // namespace

TEST(CatalogueAddressTest, RemoteNamesAreToldFromLocalPaths)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("address"));
    const QString localWithColon = folder + QStringLiteral("/notes:2024.qrb");
    // The file has to be on disk: the name notes:2024.qrb alone has the shape of a host and a
    // path, and the last check below depends on the file being found.
    TestSupport::WriteFile(localWithColon, "x");
    // Port 0 stands for a name that gives no port. For local names the host, port and path are not
    // compared, as there is no address to take them from.
    struct Case {
        QString name;
        bool remote;
        QString host;
        int port;
        QString path;
    };
    const Case cases[] = {
        {QStringLiteral("nas:/srv/catalogues/music.qrb"), true, QStringLiteral("nas"), 0, QStringLiteral("/srv/catalogues/music.qrb")},
        {QStringLiteral("localhost/3051:music"), true, QStringLiteral("localhost"), 3051, QStringLiteral("music")},
        {QStringLiteral("10.0.0.7/3050:/data/a.qrb"), true, QStringLiteral("10.0.0.7"), 3050, QStringLiteral("/data/a.qrb")},
        {QStringLiteral("[::1]/3051:music"), true, QStringLiteral("[::1]"), 3051, QStringLiteral("music")},
        {QStringLiteral("/home/me/a.qrb"), false, {}, 0, {}},
        {QStringLiteral("C:/catalogues/a.qrb"), false, {}, 0, {}},   // a drive letter, never a host
        {QStringLiteral("dir/a:b.qrb"), false, {}, 0, {}},           // a relative path holding a colon
        {QStringLiteral("nas/port:a.qrb"), false, {}, 0, {}},        // a port must be a number
        {QStringLiteral("nas/70000:a.qrb"), false, {}, 0, {}},       // ... in range
        {QStringLiteral("nas:"), false, {}, 0, {}},                  // no path
        {QStringLiteral(":a.qrb"), false, {}, 0, {}},                // no host
        {QStringLiteral("my host:a.qrb"), false, {}, 0, {}},         // no blanks in a host
        {localWithColon, false, {}, 0, {}},                          // a local file of the name wins
    };
    for (const Case &c : cases) {
        const auto address = CatalogueAddress::Parse(c.name);
        // An ASSERT, because the lines below read the address and their expected values only mean
        // something when the name was told apart correctly.
        ASSERT_EQ(address.has_value(), c.remote) << c.name.toStdString();
        if (!address)
            continue;
        EXPECT_EQ(address->Host(), c.host) << c.name.toStdString();
        EXPECT_EQ(address->Port(), c.port) << c.name.toStdString();
        EXPECT_EQ(address->Path(), c.path) << c.name.toStdString();
        // The address keeps the whole name as it was given, next to its parts.
        EXPECT_EQ(address->Name(), c.name);
    }
    // A relative local name with a colon in the current folder is a file too.
    ASSERT_TRUE(QDir::setCurrent(folder));
    // Without the file this name would read as host "notes" and path "2024.qrb", just as "nas:"
    // starts a server name above. The current folder is set first so that the relative name finds
    // the file.
    EXPECT_FALSE(CatalogueAddress::IsServerName(QStringLiteral("notes:2024.qrb")));
}

TEST_F(ServerCatalogueTest, CommandsThroughTheServerAnswerAsOnALocalCatalogue)
{
    const QString tree = m_folder + QStringLiteral("/tree");
    MakeTree(tree, 3, 4);
    TestSupport::WriteFile(tree + QStringLiteral("/song.mp3"), QByteArray(300, 's'));
    const QString local = m_folder + QStringLiteral("/local.qrb");
    ASSERT_EQ(Qrb({QStringLiteral("create"), local}).code, 0);
    const QString remote = NewServerCatalogue();
    // A first read of the tree sets its access times, which the first scan would
    // otherwise change under the second.
    const QString warmUp = m_folder + QStringLiteral("/warm-up.qrb");
    ASSERT_EQ(Qrb({QStringLiteral("create"), warmUp}).code, 0);
    ASSERT_EQ(Qrb({QStringLiteral("scan"), warmUp, tree}).code, 0);

    // Each command's output on the server equals the local one's.
    const auto both = [&](const QStringList &args) {
        // @CAT marks the catalogue's place in the arguments. It is replaced in copies, so the
        // failure messages below can still print the command in its common form.
        QStringList onServer = args;
        onServer.replaceInStrings(QStringLiteral("@CAT"), remote);
        QStringList onLocal = args;
        onLocal.replaceInStrings(QStringLiteral("@CAT"), local);
        const QrbResult a = Server(onServer);
        const QrbResult b = Qrb(onLocal);
        // Both exit codes are checked as well as the output, since two runs that fail alike with
        // empty output would otherwise count as equal.
        EXPECT_EQ(a.code, 0) << args.join(QLatin1Char(' ')).toStdString() << ": " << a.err.toStdString();
        EXPECT_EQ(b.code, 0) << args.join(QLatin1Char(' ')).toStdString() << ": " << b.err.toStdString();
        EXPECT_EQ(a.out, b.out) << args.join(QLatin1Char(' ')).toStdString();
        return a.out;
    };
    // What scan prints names the new volume in the later commands. One value serves both
    // catalogues because the two outputs were just compared; trimming removes the line end, which
    // would spoil it as an argument.
    const QString volume = QString::fromUtf8(
        both({QStringLiteral("scan"), QStringLiteral("@CAT"), tree, QStringLiteral("--caption"), QStringLiteral("Vol")})
            .trimmed());
    // An empty value would make the commands below run with a blank argument, so the test stops
    // here.
    ASSERT_FALSE(volume.isEmpty());
    EXPECT_TRUE(both({QStringLiteral("ls"), QStringLiteral("@CAT"), volume, QStringLiteral("--json")}).contains("song.mp3"));
    EXPECT_TRUE(both({QStringLiteral("tree"), QStringLiteral("@CAT")}).contains("f3.txt"));
    EXPECT_TRUE(both({QStringLiteral("search"), QStringLiteral("@CAT"), QStringLiteral("--include"), QStringLiteral("*.mp3")})
                    .contains("song.mp3"));
    // A changed file and a new one, then the rescan through the server.
    TestSupport::WriteFile(tree + QStringLiteral("/d0/f0.txt"), QByteArray(77, 'y'));
    TestSupport::WriteFile(tree + QStringLiteral("/new.txt"), "new");
    TestSupport::ReadFile(tree + QStringLiteral("/d0/f0.txt")); // access times, as above
    TestSupport::ReadFile(tree + QStringLiteral("/new.txt"));
    both({QStringLiteral("rescan"), QStringLiteral("@CAT"), volume});
    EXPECT_TRUE(both({QStringLiteral("tree"), QStringLiteral("@CAT"), volume}).contains("new.txt"));

    // The report goes to a file named in the arguments, and each side needs its own. The helper
    // above passes the same arguments to both and compares standard output, so these two runs are
    // written out and their files compared.
    const QString reportServer = m_folder + QStringLiteral("/server.txt");
    const QString reportLocal = m_folder + QStringLiteral("/local.txt");
    const QrbResult a = Server({QStringLiteral("report"), remote, volume, reportServer, QStringLiteral("--format"),
                                QStringLiteral("text"), QStringLiteral("--subfolders")});
    const QrbResult b = Qrb({QStringLiteral("report"), local, volume, reportLocal, QStringLiteral("--format"),
                             QStringLiteral("text"), QStringLiteral("--subfolders")});
    // Stops before the files are read if one of the reports was not made.
    ASSERT_EQ(a.code, 0) << a.err.toStdString();
    ASSERT_EQ(b.code, 0) << b.err.toStdString();
    EXPECT_EQ(TestSupport::ReadFile(reportServer).toStdString(), TestSupport::ReadFile(reportLocal).toStdString());
    EXPECT_TRUE(TestSupport::ReadFile(reportServer).contains("song.mp3"));

    // The library sees the same tree through the server as in the local file.
    TQORBDatabase onServer;
    TQORBDatabase onLocal;
    ASSERT_TRUE(onServer.Open(remote, TQORBDatabase::Access::ReadOnly));
    ASSERT_TRUE(onLocal.Open(local, TQORBDatabase::Access::ReadOnly));
    EXPECT_TRUE(onServer.IsOnServer());
    EXPECT_FALSE(onLocal.IsOnServer());
    // Compares paths and sizes from the root, 0, downwards. IDs are not part of the lines.
    EXPECT_EQ(Branch(onServer, 0), Branch(onLocal, 0));
    // The connection is encrypted: the server allows it and the client asks.
    EXPECT_EQ(onServer.Context()->RunningTransaction().ExecuteCount(
                  "SELECT COUNT(*) FROM RDB$DATABASE WHERE RDB$GET_CONTEXT('SYSTEM', 'WIRE_ENCRYPTED') = 'TRUE'", "wire"),
              1);
}

TEST_F(ServerCatalogueTest, AnAliasNamesACatalogueOnTheServer)
{
    // The alias takes the place of the path in the address. The suite's setup maps it to music.qrb
    // in the server's data folder.
    const QString alias = s_server->Address(QStringLiteral("music"));
    const QrbResult created = Server({QStringLiteral("create"), alias});
    ASSERT_EQ(created.code, 0) << created.err.toStdString();
    // The server runs on this machine, so the test can look at the disk to see that the alias led
    // to the file it stands for.
    EXPECT_TRUE(QFileInfo::exists(s_server->DataFolder() + QStringLiteral("/music.qrb")));
    // The 0 is the root of the catalogue, the same parent that ReadChildren takes for the top
    // level.
    const QrbResult made = Server({QStringLiteral("mkdir"), alias, QStringLiteral("0"), QStringLiteral("Discs")});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    const QrbResult ls = Server({QStringLiteral("ls"), alias});
    EXPECT_TRUE(ls.out.contains("Discs")) << ls.err.toStdString();
    // A second create never replaces a catalogue others share.
    const QrbResult again = Server({QStringLiteral("create"), alias});
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains("exists there")) << again.err.toStdString();
    // The folder made before the second create is still listed, so the refusal left the contents
    // alone and was not just a message.
    EXPECT_TRUE(Server({QStringLiteral("ls"), alias}).out.contains("Discs"));
}

TEST_F(ServerCatalogueTest, EachFailureHasItsOwnMessage)
{
    const QString remote = NewServerCatalogue();
    // The path is taken out of the good address so that the cases below can join it to a wrong
    // port or host and differ from it in that one respect.
    const QString path = CatalogueAddress::Parse(remote)->Path();
    // A port nobody listens on: the server's, once it has stopped.
    PrivateEngineServer stopped;
    const ForeignListener foreign;
    // Port 0 means the listener did not come up, and its case would then test something else.
    ASSERT_NE(foreign.Port(), 0);
    struct Case {
        const char *what;
        QString catalogue;
        QStringList env;
        const char *message;
    };
    // A case's env is all the login qrb is given here, because Qrb removes an inherited
    // QRB_PASSWORD. Each case breaks one thing and leaves the rest valid, so the message can be
    // tied to its cause.
    const Case cases[] = {
        {"wrong password", remote, {kUserEnv, QStringLiteral("QRB_PASSWORD=not-it")}, "refused the user name or password"},
        {"unknown user", remote, {QStringLiteral("QRB_USER=NOBODY"), kPasswordEnv}, "refused the user name or password"},
        {"no user", remote, {}, "refused the user name or password"},
        {"nothing listening", stopped.Address(path), {kUserEnv, kPasswordEnv}, "No catalogue server answers"},
        {"another service listening", QStringLiteral("127.0.0.1/%1:%2").arg(foreign.Port()).arg(path), {kUserEnv, kPasswordEnv},
         "No catalogue server answers"},
        {"unknown host", QStringLiteral("no-such-host.invalid:") + path, {kUserEnv, kPasswordEnv}, "host name is unknown"},
        {"no such catalogue", s_server->Address(s_server->DataFolder() + QStringLiteral("/none.qrb")), {kUserEnv, kPasswordEnv},
         "has no such catalogue"},
    };
    for (const Case &c : cases) {
        // Each failure is met once by a command that reads and once by one that writes, which
        // makes 14 runs for the seven cases.
        for (const char *command : {"ls", "mkdir"}) {
            QStringList args{QString::fromLatin1(command), c.catalogue};
            // mkdir also needs a parent and a name; ls is content with the catalogue.
            if (QLatin1String(command) == QLatin1String("mkdir"))
                args << QStringLiteral("0") << QStringLiteral("X");
            const QrbResult result = Qrb(args, c.env);
            EXPECT_EQ(result.code, 1) << c.what << ' ' << command;
            EXPECT_TRUE(result.err.contains(c.message)) << c.what << ' ' << command << ": " << result.err.toStdString();
            // The password is never shown.
            EXPECT_FALSE(result.err.contains(PrivateEngineServer::kPassword)) << c.what;
        }
    }
    // The library tells the same apart for the window.
    const struct {
        QString catalogue;
        TQORBDatabase::OpenResult result;
    } opens[] = {
        {stopped.Address(path), TQORBDatabase::OpenResult::ServerNotListening},
        {s_server->Address(QStringLiteral("/nowhere/none.qrb")), TQORBDatabase::OpenResult::ServerCatalogueMissing},
    };
    // The suite's default login applies here, so these opens fail because of the server or the
    // path and not because of the password.
    for (const auto &open : opens) {
        TQORBDatabase db;
        EXPECT_FALSE(db.Open(open.catalogue));
        // Open only says that it failed; the reason is kept in the object and has to be asked from
        // the same one.
        EXPECT_EQ(db.LastOpenResult(), open.result) << open.catalogue.toStdString();
        EXPECT_FALSE(TQORBDatabase::OpenResultKey(open.result).isEmpty());
    }
    ServerLogins::Set(s_server->Address(QString()).section(QLatin1Char(':'), 0, 0), {QLatin1String(PrivateEngineServer::kUser),
                                                                                     QStringLiteral("wrong")});
    TQORBDatabase refused;
    EXPECT_FALSE(refused.Open(remote));
    EXPECT_EQ(refused.LastOpenResult(), TQORBDatabase::OpenResult::ServerLoginRefused);
    // Logins are shared by the whole process. Once this one is forgotten the default applies
    // again, which the open below shows; left in place, it would make later opens on this server
    // fail too.
    ServerLogins::Forget(s_server->Address(QString()).section(QLatin1Char(':'), 0, 0));
    TQORBDatabase opened;
    EXPECT_TRUE(opened.Open(remote));
}

TEST_F(ServerCatalogueTest, ToolsCopyBetweenLocalAndServerAndRefuseWhatNeedsTheFile)
{
    const QString tree = m_folder + QStringLiteral("/tree");
    MakeTree(tree, 2, 3);
    const QString remote = NewServerCatalogue();
    const QrbResult scanned = Server({QStringLiteral("scan"), remote, tree, QStringLiteral("--caption"), QStringLiteral("V")});
    ASSERT_EQ(scanned.code, 0) << scanned.err.toStdString();

    // Server -> local, then local -> server into a second catalogue there.
    const QString local = m_folder + QStringLiteral("/exported.qrb");
    // Server passes the login for the remote end; the local file needs none. The same holds for
    // the copies in the other direction.
    const QrbResult exported = Server({QStringLiteral("export"), remote, QStringLiteral("0"), local});
    ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
    const QString back = s_server->Address(s_server->DataFolder() + QStringLiteral("/exported-back.qrb"));
    const QrbResult exportedBack = Server({QStringLiteral("export"), local, QStringLiteral("0"), back});
    ASSERT_EQ(exportedBack.code, 0) << exportedBack.err.toStdString();
    // Local -> server by import, and server -> local by import.
    const QrbResult imported = Server({QStringLiteral("import"), remote, QStringLiteral("0"), local});
    ASSERT_EQ(imported.code, 0) << imported.err.toStdString();
    const QString localTarget = m_folder + QStringLiteral("/target.qrb");
    ASSERT_EQ(Qrb({QStringLiteral("create"), localTarget}).code, 0);
    const QrbResult importedHere = Server({QStringLiteral("import"), localTarget, QStringLiteral("0"), back});
    ASSERT_EQ(importedHere.code, 0) << importedHere.err.toStdString();

    TQORBDatabase source;
    ASSERT_TRUE(source.Open(remote, TQORBDatabase::Access::ReadOnly));
    // By now the remote root also holds the folder made by the import, so only lines that start
    // with the volume's caption V are taken as the expected branch.
    const QStringList volume = Branch(source, 0).filter(QRegularExpression(QStringLiteral("^V")));
    // Two folders of three files, the two folders themselves and the volume: 6 + 2 + 1 = 9 lines.
    // This also keeps the comparisons below from passing on empty lists.
    ASSERT_EQ(volume.size(), 2 * 3 + 2 + 1);
    for (const QString &copy : {local, back}) {
        TQORBDatabase db;
        ASSERT_TRUE(db.Open(copy, TQORBDatabase::Access::ReadOnly)) << copy.toStdString();
        // The exported catalogues hold nothing but the volume, so their whole contents are
        // compared without a filter.
        EXPECT_EQ(Branch(db, 0), volume) << copy.toStdString();
    }
    // The imports: a folder named after the source holding the same volume.
    const std::int32_t importedId = QString::fromUtf8(imported.out.trimmed()).toInt();
    // import prints the ID of the folder it made. Reading starts at that folder's children, so the
    // lines carry no prefix and can be compared with the volume's directly.
    EXPECT_EQ(Branch(source, importedId), volume);
    TQORBDatabase target;
    ASSERT_TRUE(target.Open(localTarget, TQORBDatabase::Access::ReadOnly));
    // Lines below the folder contain its name followed by a slash. The folder's own line has no
    // slash there and is not counted, which leaves the volume's 9.
    EXPECT_EQ(Branch(target, 0).filter(QStringLiteral("exported-back.qrb/")).size(), volume.size());

    // Compress needs the file itself; repair validates on the server while another
    // client stays attached, and changes nothing.
    const QrbResult refused = Server({QStringLiteral("compress"), remote});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("on a server")) << refused.err.toStdString();
    const QrbResult validated = Server({QStringLiteral("repair"), remote});
    EXPECT_EQ(validated.code, 0) << validated.err.toStdString();
    EXPECT_TRUE(validated.out.contains("validated on the server: no damage found")) << validated.out.toStdString();
    // Read through the connection that was open during the repair, so it also shows that this
    // client can go on working.
    EXPECT_EQ(Branch(source, 0).filter(QRegularExpression(QStringLiteral("^V"))), volume);
    const QrbResult missing = Server({QStringLiteral("repair"), s_server->Address(QStringLiteral("/nowhere/none.qrb"))});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains("could not validate")) << missing.err.toStdString();
}

TEST_F(ServerCatalogueTest, TwoScansAtOnceKeepUniqueIdsAndWholeBranches)
{
    const QString remote = NewServerCatalogue();
    const QString first = m_folder + QStringLiteral("/first");
    const QString second = m_folder + QStringLiteral("/second");
    // The two trees differ in shape, 6 folders of 40 files and 4 of 60, so entries that land in
    // the wrong volume show in the counts and in the file names.
    MakeTree(first, 6, 40);
    MakeTree(second, 4, 60);
    // Both scans are started before either is waited for, so that they can write to the catalogue
    // at the same time.
    auto a = StartQrb({QStringLiteral("scan"), remote, first, QStringLiteral("--caption"), QStringLiteral("First")});
    auto b = StartQrb({QStringLiteral("scan"), remote, second, QStringLiteral("--caption"), QStringLiteral("Second")});
    for (QProcess *scan : {a.get(), b.get()}) {
        ASSERT_TRUE(scan->waitForFinished(120000));
        EXPECT_EQ(scan->exitCode(), 0) << scan->readAllStandardError().toStdString();
    }
    TQORBDatabase db;
    ASSERT_TRUE(db.Open(remote, TQORBDatabase::Access::ReadOnly));
    QStringList lines;
    QList<std::int32_t> ids;
    CollectBranch(db, 0, QString(), lines, &ids);
    // A set drops duplicates, so it is as large as the list only if no ID was given out twice.
    EXPECT_EQ(QSet<std::int32_t>(ids.begin(), ids.end()).size(), ids.size());
    // Two volumes, 6 folders with 240 files and 4 folders with 240 files: 492 entries in all.
    EXPECT_EQ(ids.size(), 2 + 6 + 6 * 40 + 4 + 4 * 60);
    // Each volume holds its own folder's whole tree.
    for (const auto &[caption, folders, files] : {std::tuple{"First", 6, 40}, std::tuple{"Second", 4, 60}}) {
        const QStringList branch = lines.filter(QStringLiteral("%1/").arg(QLatin1String(caption)));
        // The slash in the filter leaves out the volume's own line. First keeps 6 + 240 = 246
        // lines and Second 4 + 240 = 244.
        EXPECT_EQ(branch.size(), folders + folders * files) << caption;
        // Looks for the last file of each folder with its size: "/f39.txt 40" has to occur 6 times
        // in First, and "/f59.txt 60" 4 times in Second.
        EXPECT_EQ(branch.filter(QStringLiteral("/f%1.txt %2").arg(files - 1).arg(files)).size(), folders) << caption;
    }
}

TEST_F(ServerCatalogueTest, ServerKilledMidScanIsToldAndWhatWasCommittedStays)
{
    const QString remote = NewServerCatalogue();
    const QString tree = m_folder + QStringLiteral("/big");
    // 4000 files in 40 folders, to keep the scan busy well after its first thousand entries can be
    // seen.
    MakeTree(tree, 40, 100);
    auto scan = StartQrb({QStringLiteral("scan"), remote, tree, QStringLiteral("--caption"), QStringLiteral("Big")});
    // Killed once the scan's first periodic commit is visible to another client.
    std::int64_t seen = 0;
    const QDeadlineTimer deadline(60000);
    // Ends when 1000 entries are visible, when a minute has passed or when the scan is over. The
    // asserts after the loop let only the first of these go on.
    while (seen < 1000 && !deadline.hasExpired() && scan->state() == QProcess::Running) {
        // Opened anew in each round, so each count comes from a fresh connection. A failed open
        // just leads to the next round.
        TQORBDatabase watcher;
        if (watcher.Open(remote, TQORBDatabase::Access::ReadOnly)) {
            QStringList lines;
            CollectBranch(watcher, 0, QString(), lines);
            seen = lines.size();
        }
        QThread::msleep(50);
    }
    ASSERT_GE(seen, 1000) << "the scan ended before the server could be killed";
    // The kill has to hit a scan that is still at work, or the message checked below would never
    // be written.
    ASSERT_EQ(scan->state(), QProcess::Running);
    TQORBDatabase browsing;
    ASSERT_TRUE(browsing.Open(remote, TQORBDatabase::Access::ReadOnly));
    // Asked once while the server is up, so the false after the kill is a change and not what this
    // client says anyway.
    EXPECT_TRUE(browsing.Answers());
    s_server->Kill();
    // A client that was only browsing can tell, without a failure report.
    EXPECT_FALSE(browsing.Answers());
    QElapsedTimer told;
    told.start();
    ASSERT_TRUE(scan->waitForFinished(30000));
    // The wait allows 30 seconds but the scan has to end within 10. That way a slow end is
    // reported as a time and not only as a wait that failed.
    EXPECT_LT(told.elapsed(), 10000);
    EXPECT_EQ(scan->exitCode(), 1);
    const QByteArray err = scan->readAllStandardError();
    EXPECT_TRUE(err.contains("connection to the catalogue's server was lost")) << err.toStdString();

    // Restarted: the catalogue opens, keeps at least what was committed, every entry
    // hangs below the volume, and the volume says the scan did not finish.
    ASSERT_EQ(s_server->Start(), QString());
    TQORBDatabase db;
    ASSERT_TRUE(db.Open(remote));
    QStringList lines;
    CollectBranch(db, 0, QString(), lines);
    // At least as many, not equal: the scan may have committed more between the last count and the
    // kill.
    EXPECT_GE(lines.size(), seen);
    // Each line starts with the caption, either as the volume's own line or as a path below it, so
    // nothing was left beside the volume at the root.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^Big"))).size(), lines.size());
    TQORBFileList top;
    db.ReadChildren(0, top);
    // The volume is taken by its index next, so the list must hold exactly this one entry.
    ASSERT_EQ(top.Count(), 1);
    TQORBFile &volume = top.Items(0);
    db.ReadNotes(volume);
    EXPECT_TRUE(volume.Properties.contains(kUnfinishedMarkValue)) << volume.Properties.toStdString();
    // And it takes new work.
    const QrbResult made = Server({QStringLiteral("mkdir"), remote, QStringLiteral("0"), QStringLiteral("After")});
    EXPECT_EQ(made.code, 0) << made.err.toStdString();
}

// What the window uses: the catalogue owner opens an address with the login kept for
// its server, reads through it, tells a server's failure by its result, and a
// browsing client learns that its server went away from the request that failed.
TEST_F(ServerCatalogueTest, TheOwnerOpensAServerCatalogueAndTellsWhatWentWrong)
{
    const QString remote = NewServerCatalogue();
    ASSERT_EQ(Server({QStringLiteral("mkdir"), remote, QStringLiteral("0"), QStringLiteral("Shared")}).code, 0);
    // The owner's answers arrive through the event loop, which nothing else runs during a test.
    // This runs it until no request is pending or a minute has passed, and the value returned
    // tells which.
    const auto settle = [](CatalogueOwner &owner) {
        const QDeadlineTimer deadline(60000);
        while (owner.Pending() > 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return owner.Pending() == 0;
    };
    QObject asker;
    CatalogueOwner owner;
    // The answer is written into a local variable by reference. That works because the events are
    // processed in here, before the variable goes out of scope.
    const auto open = [&](const QString &address) {
        std::optional<CatalogueOwner::OpenResult> result;
        owner.Open(address, &asker, [&result](CatalogueOwner::Answer<CatalogueOwner::OpenResult> answer) {
            if (answer.IsDone())
                result = answer.result;
        });
        EXPECT_TRUE(settle(owner));
        // Without a finished answer this gives Missing, a result no caller below expects, so a
        // lost answer fails the check.
        return result.value_or(CatalogueOwner::OpenResult::Missing);
    };
    const QString server = CatalogueAddress::Parse(remote)->Server();
    ServerLogins::Set(server, {QLatin1String(PrivateEngineServer::kUser), QStringLiteral("wrong")});
    EXPECT_EQ(open(remote), CatalogueOwner::OpenResult::ServerLoginRefused);
    // Replaces the wrong password for the same server. The owner that was just refused then opens
    // the catalogue, so a refusal does not spoil it for a second try.
    ServerLogins::Set(server, {QLatin1String(PrivateEngineServer::kUser), QLatin1String(PrivateEngineServer::kPassword)});
    ASSERT_EQ(open(remote), CatalogueOwner::OpenResult::Opened);
    EXPECT_EQ(owner.FileName(), remote);
    EXPECT_FALSE(owner.IsReadOnly());

    std::optional<QStringList> names;
    // The first function works on the owner's open database and returns a value; the second
    // receives that value as an answer while events are processed.
    owner.Request<QStringList>(CatalogueOwner::Wait::None, &asker,
                               [](TQORBDatabase &db) { return Branch(db, 0); },
                               [&names](CatalogueOwner::Answer<QStringList> answer) {
                                   if (answer.IsDone())
                                       names = answer.result;
                               });
    ASSERT_TRUE(settle(owner));
    // A new folder has size 0, so its line is "Shared 0". If no answer came, the empty list fails
    // the comparison.
    EXPECT_EQ(names.value_or(QStringList()), QStringList{QStringLiteral("Shared 0")});

    s_server->Kill();
    // Empty until an answer comes, which keeps "no answer" apart from "false". The request itself
    // has to finish and report that the server is gone.
    std::optional<bool> answers;
    owner.Request<bool>(CatalogueOwner::Wait::None, &asker, [](TQORBDatabase &db) { return db.Answers(); },
                        [&answers](CatalogueOwner::Answer<bool> answer) {
                            if (answer.IsDone())
                                answers = answer.result;
                        });
    ASSERT_TRUE(settle(owner));
    EXPECT_EQ(answers, std::optional<bool>(false));
    // Closing is waited for like a request, here with the server already dead, so it must not hang
    // on the lost connection.
    owner.Close();
    ASSERT_TRUE(settle(owner));
    // Removes the login kept for this server, so later tests start from the suite's default again.
    ServerLogins::Forget(server);
}

TEST_F(ServerCatalogueTest, OnATerminalTheServersPasswordIsAskedWithoutEcho)
{
    const QString remote = NewServerCatalogue();
    ASSERT_EQ(Server({QStringLiteral("mkdir"), remote, QStringLiteral("0"), QStringLiteral("Shared")}).code, 0);
    // The password must come from the prompt alone, so the test does not go on if the environment
    // already holds one.
    ASSERT_FALSE(qEnvironmentVariableIsSet("QRB_PASSWORD"));
    TestSupport::TerminalProcess qrb(
        QrbProgram(), {QStringLiteral("--user"), QLatin1String(PrivateEngineServer::kUser), QStringLiteral("ls"), remote});
    ASSERT_TRUE(qrb.Started());
    // The text stops after the slash because the server's port follows and is not fixed.
    const auto prompted = [](const QByteArray &seen) { return seen.contains("Password of QUORBIS_TESTER on 127.0.0.1/"); };
    // Typing has to wait for the prompt. Before it, the terminal may still echo, and the password
    // would then appear in the output for a reason that has nothing to do with the prompt.
    ASSERT_TRUE(qrb.WaitForOutput(prompted, 30000)) << qrb.Seen().toStdString();
    ASSERT_TRUE(qrb.Type(QByteArray(PrivateEngineServer::kPassword) + '\n'));
    // The folder's name comes from the catalogue, so seeing it means that the typed password was
    // accepted and ls did its work.
    EXPECT_TRUE(qrb.WaitForOutput([](const QByteArray &seen) { return seen.contains("Shared"); }, 30000))
        << qrb.Seen().toStdString();
    const int status = qrb.WaitForEnd(30000);
    // The value is a raw wait status, and an exit code can be taken from it only after a normal
    // end. A qrb killed by a signal stops the test here.
    ASSERT_TRUE(WIFEXITED(status)) << qrb.Seen().toStdString();
    EXPECT_EQ(WEXITSTATUS(status), 0) << qrb.Seen().toStdString();
    // Seen holds what appeared on the terminal, where an echo of the typed password would show up
    // too.
    EXPECT_FALSE(qrb.Seen().contains(PrivateEngineServer::kPassword));
}
