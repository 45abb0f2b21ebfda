#pragma once
// The desktop program's answer to the fatal-error question: a message box on the
// UI thread, also when a worker asks (the worker waits for the answer, unless the
// UI thread is ending or waiting on a worker: then No at once).

namespace quorbis {

// Installs the handler; call once the QApplication exists, on the UI thread.
void InstallFatalQuestionBox();

} // namespace quorbis
