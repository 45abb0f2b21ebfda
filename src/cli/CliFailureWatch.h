#pragma once
// qrb's answer to the failure convention. The desktop asks "Close program?" for every
// reported failure; qrb answers No (so the layer below goes on and leaves the
// catalogue consistent) but remembers the failure, and the command then ends with
// exit 1 and the first failure's message on stderr.

#include <QString>

namespace quorbis {

// Installs the answer; call once at start, before any catalogue is opened.
void InstallCliFailureWatch();

// How many failures were reported since the start, from any thread.
int CliFailureCount();

// The first reported failure's message on one line (the tag and the report's line
// breaks left out); "" when none was reported.
QString CliFirstFailure();

// Throws QrbError with the first failure's message when one was reported.
void ThrowIfFailureReported();

} // namespace quorbis
