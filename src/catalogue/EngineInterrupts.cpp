#include "catalogue/EngineInterrupts.h"

#include <ibase.h>

namespace quorbis {

namespace {

bool (*interruptHandler)() = nullptr;

int OnEngineShutdown(const int reason, const int, void *)
{
    // A non-zero answer to the confirmation cancels the shutdown.
    return reason == fb_shutrsn_signal && interruptHandler && interruptHandler() ? 1 : 0;
}

} // namespace

void SetEngineInterruptHandler(bool (*handler)())
{
    interruptHandler = handler;
    ISC_STATUS_ARRAY status{};
    fb_shutdown_callback(status, OnEngineShutdown, fb_shut_confirmation, nullptr);
}

} // namespace quorbis
