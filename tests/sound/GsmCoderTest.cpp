/*
 * Checks the GSM speech coder by encoding generated tones and decoding them again. Since the
 * coding is lossy, the result is compared by pitch and level, not sample by sample. Tone makes the
 * input, Encode turns it into 33-byte frames of 160 samples each, and Rms and UpwardZeroCrossings
 * measure what DecodeGsmClip returns.
 */
#include "sound/GsmCoder.h"

#include <QByteArray>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace quorbis;

namespace {

// The sine runs on across frame borders at 8000 samples a second, so 50 frames are 8000 samples or
// one second.
std::vector<std::int16_t> Tone(int frames, double hertz, double amplitude)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * GsmFrameSamples);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(amplitude * std::sin(2 * std::numbers::pi * hertz * i / 8000.0));
    return samples;
}

// One coder serves the whole clip because GSM coding carries state from frame to frame. Samples
// beyond the last whole frame are dropped by the division.
QByteArray Encode(const std::vector<std::int16_t> &samples)
{
    const auto frames = static_cast<qsizetype>(samples.size() / GsmFrameSamples);
    QByteArray clip(frames * GsmFrameBytes, '\0');
    GsmCoder coder;
    EXPECT_TRUE(coder.IsValid());
    for (qsizetype i = 0; i < frames; ++i)
        coder.EncodeFrame(samples.data() + i * GsmFrameSamples, clip.data() + i * GsmFrameBytes);
    return clip;
}

// Sums in double, as 7200 squares of values near 8000 run far past 32 bits. The count must not be
// 0.
double Rms(const std::int16_t *samples, std::size_t count)
{
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / count);
}

// Counts one crossing for each period, so 500 Hz over the 7200 samples after the start gives about
// 450.
int UpwardZeroCrossings(const std::vector<std::int16_t> &samples, std::size_t from)
{
    int count = 0;
    for (std::size_t i = from + 1; i < samples.size(); ++i)
        count += samples[i - 1] < 0 && samples[i] >= 0;
    return count;
}

TEST(GsmCoderTest, EncodedToneDecodesBackToTheSameToneAndLevel)
{
    const std::vector<std::int16_t> source = Tone(50, 500, 8000); // 1 s
    const QByteArray clip = Encode(source);
    ASSERT_EQ(clip.size(), 50 * 33);
    for (qsizetype i = 0; i < clip.size(); i += GsmFrameBytes)
        EXPECT_EQ(static_cast<unsigned char>(clip[i]) >> 4, 0xD) << "frame " << i / 33;

    const std::vector<std::int16_t> decoded = DecodeGsmClip(clip);
    ASSERT_EQ(decoded.size(), source.size());
    // Past the coder's first frames: the same pitch, a close level.
    EXPECT_NEAR(UpwardZeroCrossings(decoded, 800), UpwardZeroCrossings(source, 800), 3);
    // The first 800 samples, five frames, are left out while the coder settles; 7200 of the 8000
    // remain.
    const double ratio = Rms(decoded.data() + 800, 7200) / Rms(source.data() + 800, 7200);
    EXPECT_NEAR(ratio, 1.0, 0.2);
}

TEST(GsmCoderTest, ClipDecodesWholeFramesUpToTheLimit)
{
    const QByteArray encoded = Encode(Tone(1200, 300, 4000));
    // The views in the table share these bytes without copying, so the array has to outlive them.
    // 100 bytes are three frames of 33 and one stray byte.
    const QByteArrayView twelveHundred = encoded;
    struct Case {
        QByteArrayView clip;
        int maxFrames;
        std::size_t samples;
    } const cases[] = {
        {twelveHundred, GsmClipMaxFrames, 1000 * 160}, // 20 s at most
        {twelveHundred.first(100), GsmClipMaxFrames, 3 * 160}, // the last byte is ignored
        {twelveHundred.first(32), GsmClipMaxFrames, 0},
        {{}, GsmClipMaxFrames, 0},
        {twelveHundred, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeGsmClip(c.clip, c.maxFrames).size(), c.samples) << c.clip.size() << " bytes";
}

TEST(GsmCoderTest, FrameWithoutSignatureDecodesToSilence)
{
    QByteArray clip = Encode(Tone(3, 300, 8000));
    // Offset 33 is the first byte of the second frame, whose upper half carries the signature.
    clip[33] = '\x00'; // the second frame loses its 0xD signature
    const std::vector<std::int16_t> decoded = DecodeGsmClip(clip);
    ASSERT_EQ(decoded.size(), 3u * 160);
    EXPECT_EQ(Rms(decoded.data() + 160, 160), 0.0);
    // The third frame must still sound: one bad frame does not end the decoding. A sine of
    // amplitude 8000 has an RMS near 5657, so 1000 leaves a wide margin.
    EXPECT_GT(Rms(decoded.data() + 320, 160), 1000.0);

    GsmCoder decoder;
    std::int16_t samples[GsmFrameSamples];
    // DecodeFrame reports the bad frame to its caller, whereas DecodeGsmClip above puts silence in
    // its place and keeps the length.
    EXPECT_FALSE(decoder.DecodeFrame(clip.constData() + 33, samples));
    EXPECT_TRUE(decoder.DecodeFrame(clip.constData(), samples));
}

} // namespace
