/*
 * Forwards wait and suspension calls to one process-wide indicator held in an atomic pointer, and
 * does nothing while none is installed.
 */
#include "shell/WaitIndicator.h"

#include <atomic>

namespace quorbis {

namespace {
std::atomic<WaitIndicator *> installed{nullptr};
}

WaitIndicator *SetWaitIndicator(WaitIndicator *indicator)
{
    return installed.exchange(indicator);
}

void BeginWait(bool showWindow)
{
    if (WaitIndicator *indicator = installed.load())
        indicator->BeginWait(showWindow);
}

void EndWait()
{
    if (WaitIndicator *indicator = installed.load())
        indicator->EndWait();
}

WaitSuspension::WaitSuspension()
{
    if (WaitIndicator *indicator = installed.load())
        indicator->Suspend();
}

WaitSuspension::~WaitSuspension()
{
    // Loaded afresh, so an indicator exchanged since the constructor gets the Resume.
    if (WaitIndicator *indicator = installed.load())
        indicator->Resume();
}

} // namespace quorbis
