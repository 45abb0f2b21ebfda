#include "cli/CliFailureWatch.h"

#include "shell/ErrorReport.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringList>

namespace quorbis {

namespace {

QMutex watchLock;
int failureCount = 0;
QString firstFailure;

// "message\r\n\r\ntag" -> the message with its CR LF breaks folded into "; " (an
// engine message holds one line per status item, the last one ending the quotes).
QString OneLine(const QString &entryText)
{
    QString message = entryText.left(entryText.lastIndexOf(QStringLiteral("\r\n\r\n")));
    message.replace(QStringLiteral("\r\n\""), QStringLiteral("\""));
    QStringList parts = message.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    for (QString &part : parts)
        part = part.trimmed();
    return parts.join(QStringLiteral("; "));
}

} // namespace

void InstallCliFailureWatch()
{
    SetFatalQuestionHandler([](const QString &entryText) {
        const QString line = OneLine(entryText);
        QMutexLocker lock(&watchLock);
        if (failureCount++ == 0)
            firstFailure = line;
        return false; // "No": the caller goes on, the command ends with exit 1
    });
}

int CliFailureCount()
{
    QMutexLocker lock(&watchLock);
    return failureCount;
}

QString CliFirstFailure()
{
    QMutexLocker lock(&watchLock);
    return firstFailure;
}

void ThrowIfFailureReported()
{
    if (CliFailureCount() > 0)
        throw QrbError(CliFirstFailure());
}

} // namespace quorbis
