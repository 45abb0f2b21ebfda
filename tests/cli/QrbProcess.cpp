/*
 * Starts a program, waits for it to end and returns its exit code with both output streams. The
 * direct call and the shell call share one function, so the environment is prepared the same way
 * for both.
 */
#include "QrbProcess.h"

#include "support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace quorbis {

namespace {

QrbResult RunProcess(const QString &program, const QStringList &args, const QStringList &env)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QRB_PASSWORD"));
    environment.insert(QStringLiteral("QRB"), QrbProgram());
    // Only the first '=' splits, so QRB_PASSWORD=a=b gives the value a=b. Inserted last, a pair
    // replaces an inherited variable and can bring QRB_PASSWORD back.
    for (const QString &pair : env)
        environment.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(environment);
    process.start(program, args);
    process.closeWriteChannel();
    QrbResult result;
    // A run over two minutes yields code -1 and empty streams.
    if (!process.waitForFinished(120000))
        return result;
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

} // namespace

QString QrbProgram()
{
    return TestSupport::BinaryDir() + QStringLiteral("/src/cli/qrb");
}

QrbResult Qrb(const QStringList &args, const QStringList &env)
{
    return RunProcess(QrbProgram(), args, env);
}

QrbResult QrbInShell(const QString &script)
{
    return RunProcess(QStringLiteral("sh"), {QStringLiteral("-c"), script}, {});
}

} // namespace quorbis
