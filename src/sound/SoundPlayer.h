#pragma once
// The player of audio previews: a queue of clips (copies of entries' sound
// attachments, 33-byte GSM 06.10 frames) played one after another. Each clip is
// decoded into one fixed buffer just before it plays, at most 1000 frames (20 s);
// bytes after the last whole frame are ignored. Lives on the UI thread: commands
// call it directly and the output's end of a buffer arrives from the event loop.
//
// The volume (0..65535) is the program's own level, kept as the setting
// "Settings\SoundVolume" and applied to every buffer.

#include "sound/SoundOutput.h"

#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace quorbis {

class TQORBFile;

class TSoundPlayer : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxVolume = 65535;
    static constexpr int VolumeStep = 8192;

    // Plays on output; without one, on the system's default audio device, or on a
    // silent output when there is none.
    explicit TSoundPlayer(std::unique_ptr<SoundOutput> output = {}, QObject *parent = nullptr);
    ~TSoundPlayer() override;

    // Queues a copy of the entry's sound attachment and starts it when the output
    // is idle; entries without a non-empty 'S' attachment are ignored.
    void Play(const TQORBFile &entry);
    // Drops every queued clip and stops the one playing at once.
    void StopAll();

    int GetVolume() const { return m_volume; }
    // Clamped to 0..65535 and stored.
    void SetVolume(int level);
    // The volume commands: the level moved by delta, clamped.
    void StepVolume(int delta) { SetVolume(GetVolume() + delta); }

    int QueuedCount() const { return static_cast<int>(m_queue.size()); }
    bool IsPlaying() const { return m_busy; }

signals:
    // A clip of frames frames went to the output.
    void ClipStarted(int frames);

private:
    void PlayNext();
    void OnFinished();
    // Decodes the clip into the samples buffer; the number of frames decoded.
    int Decode(const QByteArray &clip);

    std::unique_ptr<SoundOutput> m_output;
    std::deque<QByteArray> m_queue; // first = next
    std::vector<std::int16_t> m_samples; // 1000 frames x 160 samples, reused for every clip
    bool m_busy = false; // the samples buffer is on the output until it reports Finished
    int m_volume = MaxVolume;
};

} // namespace quorbis
