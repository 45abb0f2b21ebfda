#pragma once
// A worker that needs a person's answer asks it on the UI thread, but never waits
// for it while the UI thread cannot answer: the UI thread marks the times it waits
// on a worker (a catalogue closed at once, a job joined) and its end, and a question
// asked then, or still waiting when that mark is set, gets its safe default at once.

#include <functional>

namespace quorbis {

// On the UI thread, around a wait on a worker: while one lives, questions from
// workers get their defaults.
class UiThreadWait {
public:
    UiThreadWait();
    ~UiThreadWait();
    UiThreadWait(const UiThreadWait &) = delete;
    UiThreadWait &operator=(const UiThreadWait &) = delete;
};

// The UI thread no longer runs its event loop (set once the program's loop has
// returned): from then on every question from a worker gets its default.
void SetUiThreadEnding(bool ending);

// Runs ask on the UI thread and returns its answer. From a worker the call posts
// the question and waits for it, unless the UI thread is ending or waiting on a
// worker, or starts to while the question waits: then safeDefault, at once.
// Without an application (qrb), or on the UI thread itself, ask runs here.
bool AskOnUiThread(std::function<bool()> ask, bool safeDefault);

} // namespace quorbis
