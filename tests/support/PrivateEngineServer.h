#pragma once
// A database server of the tests' own: the system's server program run as a child of
// the test with a root folder of its own (configuration, security database with a
// test user, lock files, log), listening on a free loopback port. The system's own
// service, if any, is left alone. The child dies with the test process, also when it
// crashes (and is killed when the object goes).

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace quorbis {

class PrivateEngineServer {
public:
    static constexpr char kUser[] = "QUORBIS_TESTER";
    static constexpr char kPassword[] = "t3st-pw";

    // The server program, "" when it is not installed (tools/setup.sh installs it).
    static QString Program();

    // Makes the root folder and its security database; Start runs the server.
    PrivateEngineServer();
    ~PrivateEngineServer();
    PrivateEngineServer(const PrivateEngineServer &) = delete;
    PrivateEngineServer &operator=(const PrivateEngineServer &) = delete;

    // "" when the root is ready, else why not.
    QString SetupError() const { return m_setupError; }
    // Starts the server and waits until its port answers; "" on success, else why not.
    QString Start();
    // Kills the server at once (SIGKILL), as a crash or a pulled cable would.
    void Kill();
    bool IsRunning() const;

    int Port() const { return m_port; }
    // "127.0.0.1/PORT:path".
    QString Address(const QString &path) const;
    // A folder the server may write catalogues into.
    QString DataFolder() const;
    // Adds "alias = path" to the server's aliases; takes effect at the next Start.
    void AddAlias(const QString &alias, const QString &path);
    // The server's own log, for a failing test's message.
    QString Log() const;

private:
    QString MakeSecurityDatabase();
    void WriteConfiguration();

    QTemporaryDir m_root;
    QString m_setupError;
    int m_port = 0;
    std::unique_ptr<QProcess> m_process;
};

} // namespace quorbis
