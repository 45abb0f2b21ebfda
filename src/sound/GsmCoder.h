#pragma once
// GSM 06.10 full-rate coding (libgsm): the audio previews are stored as 33-byte
// frames of 160 samples (16-bit signed, mono, 8000 per second, 20 ms each).

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <memory>
#include <vector>

struct gsm_state;

namespace quorbis {

constexpr int GsmFrameBytes = 33;
constexpr int GsmFrameSamples = 160;
// The player plays at most this many frames of one clip (20 s).
constexpr int GsmClipMaxFrames = 1000;

// One libgsm coder state, freed with the object. A state serves either encoding or
// decoding of one run of frames; libgsm keeps filter history between frames.
class GsmCoder {
public:
    GsmCoder();
    // False when libgsm could not create the state (out of memory).
    bool IsValid() const { return m_state != nullptr; }

    // 160 samples into one 33-byte frame.
    void EncodeFrame(const std::int16_t *samples, char *frame);
    // One 33-byte frame into 160 samples; false (and silence) for a frame without
    // the 0xD signature in its first byte's high four bits.
    bool DecodeFrame(const char *frame, std::int16_t *samples);

private:
    struct StateDeleter {
        void operator()(gsm_state *state) const;
    };
    std::unique_ptr<gsm_state, StateDeleter> m_state;
};

// Decodes the whole frames of a clip, at most maxFrames of them (bytes after the last
// whole frame are ignored). Empty when the decoder cannot be created.
std::vector<std::int16_t> DecodeGsmClip(QByteArrayView clip, int maxFrames = GsmClipMaxFrames);

} // namespace quorbis
