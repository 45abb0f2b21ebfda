#include "shell/WaitIndicator.h"

#include <atomic>

namespace {
std::atomic<TWaitIndicator *> installed{nullptr};
}

TWaitIndicator *SetWaitIndicator(TWaitIndicator *indicator)
{
    return installed.exchange(indicator);
}

void BeginWait(bool showWindow)
{
    if (TWaitIndicator *indicator = installed.load())
        indicator->BeginWait(showWindow);
}

void EndWait()
{
    if (TWaitIndicator *indicator = installed.load())
        indicator->EndWait();
}

TWaitSuspension::TWaitSuspension()
{
    if (TWaitIndicator *indicator = installed.load())
        indicator->Suspend();
}

TWaitSuspension::~TWaitSuspension()
{
    if (TWaitIndicator *indicator = installed.load())
        indicator->Resume();
}
