#include "shell/ErrorReport.h"

#include "shell/AppPaths.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>
#include <unistd.h>

namespace quorbis {

namespace {

QMutex handlerMutex;
FatalQuestionHandler fatalHandler;

QString Demangle(const std::type_info *type)
{
    if (!type)
        return QStringLiteral("unknown");
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
    QString text = QString::fromUtf8(status == 0 && name ? name.get() : type->name());
    // The report names the class as it always did: the project's namespace is left out.
    if (text.startsWith(QLatin1String("quorbis::")))
        text.remove(0, 9);
    return text;
}

QString ExceptionMessage(const QString &typeName, const QString &text)
{
    // The platform cannot tell the code address of a failure: -1 stands for it.
    return QStringLiteral("Exception %1, address 0x%2\r\n\"%3\"")
        .arg(typeName, QStringLiteral("FFFFFFFF"), text);
}

// Reporting must never fail in turn: when the log cannot be written the entry goes
// to stderr instead, so a full disk or a read-only folder still leaves a trace.
void AppendToLog(const QString &entry) noexcept
{
    try {
        QFile log(AppPaths::WritableFile(QStringLiteral("errorlog.tmp")));
        const QByteArray bytes = (entry + QStringLiteral("\r\n\r\n")).toUtf8();
        if (log.open(QIODevice::WriteOnly | QIODevice::Append) && log.write(bytes) == bytes.size())
            return;
        std::fprintf(stderr, "%s\n", entry.toLocal8Bit().constData());
    } catch (...) {
        std::fputs("Cannot write the error report\n", stderr);
    }
}

} // namespace

QrbError::QrbError(const QString &text) : std::runtime_error(text.toStdString()) {}

FatalQuestionHandler SetFatalQuestionHandler(FatalQuestionHandler handler)
{
    QMutexLocker lock(&handlerMutex);
    std::swap(fatalHandler, handler);
    return handler;
}

QString FatalQuestionText(const QString &entryText)
{
    return QStringLiteral("Fatal error is detected.\r\n\r\n%1\r\n\r\nClose program?").arg(entryText);
}

QString ReportEntryText(const QString &message, const char *tag)
{
    return message + QStringLiteral("\r\n\r\n") + QString::fromLatin1(tag);
}

void ReportError(const QString &message, const char *tag) noexcept
{
    try {
        const QString entry = ReportEntryText(message, tag);
        AppendToLog(entry);
        FatalQuestionHandler handler;
        {
            QMutexLocker lock(&handlerMutex);
            handler = fatalHandler;
        }
        if (handler && handler(entry))
            _exit(1); // nothing else may run: no commit, no saved setting
    } catch (...) {
        // Out of memory or a failing box: the caller's own failure path goes on.
        std::fputs("Cannot report a failure\n", stderr);
    }
}

void LogError(const QString &message, const char *tag) noexcept
{
    try {
        AppendToLog(ReportEntryText(message, tag));
    } catch (...) {
        std::fputs("Cannot report a failure\n", stderr);
    }
}

QString CurrentExceptionMessage()
{
    try {
        throw;
    } catch (const std::exception &e) {
        return ExceptionMessage(Demangle(abi::__cxa_current_exception_type()),
                                QString::fromUtf8(e.what()));
    } catch (...) {
        return ExceptionMessage(QStringLiteral("unknown"), QStringLiteral("unknown"));
    }
}

QString CurrentExceptionText()
{
    try {
        throw;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

void ReportException(const char *tag)
{
    ReportError(CurrentExceptionMessage(), tag);
}

bool CheckConsistency(bool condition, const char *tag)
{
    if (!condition)
        ReportError(QStringLiteral("Internal consistency error"), tag);
    return condition;
}

} // namespace quorbis
