#pragma once
// The wait indicator's hook: the catalogue layer marks long engine calls with
// BeginWait/EndWait; the desktop program installs the indicator that shows the
// hourglass and the box. Without one (qrb, tests) the calls do nothing.

// What the desktop program's indicator implements. Calls may come from any thread.
class TWaitIndicator {
public:
    virtual ~TWaitIndicator() = default;
    virtual void BeginWait(bool showWindow) = 0;
    virtual void EndWait() = 0;
    // While the program asks the user something in the middle of a wait (the
    // password of a catalogue being opened), the indicator steps aside.
    virtual void Suspend() {}
    virtual void Resume() {}
};

// Installs the process-wide indicator (nullptr removes it); returns the previous one.
// The indicator must outlive every wait begun while it is installed.
TWaitIndicator *SetWaitIndicator(TWaitIndicator *indicator);

void BeginWait(bool showWindow);
void EndWait();

// The indicator steps aside for the life of the scope (UI thread).
class TWaitSuspension {
public:
    TWaitSuspension();
    ~TWaitSuspension();
    TWaitSuspension(const TWaitSuspension &) = delete;
    TWaitSuspension &operator=(const TWaitSuspension &) = delete;
};

// One wait for the life of the scope.
class TWaitScope {
public:
    explicit TWaitScope(bool showWindow = true) { BeginWait(showWindow); }
    ~TWaitScope() { EndWait(); }
    TWaitScope(const TWaitScope &) = delete;
    TWaitScope &operator=(const TWaitScope &) = delete;
};
