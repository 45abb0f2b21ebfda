#pragma once
// A step repeated on the event loop until it has done its work.

#include <functional>
#include <memory>

namespace quorbis {

// Calls step every intervalMs from the event loop until it returns true. The next
// call is planned before each step runs (a step may wait in a modal box it brings
// up, and the next call can answer that box), and on TestScope(): the poll ends with
// the test at the latest. Copies share the one poll.
class TestPoll {
public:
    explicit TestPoll(std::function<bool()> step, int intervalMs = 20);
    // Polls ready; the first time it holds, the poll is done and act runs, once (a
    // modal box act brings up is not met by act again).
    TestPoll(std::function<bool()> ready, std::function<void()> act, int intervalMs = 20);

    bool Done() const;
    // Processes events until the step is done, at most timeoutMs; true when it is.
    [[nodiscard]] bool Wait(int timeoutMs = 30000) const;
    // No further step runs.
    void Stop() const;

private:
    struct State {
        std::function<bool()> step;
        std::function<void()> act;
        int intervalMs = 20;
        bool done = false;
    };
    static void Plan(const std::shared_ptr<State> &state);

    std::shared_ptr<State> m_state;
};

} // namespace quorbis
