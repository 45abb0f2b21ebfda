#pragma once
// The program's one failure convention: every routine that does real work catches
// a failure at its outer level, appends an entry (message + the routine's fixed GUID
// tag) to "errorlog.tmp" in the writable folder and asks "Close program?". Yes ends
// the process with exit code 1 at once; No hands the failure back to the caller.

#include <QString>
#include <functional>
#include <stdexcept>
#include <utility>

namespace quorbis {

// The program's own failure type: a text meant for the user.
class QrbError : public std::runtime_error {
public:
    explicit QrbError(const QString &text);
    QString Text() const { return QString::fromUtf8(what()); }
};

// Answers the fatal-error question for one entry text; true means "Yes, close".
using FatalQuestionHandler = std::function<bool(const QString &entryText)>;

// Installs the handler that asks the question; returns the previous one. Without a
// handler (qrb, tests) the question is answered No. The desktop program installs one
// that shows the box on the UI thread, also when asked from a worker.
FatalQuestionHandler SetFatalQuestionHandler(FatalQuestionHandler handler);

// The text of the fatal-error box for an entry text.
QString FatalQuestionText(const QString &entryText);

// Entry text: the message, CR LF CR LF, the tag.
QString ReportEntryText(const QString &message, const char *tag);

// Appends the entry to the error log (stderr when the log cannot be written) and
// asks the question. Returns only after No; never throws.
void ReportError(const QString &message, const char *tag) noexcept;

// Appends the entry to the error log and asks nothing: a failure the program
// handles itself (a server gone away) and tells the user in its own words.
void LogError(const QString &message, const char *tag) noexcept;

// Inside a catch handler: reports the failure being handled (type name, FFFFFFFF as
// the address the platform cannot tell, its text) with the tag.
void ReportException(const char *tag);

// Reports "Internal consistency error" when the condition is false; returns the
// condition so that the caller may leave a path that can no longer go on.
bool CheckConsistency(bool condition, const char *tag);

// The message of a failure caught by catch(...): the first message form for a
// std::exception, the "unknown" form otherwise.
QString CurrentExceptionMessage();

// The user-facing text of the failure being handled (for the box or stderr that
// ends a user command).
QString CurrentExceptionText();

// Runs body; a failure is reported with tag and ends there (destructors and other
// places that must not throw).
template <class Body>
void Reported(const char *tag, Body &&body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
        ReportException(tag);
    }
}

// Runs body; a failure is reported with tag and passed on.
template <class Body>
decltype(auto) Guarded(const char *tag, Body &&body)
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        ReportException(tag);
        throw;
    }
}

} // namespace quorbis
