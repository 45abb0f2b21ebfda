#pragma once
// The wait indicator's hook: the catalogue layer marks long engine calls with
// BeginWait/EndWait; the desktop program installs the indicator that shows the
// hourglass and the box. Without one (qrb, tests) the calls do nothing.

namespace quorbis {

// What the desktop program's indicator implements. Calls may come from any thread.
class WaitIndicator {
public:
    virtual ~WaitIndicator() = default;
    virtual void BeginWait(bool showWindow) = 0;
    virtual void EndWait() = 0;
    // While the program asks the user something in the middle of a wait (the
    // password of a catalogue being opened), the indicator steps aside.
    virtual void Suspend() {}
    virtual void Resume() {}
};

// Installs the process-wide indicator (nullptr removes it); returns the previous one.
// The indicator must outlive every wait begun while it is installed.
WaitIndicator *SetWaitIndicator(WaitIndicator *indicator);

void BeginWait(bool showWindow);
void EndWait();

// The indicator steps aside for the life of the scope (UI thread).
class WaitSuspension {
public:
    WaitSuspension();
    ~WaitSuspension();
    WaitSuspension(const WaitSuspension &) = delete;
    WaitSuspension &operator=(const WaitSuspension &) = delete;
};

// One wait for the life of the scope.
class WaitScope {
public:
    explicit WaitScope(bool showWindow = true) { BeginWait(showWindow); }
    ~WaitScope() { EndWait(); }
    WaitScope(const WaitScope &) = delete;
    WaitScope &operator=(const WaitScope &) = delete;
};

} // namespace quorbis
