#pragma once
// The walk's control and a reader's, kept alike while the walk waits for the reader's
// file: the walk's wishes go to the reader; the wishes the chain made (a stop, quick
// mode) and the progress it published come back, added to the walk's as it stands
// when the mirror is made.

#include "shell/RunControl.h"

namespace quorbis {

class ControlMirror {
public:
    ControlMirror(RunControl &walk, RunControl &reader);
    void Sync();

private:
    void SyncQuickMode();
    void SyncProgress();

    RunControl &m_walk;
    RunControl &m_reader;
    const std::int64_t m_counterBase;
    std::int64_t m_counted = 0;
    std::int64_t m_total = 0;
    int m_percent = 0;
    QString m_path;
    bool m_quick;
};

} // namespace quorbis
