#pragma once
// A call that may block for good (a folder listing on a dead network mount), run on
// a disposable thread of its own so that the job's thread is never the one stuck:
// the job waits for it while its control allows, and after a stop the job did not
// follow in time (RunControl::AbandonReads) it walks away. The abandoned thread ends
// by itself when its call returns, if ever, and touches only what it owns.

#include "shell/RunControl.h"

#include <atomic>
#include <functional>

namespace quorbis {

// work runs on a new thread with a stop flag of its own, set once the control asks
// for a stop (work may end early at a good point). It must own everything it uses
// (capture by value, shared pointers): it may outlive the caller. True when work
// ended; false when it was given up (control's reads abandoned while it ran).
// control may be null: then the call is waited for to its end.
bool RunAbandonable(std::function<void(const std::atomic<bool> &stop)> work, const RunControl *control);

} // namespace quorbis
