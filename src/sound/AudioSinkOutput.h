#pragma once
// The system's audio output through Qt Multimedia: one QAudioSink per buffer,
// opened on the default device in the player's format and closed once the buffer
// has drained or been stopped.

#include "sound/SoundOutput.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <memory>

namespace quorbis {

class AudioSinkOutput : public SoundOutput {
    Q_OBJECT
public:
    // device: where the sound goes (a null device cannot be opened).
    explicit AudioSinkOutput(const QAudioDevice &device, QObject *parent = nullptr);
    ~AudioSinkOutput() override;

    bool Start(const char *data, qsizetype bytes) override;
    void Stop() override;
    void SetVolume(int level) override;

private:
    void OnStateChanged(QAudio::State state);
    // Closes the sink once Qt has returned from its own call, then reports the end.
    void FinishLater();

    QAudioDevice m_device;
    qreal m_volume = 1.0;
    std::unique_ptr<QAudioSink> m_sink;
    QBuffer m_buffer;
    bool m_finishing = false;
};

} // namespace quorbis
