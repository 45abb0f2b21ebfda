/*
 * Codes single frames through libgsm, and decodes a whole clip by passing its frames in order
 * through one fresh coder, whose state links each frame to the one before.
 */
#include "sound/GsmCoder.h"

#include <algorithm>
#include <gsm.h>

namespace quorbis {

void GsmCoder::StateDeleter::operator()(gsm_state *state) const
{
    gsm_destroy(state);
}

GsmCoder::GsmCoder() : m_state(gsm_create()) {}

void GsmCoder::EncodeFrame(const std::int16_t *samples, char *frame)
{
    // libgsm takes a non-const pointer but only reads the samples.
    std::int16_t input[GsmFrameSamples];
    std::copy_n(samples, GsmFrameSamples, input);
    gsm_encode(m_state.get(), input, reinterpret_cast<gsm_byte *>(frame));
}

bool GsmCoder::DecodeFrame(const char *frame, std::int16_t *samples)
{
    gsm_byte input[GsmFrameBytes];
    std::copy_n(reinterpret_cast<const gsm_byte *>(frame), GsmFrameBytes, input);
    if (gsm_decode(m_state.get(), input, samples) == 0)
        return true;
    std::fill_n(samples, GsmFrameSamples, std::int16_t{0});
    return false;
}

std::vector<std::int16_t> DecodeGsmClip(QByteArrayView clip, int maxFrames)
{
    // A negative maxFrames counts as 0; a 100-byte clip gives 3 frames and leaves 1 byte unread.
    const qsizetype frames = std::min<qsizetype>(std::max(maxFrames, 0), clip.size() / GsmFrameBytes);
    GsmCoder decoder;
    if (!decoder.IsValid() || frames == 0)
        return {};
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * GsmFrameSamples);
    // A bad frame needs no handling here: its 160 samples are already zeros, so later frames keep
    // their place in time.
    for (qsizetype i = 0; i < frames; ++i)
        (void)decoder.DecodeFrame(clip.data() + i * GsmFrameBytes, samples.data() + i * GsmFrameSamples);
    return samples;
}

} // namespace quorbis
