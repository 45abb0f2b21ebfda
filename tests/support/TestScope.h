#pragma once
// The running test's lifetime as an object.

#include <QObject>

namespace quorbis {

// An object that lives exactly as long as the running test. Timers and queued calls
// a test or a helper leaves behind take it as their context: they go with the test
// instead of calling into a finished test's locals in the next one.
QObject &TestScope();

// Makes TestScope() follow the tests (called once by the test main).
void InstallTestScope();

} // namespace quorbis
