#pragma once
// Calls handed from one thread to another through Qt's event queue. Qt itself is not
// built for ThreadSanitizer, so it cannot see that a posted call is a hand-over and
// reports every value the call carries as a race. These calls build everything they
// carry before the hand-over and mark it for ThreadSanitizer; in other builds they
// are plain posted calls.

#include <functional>

class QObject;

namespace quorbis {

// Runs call on receiver's thread from its event loop, after the calls posted to that
// thread before it; dropped when receiver is gone by then.
void PostCall(QObject *receiver, std::function<void()> call);

// From another thread than receiver's: runs call there and waits until it ran (or was
// dropped). The caller must not hold anything receiver's thread may wait for.
void CallAndWait(QObject *receiver, std::function<void()> call);

// For hand-overs that Qt makes without a posted call (a thread that ended and was
// waited for): everything the sending thread did before HandOverSent(token) happens
// before what the receiving one does after HandOverReceived(token).
void HandOverSent(const void *token);
void HandOverReceived(const void *token);

} // namespace quorbis
