#pragma once
// A decoded excerpt of a sound file as the audio preview captures it: one channel at
// 8000 samples per second, the two source channels summed (a mono source counts on
// both), at the 16-bit scale with the preview volume applied, not yet clamped.

#include <QtGlobal>
#include <cstdint>

namespace quorbis {

constexpr int PreviewSampleRate = 8000;
// The longest excerpt: 10 s.
constexpr std::int64_t PreviewExcerptMs = 10000;
// The level the old mixer was set to: 220 of 255, for streams and modules alike.
constexpr double PreviewVolume = 220.0 / 255.0;
// A float sample of a decoder (-1 .. 1) on the 16-bit scale at the preview volume.
constexpr double PreviewScale = 32768.0 * PreviewVolume;

class PreviewSource {
public:
    virtual ~PreviewSource() = default;
    PreviewSource() = default;
    PreviewSource(const PreviewSource &) = delete;
    PreviewSource &operator=(const PreviewSource &) = delete;

    // How long the excerpt plays (the capture duration), in milliseconds.
    virtual std::int64_t DurationMs() const = 0;
    // Up to count further samples of the excerpt; fewer only at its end (0 there or
    // on a decoding failure).
    virtual qsizetype Read(float *target, qsizetype count) = 0;
};

} // namespace quorbis
