#pragma once
// The excerpt of a sound stream (WAV, MP3, MP2, Ogg Vorbis, read by libsndfile):
// 10 s, or the whole stream when shorter; from the middle when it is longer than
// 20 s; resampled to 8000 Hz by libsamplerate.

#include "scanning/SourceFile.h"
#include "scanning/attach/PreviewSource.h"

#include <memory>
#include <sndfile.h>
#include <samplerate.h>
#include <vector>

namespace quorbis {

class StreamSource final : public PreviewSource {
public:
    explicit StreamSource(const QString &fileName);
    // False when the file is not a regular file, libsndfile cannot read it, or its
    // excerpt cannot be reached.
    bool IsOpen() const { return m_resampler != nullptr; }

    std::int64_t DurationMs() const override { return m_durationMs; }
    qsizetype Read(float *target, qsizetype count) override;

private:
    // Opens the stream and positions it at the excerpt; leaves IsOpen() false on failure.
    void Start();
    // libsamplerate's input callback: the next block of the excerpt, summed to mono.
    static long FeedResampler(void *self, float **data);
    long Feed(float **data);
    long FeedSilence();

    struct SoundFileCloser {
        void operator()(SNDFILE *file) const { sf_close(file); }
    };
    struct ResamplerDeleter {
        void operator()(SRC_STATE *state) const { src_delete(state); }
    };

    SourceFile m_source;
    SF_INFO m_info{};
    std::unique_ptr<SNDFILE, SoundFileCloser> m_sound;
    std::unique_ptr<SRC_STATE, ResamplerDeleter> m_resampler;
    double m_ratio = 1.0;
    std::int64_t m_durationMs = 0;
    sf_count_t m_framesLeft = 0; // source frames of the excerpt not yet decoded
    sf_count_t m_silenceLeft = 0; // frames of silence still to feed after the excerpt
    std::vector<float> m_interleaved;
    std::vector<float> m_mono;
};

} // namespace quorbis
