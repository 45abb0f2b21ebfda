/*
 * Drives a test's repeated step with a chain of single-shot timers, each planning the next. The
 * timers share the State, so a poll goes on after its TestPoll object is gone, until the step
 * holds, Stop is called or the test ends.
 */
#include "support/TestPoll.h"

#include "support/TestScope.h"

#include <QTest>
#include <QTimer>

namespace quorbis {

TestPoll::TestPoll(std::function<bool()> step, int intervalMs)
    : m_state(std::make_shared<State>(State{std::move(step), {}, intervalMs, false}))
{
    Plan(m_state);
}

TestPoll::TestPoll(std::function<bool()> ready, std::function<void()> act, int intervalMs)
    : m_state(std::make_shared<State>(State{std::move(ready), std::move(act), intervalMs, false}))
{
    Plan(m_state);
}

bool TestPoll::Done() const
{
    return m_state->done;
}

bool TestPoll::Wait(int timeoutMs) const
{
    return QTest::qWaitFor([state = m_state] { return state->done; }, timeoutMs);
}

void TestPoll::Stop() const
{
    m_state->done = true;
}

void TestPoll::Plan(const std::shared_ptr<State> &state)
{
    QTimer::singleShot(state->intervalMs, &TestScope(), [state] {
        // Also drops the call that was already planned when the step succeeded.
        if (state->done)
            return;
        Plan(state);
        if (!state->step())
            return;
        state->done = true;
        if (state->act)
            state->act();
    });
}

} // namespace quorbis
