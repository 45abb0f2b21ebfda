/*
 * Guards path, counter and total with one mutex, so a reader gets the three figures of one moment,
 * never a mix of two entries.
 */
#include "tools/ToolProgress.h"

namespace quorbis {

void ToolProgress::Reset()
{
    const std::lock_guard lock(m_lock);
    m_state = Snapshot{};
    m_cancelled = false;
}

void ToolProgress::Advance(const QString &path, std::int64_t size)
{
    const std::lock_guard lock(m_lock);
    m_state.CurrentPath = path;
    ++m_state.Counter;
    m_state.Total += size;
}

ToolProgress::Snapshot ToolProgress::Read() const
{
    const std::lock_guard lock(m_lock);
    return m_state;
}

} // namespace quorbis
