#include "sound/SoundOutput.h"

#include <QTimer>
#include <QTimerEvent>

namespace quorbis {

SilentSoundOutput::SilentSoundOutput(QObject *parent) : SoundOutput(parent) {}

SilentSoundOutput::~SilentSoundOutput()
{
    if (m_timer != 0)
        killTimer(m_timer);
}

bool SilentSoundOutput::Start(const char *, qsizetype bytes)
{
    if (m_timer != 0)
        return false; // one buffer at a time, as a real output
    // Two bytes per sample: bytes / 16 ms at 8000 samples per second.
    const qsizetype milliseconds = bytes * 1000 / (2 * PlayerSampleRate);
    m_timer = startTimer(static_cast<int>(milliseconds), Qt::PreciseTimer);
    return m_timer != 0;
}

void SilentSoundOutput::Stop()
{
    if (m_timer == 0)
        return;
    killTimer(m_timer);
    m_timer = 0;
    // Reported from the event loop, as a stopped device reports its buffer back.
    QTimer::singleShot(0, this, &SilentSoundOutput::Finished);
}

void SilentSoundOutput::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer)
        return;
    killTimer(m_timer);
    m_timer = 0;
    emit Finished();
}

} // namespace quorbis
