/*
 * Queues compressed clips and plays them one by one through a SoundOutput. Play appends a clip and
 * calls PlayNext, which decodes the front one into m_samples and starts the output; Finished then
 * leads through OnFinished back to PlayNext until the queue is empty. m_busy guards m_samples:
 * nothing is decoded into it while the output may still be reading.
 */
#include "sound/SoundPlayer.h"

#include "entry/QORBFile.h"
#include "shell/SettingsStore.h"
#include "sound/AudioSinkOutput.h"
#include "sound/GsmCoder.h"

#include <QMediaDevices>
#include <algorithm>

namespace quorbis {

namespace {

const QString kSettingsKey = QStringLiteral("Settings");
const QString kVolumeValue = QStringLiteral("SoundVolume");

std::unique_ptr<SoundOutput> DefaultOutput()
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return std::make_unique<SilentSoundOutput>();
    return std::make_unique<AudioSinkOutput>(device);
}

} // namespace

TSoundPlayer::TSoundPlayer(std::unique_ptr<SoundOutput> output, QObject *parent)
    : QObject(parent),
      m_output(output ? std::move(output) : DefaultOutput()),
      m_samples(static_cast<std::size_t>(GsmClipMaxFrames) * GsmFrameSamples)
{
    connect(m_output.get(), &SoundOutput::Finished, this, &TSoundPlayer::OnFinished);
    const SettingsStore settings(kSettingsKey, SettingsStore::Mode::ReadOnly);
    m_volume = std::clamp(settings.ReadInteger(kVolumeValue, MaxVolume), 0, MaxVolume);
    m_output->SetVolume(m_volume);
}

TSoundPlayer::~TSoundPlayer()
{
    // m_samples is destroyed before m_output, so the output has to stop reading it here;
    // disconnecting first keeps Finished away from the dying player.
    m_output->disconnect(this);
    StopAll();
}

void TSoundPlayer::Play(const TQORBFile &entry)
{
    if (entry.AttachType != atSound || entry.AttachData.isEmpty())
        return;
    m_queue.push_back(entry.AttachData); // the record may go while its clip waits
    PlayNext();
}

void TSoundPlayer::StopAll()
{
    m_queue.clear();
    // The stopped buffer is reported back from the event loop; clips queued before
    // then start once it is (OnFinished).
    if (m_busy)
        m_output->Stop();
}

void TSoundPlayer::SetVolume(int level)
{
    m_volume = std::clamp(level, 0, MaxVolume);
    m_output->SetVolume(m_volume);
    SettingsStore settings(kSettingsKey);
    settings.WriteInteger(kVolumeValue, m_volume);
}

void TSoundPlayer::PlayNext()
{
    if (m_queue.empty()) {
        StopAll();
        return;
    }
    if (m_busy)
        return; // the output's Finished calls again
    const int frames = Decode(m_queue.front());
    m_queue.pop_front();
    // Two bytes per sample: 50 frames are 8000 samples, so 16000 bytes or one second.
    const auto bytes = static_cast<qsizetype>(frames) * GsmFrameSamples * 2;
    if (!m_output->Start(reinterpret_cast<const char *>(m_samples.data()), bytes)) {
        StopAll(); // no output: the whole queue goes, nothing to report
        return;
    }
    // Set before the signal, so a slot that calls Play only queues its clip and leaves m_samples
    // alone.
    m_busy = true;
    emit ClipStarted(frames);
}

void TSoundPlayer::OnFinished()
{
    m_busy = false;
    PlayNext();
}

int TSoundPlayer::Decode(const QByteArray &clip)
{
    // The cap matches the size of m_samples, so decoding cannot run past its end. A 70-byte clip
    // gives 2 frames, one under 33 bytes gives 0.
    const int frames = static_cast<int>(std::min<qsizetype>(GsmClipMaxFrames, clip.size() / GsmFrameBytes));
    // A new decoder for each clip, so that no filter history carries over from the one before.
    GsmCoder decoder;
    if (!decoder.IsValid())
        return 0; // played as an empty buffer; the queue moves on
    for (int i = 0; i < frames; ++i)
        (void)decoder.DecodeFrame(clip.constData() + static_cast<qsizetype>(i) * GsmFrameBytes,
                                  m_samples.data() + static_cast<std::size_t>(i) * GsmFrameSamples);
    return frames;
}

} // namespace quorbis
