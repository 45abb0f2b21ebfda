/*
 * Collects a job's progress and hands it out as one snapshot. Path, counter, total and clock share
 * m_lock, so Read sees them in step with each other; percent and the stop flag are atomics read
 * after it and may be slightly newer.
 */
#include "shell/RunControl.h"

#include <algorithm>
#include <unistd.h>

namespace quorbis {

void RunControl::Begin()
{
    {
        const std::lock_guard guard(m_lock);
        // A later Begin keeps the first start time.
        if (!m_clock.isValid())
            m_clock.start();
    }
    // Must run on the job's own thread, as gettid names the caller.
    m_thread = static_cast<long>(gettid());
}

void RunControl::End()
{
    // Clock and counts stay, so Read still works after the end.
    m_thread = 0;
}

void RunControl::Advance(const QString &path, std::int64_t amount)
{
    const std::lock_guard guard(m_lock);
    m_path = path;
    ++m_counter;
    m_total += amount;
}

void RunControl::SetPath(const QString &path)
{
    const std::lock_guard guard(m_lock);
    m_path = path;
}

void RunControl::RaiseCounter(std::int64_t count)
{
    const std::lock_guard guard(m_lock);
    // Never lowers the counter: 120 after 150 leaves 150.
    m_counter = std::max(m_counter, count);
}

void RunControl::AddTotal(std::int64_t amount)
{
    const std::lock_guard guard(m_lock);
    m_total += amount;
}

RunProgress RunControl::Read() const
{
    RunProgress progress;
    {
        const std::lock_guard guard(m_lock);
        progress.Path = m_path;
        progress.Counter = m_counter;
        progress.Total = m_total;
        progress.ElapsedMs = m_clock.isValid() ? m_clock.elapsed() : 0;
    }
    progress.Percent = m_percent;
    progress.Stopping = m_stop;
    return progress;
}

} // namespace quorbis
