/*
 * Keeps two run controls in step by polling: each Sync compares both with the values last seen and
 * passes on only what changed. Stop and quick mode travel both ways, abandoning only from walk to
 * reader, and progress only from reader to walk.
 */
#include "scanning/chain/ControlMirror.h"

namespace quorbis {

ControlMirror::ControlMirror(RunControl &walk, RunControl &reader)
    : m_walk(walk), m_reader(reader), m_counterBase(walk.Read().Counter), m_quick(walk.QuickMode())
{
    m_reader.SetQuickMode(m_quick);
    if (m_walk.StopRequested())
        m_reader.RequestStop();
}

void ControlMirror::Sync()
{
    if (m_walk.ReadsAbandoned())
        m_reader.AbandonReads();
    else if (m_walk.StopRequested())
        m_reader.RequestStop();
    else if (m_reader.StopRequested())
        m_walk.RequestStop(); // the chain asked for it
    SyncQuickMode();
    SyncProgress();
}

void ControlMirror::SyncQuickMode()
{
    if (m_reader.QuickMode() != m_quick) {
        m_quick = m_reader.QuickMode(); // the chain switched it
        m_walk.SetQuickMode(m_quick);
    } else if (m_walk.QuickMode() != m_quick) {
        m_quick = m_walk.QuickMode();
        m_reader.SetQuickMode(m_quick);
    }
}

void ControlMirror::SyncProgress()
{
    const RunProgress seen = m_reader.Read();
    if (seen.Counter != m_counted) {
        m_counted = seen.Counter;
        // With a walk counter of 100 at construction and 7 counted by the reader, the walk is
        // raised to 107.
        m_walk.RaiseCounter(m_counterBase + m_counted);
    }
    if (seen.Path != m_path) {
        m_path = seen.Path;
        m_walk.SetPath(m_path);
    }
    if (seen.Total != m_total) {
        // Only the growth is added: totals of 10 and then 25 add 10 and then 15.
        m_walk.AddTotal(seen.Total - m_total);
        m_total = seen.Total;
    }
    if (seen.Percent != m_percent) {
        m_percent = seen.Percent;
        m_walk.SetPercent(m_percent);
    }
}

} // namespace quorbis
