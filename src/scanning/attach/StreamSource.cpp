#include "scanning/attach/StreamSource.h"

#include <algorithm>

namespace quorbis {

namespace {

constexpr std::int64_t FromMiddleAboveMs = 20000;
constexpr sf_count_t BlockFrames = 4096;
// A length beyond this (years of sound) is a damaged header, and would overflow the
// millisecond arithmetic.
constexpr sf_count_t MaxFrames = sf_count_t{1} << 40;

} // namespace

StreamSource::StreamSource(const QString &fileName) : m_source(fileName)
{
    Start();
}

void StreamSource::Start()
{
    if (!m_source.IsOpen())
        return;
    // The descriptor stays owned by m_source (close_desc 0).
    m_sound.reset(sf_open_fd(m_source.File().handle(), SFM_READ, &m_info, 0));
    if (!m_sound || m_info.samplerate <= 0 || m_info.channels <= 0 || m_info.frames <= 0 || m_info.frames > MaxFrames)
        return;
    m_ratio = static_cast<double>(PreviewSampleRate) / m_info.samplerate;
    if (!src_is_valid_ratio(m_ratio))
        return;

    const std::int64_t rate = m_info.samplerate;
    const std::int64_t lengthMs = m_info.frames * 1000 / rate;
    m_durationMs = std::min(lengthMs, PreviewExcerptMs);
    if (lengthMs > FromMiddleAboveMs && sf_seek(m_sound.get(), lengthMs / 2 * rate / 1000, SEEK_SET) < 0)
        return;
    m_framesLeft = m_durationMs * rate / 1000;
    m_silenceLeft = rate;

    m_interleaved.resize(static_cast<std::size_t>(BlockFrames * m_info.channels));
    m_mono.resize(BlockFrames);
    int error = 0;
    m_resampler.reset(src_callback_new(&StreamSource::FeedResampler, SRC_SINC_MEDIUM_QUALITY, 1, &error, this));
}

qsizetype StreamSource::Read(float *target, qsizetype count)
{
    return std::max<long>(0, src_callback_read(m_resampler.get(), m_ratio, static_cast<long>(count), target));
}

long StreamSource::FeedResampler(void *self, float **data)
{
    return static_cast<StreamSource *>(self)->Feed(data);
}

long StreamSource::Feed(float **data)
{
    *data = m_mono.data();
    const sf_count_t wanted = std::min(m_framesLeft, BlockFrames);
    const sf_count_t got = wanted > 0 ? sf_readf_float(m_sound.get(), m_interleaved.data(), wanted) : 0;
    if (got <= 0)
        return FeedSilence();
    m_framesLeft -= got;
    const int channels = m_info.channels;
    for (sf_count_t i = 0; i < got; ++i) {
        const float *frame = m_interleaved.data() + i * channels;
        const float left = frame[0];
        const float right = channels > 1 ? frame[1] : left;
        m_mono[static_cast<std::size_t>(i)] = static_cast<float>((left + right) * PreviewScale);
    }
    return static_cast<long>(got);
}

long StreamSource::FeedSilence()
{
    // libsamplerate holds back the last stretch of its input until more follows;
    // up to a second of silence after the excerpt lets its final samples out.
    m_framesLeft = 0;
    const sf_count_t frames = std::min(m_silenceLeft, BlockFrames);
    m_silenceLeft -= frames;
    std::fill(m_mono.begin(), m_mono.end(), 0.0f);
    return static_cast<long>(frames);
}

} // namespace quorbis
