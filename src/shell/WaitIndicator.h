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
};

// Installs the process-wide indicator (nullptr removes it); returns the previous one.
// The indicator must outlive every wait begun while it is installed.
TWaitIndicator *SetWaitIndicator(TWaitIndicator *indicator);

void BeginWait(bool showWindow);
void EndWait();

// One wait for the life of the scope.
class TWaitScope {
public:
    explicit TWaitScope(bool showWindow = true) { BeginWait(showWindow); }
    ~TWaitScope() { EndWait(); }
    TWaitScope(const TWaitScope &) = delete;
    TWaitScope &operator=(const TWaitScope &) = delete;
};
