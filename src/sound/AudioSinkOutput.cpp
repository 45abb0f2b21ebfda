/*
 * Plays one PCM buffer at a time on an audio device. Start opens a sink that pulls straight from
 * the caller's memory through m_buffer. Draining, a device stop and Stop all lead to FinishLater,
 * which stops the sink at once but deletes it and emits Finished from the event loop. While m_sink
 * is set the output counts as busy and Start refuses.
 */
#include "sound/AudioSinkOutput.h"

#include <QAudioFormat>
#include <QTimer>

namespace quorbis {

AudioSinkOutput::AudioSinkOutput(const QAudioDevice &device, QObject *parent)
    : SoundOutput(parent), m_device(device)
{
}

AudioSinkOutput::~AudioSinkOutput()
{
    if (m_sink) {
        // m_buffer is destroyed before m_sink, so the sink has to stop reading it here, without
        // calling back into a dying object.
        m_sink->disconnect(this);
        m_sink->stop();
    }
}

bool AudioSinkOutput::Start(const char *data, qsizetype bytes)
{
    if (m_sink || m_device.isNull())
        return false;
    QAudioFormat format;
    format.setSampleRate(PlayerSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!m_device.isFormatSupported(format))
        return false;
    m_sink = std::make_unique<QAudioSink>(m_device, format);
    m_sink->setVolume(m_volume);
    connect(m_sink.get(), &QAudioSink::stateChanged, this, &AudioSinkOutput::OnStateChanged);
    // The sink reads the player's buffer in place: no copy per clip.
    m_buffer.close();
    m_buffer.setData(QByteArray::fromRawData(data, bytes));
    m_buffer.open(QIODevice::ReadOnly);
    m_finishing = false;
    m_sink->start(&m_buffer);
    if (m_sink->error() == QAudio::OpenError) {
        m_sink.reset();
        m_buffer.close();
        return false;
    }
    return true;
}

void AudioSinkOutput::Stop()
{
    if (m_sink)
        FinishLater();
}

void AudioSinkOutput::SetVolume(int level)
{
    // The level is taken as loudness, so gain drops faster than the number: 65535 gives 1.0, 32768
    // about 0.15, 0 silence.
    m_volume = QAudio::convertVolume(level / 65535.0, QAudio::LogarithmicVolumeScale,
                                     QAudio::LinearVolumeScale);
    if (m_sink)
        m_sink->setVolume(m_volume);
}

void AudioSinkOutput::OnStateChanged(QAudio::State state)
{
    // Idle: the buffer has drained; Stopped: the device gave up (an error).
    if (state == QAudio::IdleState || state == QAudio::StoppedState)
        FinishLater();
}

void AudioSinkOutput::FinishLater()
{
    if (m_finishing)
        return;
    m_finishing = true;
    m_sink->disconnect(this);
    m_sink->stop();
    // The sink is deleted outside its own signal.
    QTimer::singleShot(0, this, [this] {
        // Reset before the signal, because a slot may call Start at once.
        m_sink.reset();
        m_buffer.close();
        emit Finished();
    });
}

} // namespace quorbis
