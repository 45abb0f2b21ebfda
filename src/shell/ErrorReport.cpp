#include "shell/ErrorReport.h"

#include "shell/AppPaths.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>
#include <unistd.h>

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
    return QString::fromUtf8(status == 0 && name ? name.get() : type->name());
}

QString ExceptionMessage(const QString &typeName, const QString &text)
{
    // The platform cannot tell the code address of a failure: -1 stands for it.
    return QStringLiteral("Exception %1, address 0x%2\r\n\"%3\"")
        .arg(typeName, QStringLiteral("FFFFFFFF"), text);
}

void AppendToLog(const QString &entry)
{
    QFile log(AppPaths::WritableFile(QStringLiteral("errorlog.tmp")));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        throw QrbError(QStringLiteral("Cannot write the error report %1: %2")
                           .arg(log.fileName(), log.errorString()));
    const QByteArray bytes = (entry + QStringLiteral("\r\n\r\n")).toUtf8();
    if (log.write(bytes) != bytes.size())
        throw QrbError(QStringLiteral("Cannot write the error report %1: %2")
                           .arg(log.fileName(), log.errorString()));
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

void ReportError(const QString &message, const char *tag)
{
    const QString entry = ReportEntryText(message, tag);
    AppendToLog(entry);
    FatalQuestionHandler handler;
    {
        QMutexLocker lock(&handlerMutex);
        handler = fatalHandler;
    }
    if (handler && handler(entry))
        _exit(1); // nothing else may run: no commit, no saved setting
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
