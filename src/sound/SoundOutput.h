#pragma once
// Where the player's decoded clips go: 16-bit signed mono PCM at 8000 samples per
// second. One buffer plays at a time; Finished follows every successful Start
// exactly once, after the buffer has been played or stopped, and always from the
// event loop (never inside Start or Stop), so the player's queue logic is the same
// for every output.

#include <QObject>

namespace quorbis {

constexpr int PlayerSampleRate = 8000;

class SoundOutput : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts playing bytes (whole samples); the data must stay untouched until
    // Finished. False when the output cannot be opened (no Finished then).
    virtual bool Start(const char *data, qsizetype bytes) = 0;
    // Stops the buffer being played at once; its Finished still follows.
    virtual void Stop() = 0;
    // Level 0..65535 for this and later buffers.
    virtual void SetVolume(int level) = 0;

signals:
    void Finished();
};

// Plays nothing but takes as long as the buffer would play: where no audio device
// exists the queue still advances as it would on a real output.
class SilentSoundOutput : public SoundOutput {
    Q_OBJECT
public:
    explicit SilentSoundOutput(QObject *parent = nullptr);
    ~SilentSoundOutput() override;

    bool Start(const char *data, qsizetype bytes) override;
    void Stop() override;
    void SetVolume(int) override {}

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    int m_timer = 0; // the running buffer's timer, 0 when idle
};

} // namespace quorbis
