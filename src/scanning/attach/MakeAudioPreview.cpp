/*
 * Makes a short GSM sound preview of an audio file in three steps: capture, fade, encode.
 * CaptureFile picks the decoder by file extension, and Capture pulls float samples from it through
 * the PreviewSource interface and rounds them to 16 bits. An empty capture ends the work before
 * the entry is touched.
 */
#include "scanning/attach/MakeAudioPreview.h"

#include "scanning/attach/ModuleSource.h"
#include "scanning/attach/StreamSource.h"
#include "shell/ErrorReport.h"
#include "sound/GsmCoder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorbis {

namespace {

constexpr char kMakeAudioPreviewTag[] = "{7F8B3444-EEBA-4228-8978-BBEE93F92DAB}";

// The capture buffer of the old mixer: 262 144 samples (32.768 s).
constexpr std::size_t CaptureCapacity = 262144;
// Progress and Interrupted are looked at after every half second of sound.
constexpr qsizetype SliceSamples = PreviewSampleRate / 2;
// The two fades take 8001 samples each, 16 002 together, so above this limit they cannot overlap.
constexpr std::size_t FadeAbove = 20000;
constexpr int FadeSamples = 8000;

std::int16_t ToSample(float value)
{
    // std::clamp lets a NaN through, and converting one to an integer is undefined.
    if (std::isnan(value))
        return 0;
    const float clamped = std::clamp(value, float{std::numeric_limits<std::int16_t>::min()},
        float{std::numeric_limits<std::int16_t>::max()});
    return static_cast<std::int16_t>(std::nearbyint(clamped));
}

std::vector<std::int16_t> Capture(PreviewSource &source, TScanningParams &params)
{
    // The full excerpt of 10 000 ms gives 10 000 * 8000 / 1000 = 80 000 samples. A duration of 0
    // gives 0, which skips the loop and with it the division by wanted.
    const auto wanted = std::min<std::size_t>(
        static_cast<std::size_t>(source.DurationMs() * PreviewSampleRate / 1000), CaptureCapacity);
    std::vector<std::int16_t> samples;
    samples.reserve(wanted);
    std::vector<float> slice(SliceSamples);
    while (samples.size() < wanted) {
        // The last slice is shortened to what is still wanted, so samples never outgrows the
        // reserved size.
        const auto count = std::min<qsizetype>(SliceSamples, static_cast<qsizetype>(wanted - samples.size()));
        const qsizetype got = source.Read(slice.data(), count);
        if (got <= 0)
            break;
        std::transform(slice.begin(), slice.begin() + got, std::back_inserter(samples), ToSample);
        params.Control->SetPercent(static_cast<int>(std::lround(samples.size() * 100.0 / wanted)));
        // Tested only after the slice has been added, so a stop keeps the sound decoded so far.
        if (params.Stopped())
            break;
    }
    params.Control->SetPercent(0);
    return samples;
}

std::vector<std::int16_t> CaptureFile(const QString &fileName, TScanningParams &params)
{
    const QString key = ExtensionKey(fileName);
    if (QLatin1String(AudioStreamGate).contains(key)) {
        StreamSource stream(fileName);
        return stream.IsOpen() ? Capture(stream, params) : std::vector<std::int16_t>();
    }
    // An extension in neither gate gives no samples, which the caller takes as nothing to attach.
    if (QLatin1String(AudioModuleGate).contains(key)) {
        ModuleSource module(fileName);
        return module.IsOpen() ? Capture(module, params) : std::vector<std::int16_t>();
    }
    return {};
}

// Whole frames only; the samples after the last one are dropped.
void StorePreview(const std::vector<std::int16_t> &samples, TQORBFile &file)
{
    const auto frames = static_cast<std::int32_t>(samples.size() / GsmFrameSamples);
    file.SetAttachSize(frames * GsmFrameBytes);
    file.AttachType = atSound;
    GsmCoder coder;
    if (!coder.IsValid()) {
        file.SetAttachSize(0);
        return;
    }
    for (std::int32_t i = 0; i < frames; ++i)
        coder.EncodeFrame(samples.data() + i * GsmFrameSamples, file.AttachData.data() + i * GsmFrameBytes);
}

} // namespace

void FadePreview(std::vector<std::int16_t> &samples)
{
    const std::size_t n = samples.size();
    if (n <= FadeAbove)
        return;
    const auto fade = [](std::int16_t &sample, int step) {
        sample = static_cast<std::int16_t>(std::nearbyint(static_cast<double>(sample) * step / FadeSamples));
    };
    // One pass fades both ends, i counting inwards from each. Step 0 silences the outermost sample
    // and step 8000 leaves its sample unchanged; a sample of 10 000 at step 2000 becomes 2500.
    for (int i = 0; i <= FadeSamples; ++i) {
        fade(samples[static_cast<std::size_t>(i)], i);
        fade(samples[n - 1 - static_cast<std::size_t>(i)], i);
    }
}

void MakeAudioPreview(const QString &fileName, TQORBFile &file, TScanningParams &params)
{
    Guarded(kMakeAudioPreviewTag, [&] {
        std::vector<std::int16_t> samples = CaptureFile(fileName, params);
        if (samples.empty())
            return;
        FadePreview(samples);
        StorePreview(samples, file);
    });
}

} // namespace quorbis
