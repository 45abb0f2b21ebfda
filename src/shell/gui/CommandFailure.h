#pragma once
// The outer level of a user command or any other handler called from Qt's event
// dispatch: a failure is reported with the handler's tag (the error log and the
// fatal question), then its own text is shown in a stop box and the handler
// returns. Nothing ever unwinds through Qt's signal dispatch.

#include <QString>
#include <functional>

namespace quorbis {

// Runs body; a failure inside it is reported, shown and ends only this handler.
void RunCommand(const char *tag, const std::function<void()> &body) noexcept;

// The stop box that ends a failed user command: title "Talvern Quorbis", the
// failure's text, OK.
void ShowCommandFailure(const QString &text) noexcept;

} // namespace quorbis
