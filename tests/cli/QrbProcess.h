#pragma once
// Runs the built qrb as a script would: stdin closed (never a terminal), the test
// program's environment without QRB_PASSWORD, plus what a test adds.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quorbis {

struct QrbResult {
    int code = -1; // -1 when it did not end normally
    QByteArray out;
    QByteArray err;
};

QString QrbProgram();
QrbResult Qrb(const QStringList &args, const QStringList &env = {});
// "sh -c script" with $QRB naming the program (for umask and redirections).
QrbResult QrbInShell(const QString &script);

} // namespace quorbis
