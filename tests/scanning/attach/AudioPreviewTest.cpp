/*
 * Makes sound previews from generated audio files and checks their length, pitch, loudness and
 * fades. External encoders write the shared source files once for the suite. Each test then fills
 * an entry, has Frames check and decode the attachment, and measures the samples with HertzAround
 * and Rms. The decoded sound has 8000 samples a second and 160 to a frame, so 500 frames are 80000
 * samples or ten seconds.
 */
#include "scanning/attach/MakeAudioPreview.h"
#include "scanning/chain/FileInfoChain.h"
#include "sound/GsmCoder.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QtEndian>
#include <cmath>
#include <numbers>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace quorbis;

namespace {

// A sine at a quarter of full scale on both channels (or one) sums to twice that,
// times 220/255: the level every preview of these fixtures should have.
constexpr double ExpectedRms = 2 * 0.25 * 32768 * 220.0 / 255.0 / std::numbers::sqrt2;

// The helpers are static because the suite setup, which runs before any test object exists, needs
// Path and Sox as well.
class AudioPreviewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Comes first, since Path builds every name from this folder.
        s_folder = TestSupport::NewFolder(QStringLiteral("sound"));
        // Linear sweeps: the pitch tells where in the source a preview was taken.
        Sox({QStringLiteral("-c"), QStringLiteral("2"), Path("sweep15.wav"), QStringLiteral("synth"), QStringLiteral("15"),
            QStringLiteral("sine"), QStringLiteral("200:1700")});
        // Four seconds decode to 32000 samples and the two of the next file to 16000, one on each
        // side of the 20000 above which a preview is faded.
        Sox({QStringLiteral("-c"), QStringLiteral("1"), Path("tone4.wav"), QStringLiteral("synth"), QStringLiteral("4"),
            QStringLiteral("sine"), QStringLiteral("500")});
        Sox({QStringLiteral("-c"), QStringLiteral("1"), Path("tone2.wav"), QStringLiteral("synth"), QStringLiteral("2"),
            QStringLiteral("sine"), QStringLiteral("500")});
        // Only the source for lame, which needs it finished before it runs. The pitch rises by
        // 1800 Hz in 180 s, or 10 Hz a second.
        Sox({QStringLiteral("-c"), QStringLiteral("2"), Path("sweep180.wav"), QStringLiteral("synth"), QStringLiteral("180"),
            QStringLiteral("sine"), QStringLiteral("200:2000")});
        ASSERT_EQ(TestSupport::Run(QStringLiteral("lame"), {QStringLiteral("--quiet"), Path("sweep180.wav"), Path("sweep180.mp3")}), 0);
        Sox({QStringLiteral("-c"), QStringLiteral("1"), Path("sweep30.wav"), QStringLiteral("synth"), QStringLiteral("30"),
            QStringLiteral("sine"), QStringLiteral("200:800")});
        ASSERT_EQ(TestSupport::Run(QStringLiteral("oggenc"), {QStringLiteral("-Q"), Path("sweep30.wav"), QStringLiteral("-o"), Path("sweep30.ogg")}), 0);
    }

    static QString Path(const char *name) { return s_folder + QLatin1Char('/') + QLatin1String(name); }

    static void Sox(QStringList args)
    {
        // With -n there is no input file and synth makes the sound. The caller's list must
        // therefore start with the output's options and its path and end with effects, so that vol
        // is applied last.
        args = QStringList{QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-b"), QStringLiteral("16")}
            + args + QStringList{QStringLiteral("vol"), QStringLiteral("0.25")};
        ASSERT_EQ(TestSupport::Run(QStringLiteral("sox"), args), 0) << args.join(QLatin1Char(' ')).toStdString();
    }

    // Taking the parameters from outside lets a test request a stop beforehand and read the
    // progress afterwards.
    static FilePtr Preview(const QString &path, TScanningParams &params)
    {
        FilePtr entry = TQORBFile::Acquire(1);
        MakeAudioPreview(path, *entry, params);
        return entry;
    }

    static FilePtr Preview(const QString &path)
    {
        TScanningParams params;
        return Preview(path, params);
    }

    // Checks the layout of a sound attachment and decodes it.
    static std::vector<std::int16_t> Frames(const TQORBFile &entry, int frames)
    {
        EXPECT_EQ(entry.AttachType, atSound);
        EXPECT_EQ(entry.AttachSize(), frames * GsmFrameBytes);
        // Each GSM 06.10 frame starts with the four-bit mark 0xD. A byte lost or added would shift
        // the frames behind it and show up here.
        for (int i = 0; i < entry.AttachSize(); i += GsmFrameBytes)
            EXPECT_EQ(static_cast<unsigned char>(entry.AttachData[i]) >> 4, 0xD) << "frame " << i / GsmFrameBytes;
        return DecodeGsmClip(entry.AttachData);
    }

    static double Rms(const std::vector<std::int16_t> &samples, double fromSecond, double seconds)
    {
        // Times become sample indexes: 4 s and 2 s cover samples 32000 to 47999.
        const auto from = static_cast<std::size_t>(fromSecond * 8000);
        const auto count = static_cast<std::size_t>(seconds * 8000);
        double sum = 0;
        for (std::size_t i = from; i < from + count && i < samples.size(); ++i)
            sum += double(samples[i]) * samples[i];
        // Divides by the length asked for, not by the samples found, so a window reaching past the
        // end reads too low.
        return std::sqrt(sum / count);
    }

    // Pitch over one second around a point of the preview, from upward crossings
    // with some hysteresis against the codec's noise.
    static double HertzAround(const std::vector<std::int16_t> &samples, double second)
    {
        // The point must be at least 0.5 s in, or the start would be negative. The window is one
        // second long, so the cycles counted are the hertz; if the clip ends inside it, the count
        // falls short in proportion.
        const auto from = static_cast<std::size_t>((second - 0.5) * 8000);
        int cycles = 0;
        bool low = false;
        for (std::size_t i = from; i < from + 8000 && i < samples.size(); ++i) {
            // A cycle counts only when a sample above 1000 follows one below -1000. Small wobbles
            // around zero add nothing, and a signal that stays within these limits reads as 0 Hz.
            if (samples[i] < -1000)
                low = true;
            else if (low && samples[i] > 1000) {
                low = false;
                ++cycles;
            }
        }
        return cycles;
    }

    static QString s_folder;
};

QString AudioPreviewTest::s_folder;

// At 100 Hz a second, an excerpt taken from the middle at 7.5 s would read 1150 Hz at its second 2
// instead of 400.
TEST_F(AudioPreviewTest, WavShorterThanTwentySecondsGivesItsFirstTenSeconds)
{
    const std::vector<std::int16_t> samples = Frames(*Preview(Path("sweep15.wav")), 500);
    ASSERT_EQ(samples.size(), 80000u);
    // 200 Hz rising by 100 Hz a second from the file's start.
    EXPECT_NEAR(HertzAround(samples, 2), 400, 8);
    EXPECT_NEAR(HertzAround(samples, 8), 1000, 8);
    EXPECT_NEAR(Rms(samples, 4, 2) / ExpectedRms, 1.0, 0.2); // stereo: left + right at 220/255
}

TEST_F(AudioPreviewTest, ShortWavsAreTakenWholeAndFadedOnlyAboveTwentyThousandSamples)
{
    struct Case {
        const char *name;
        int frames;
        bool faded;
    } const cases[] = {{"tone4.wav", 200, true}, {"tone2.wav", 100, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int16_t> samples = Frames(*Preview(Path(c.name)), c.frames);
        // A frame lasts 0.02 s, so frames * 0.01 is the clip's middle in seconds. For 200 frames
        // the window runs from 1.75 to 2.25 s, clear of both fades.
        const double middle = Rms(samples, c.frames * 0.01 - 0.25, 0.5);
        EXPECT_NEAR(middle / ExpectedRms, 1.0, 0.2); // a mono source counts on both channels
        EXPECT_NEAR(HertzAround(samples, c.frames * 0.01), 500, 8);
        const double head = Rms(samples, 0.02, 0.02) / middle; // the second frame
        // The last frame but one, mirroring the head. In a one-second fade both lie where the gain
        // is between 2 and 4 percent, hence the limit of 0.05.
        const double tail = Rms(samples, c.frames * 0.02 - 0.04, 0.02) / middle;
        if (c.faded) {
            EXPECT_LT(head, 0.05);
            EXPECT_LT(tail, 0.05);
            EXPECT_NEAR(Rms(samples, 0.45, 0.1) / middle, 0.5, 0.1); // halfway up at 0.5 s
        } else {
            // Without a fade the ends are near the middle's level, while a faded end would be
            // around 0.03.
            EXPECT_GT(head, 0.7);
            EXPECT_GT(tail, 0.7);
        }
    }
}

// The excerpt begins at the middle and is not centred on it. Centred, it would start at 85 s and
// read 1070 Hz at its second 2.
TEST_F(AudioPreviewTest, LongMp3GivesTheTenSecondsFromItsMiddle)
{
    const std::vector<std::int16_t> samples = Frames(*Preview(Path("sweep180.mp3")), 500);
    ASSERT_EQ(samples.size(), 80000u);
    // 200 Hz rising by 10 Hz a second: 1 min 30 s in it is at 1100 Hz.
    EXPECT_NEAR(HertzAround(samples, 2), 1120, 6);
    EXPECT_NEAR(HertzAround(samples, 8), 1180, 6);
    const double middle = Rms(samples, 4, 2);
    EXPECT_NEAR(middle / ExpectedRms, 1.0, 0.2);
    EXPECT_LT(Rms(samples, 0.02, 0.02) / middle, 0.05); // faded in
    EXPECT_LT(Rms(samples, 9.96, 0.02) / middle, 0.05); // and out
}

TEST_F(AudioPreviewTest, LongOggGivesTheTenSecondsFromItsMiddle)
{
    const std::vector<std::int16_t> samples = Frames(*Preview(Path("sweep30.ogg")), 500);
    // 200 Hz rising by 20 Hz a second; the excerpt starts at 15 s.
    EXPECT_NEAR(HertzAround(samples, 2), 540, 8);
    // Second 8 of the preview is second 23 of the file: 200 + 23 * 20 = 660 Hz.
    EXPECT_NEAR(HertzAround(samples, 8), 660, 8);
}

// A four-channel ProTracker module: one 32-byte looped square wave played at period
// 214 for a pattern of 64 rows at speed 15 (19.2 s).
QByteArray SquareWaveModule()
{
    // A 20-byte title and 31 sample headers of 30 bytes. The zeros leave all samples but the first
    // empty.
    QByteArray module(20 + 31 * 30, '\0');
    module.replace(0, 6, "square");
    // Points into module's buffer, so all writes through it must come before the first append,
    // which may move the buffer.
    char *sample = module.data() + 20;
    qToBigEndian<quint16>(16, sample + 22); // length in words
    sample[25] = 64;                        // volume
    qToBigEndian<quint16>(16, sample + 28); // loop length in words
    module.append(char(1)).append(char(127));
    module.append(QByteArray(128, '\0')); // order list: pattern 0
    module.append("M.K.");
    QByteArray pattern(64 * 4 * 4, '\0');
    // The period 0x0D6 is 214, the 1 in the third byte is the low half of the sample number, and
    // effect F with 0x0F sets the speed. The explicit length is needed because the first byte is
    // zero.
    pattern.replace(0, 4, QByteArrayView("\x00\xD6\x1F\x0F", 4)); // sample 1, period 214, speed 15
    module.append(pattern);
    // Sixteen high and sixteen low bytes make one cycle and fill the 16 words declared above, so
    // each pass of the loop is one cycle.
    module.append(QByteArray(16, char(100))).append(QByteArray(16, char(-100)));
    return module;
}

TEST_F(AudioPreviewTest, ModuleGivesItsFirstTenSeconds)
{
    TestSupport::WriteFile(Path("square.mod"), SquareWaveModule());
    const std::vector<std::int16_t> samples = Frames(*Preview(Path("square.mod")), 500);
    // 3 546 895 Hz / 214 / 32 bytes per cycle.
    EXPECT_NEAR(HertzAround(samples, 2), 518, 10);
    EXPECT_NEAR(HertzAround(samples, 8), 518, 10);
    EXPECT_GT(Rms(samples, 4, 2), 1000);
}

TEST_F(AudioPreviewTest, DamagedOrForeignFilesGetNoAttachment)
{
    QByteArray noise(20000, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919 + i / 13) % 256);
    const QByteArray wav = TestSupport::ReadFile(Path("tone2.wav"));
    TestSupport::WriteFile(Path("noise.mp3"), noise);
    TestSupport::WriteFile(Path("noise.mod"), noise);
    TestSupport::WriteFile(Path("header.wav"), wav.first(40)); // no data chunk
    TestSupport::WriteFile(Path("text.ogg"), QByteArray("OggS is not enough\n"));
    TestSupport::WriteFile(Path("empty.wav"), {});
    TestSupport::WriteFile(Path("tone2.flac"), wav); // readable, but not behind the gate
    // Opening a pipe without a writer for reading normally blocks, so a maker that simply opened
    // it would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe.wav")).constData(), 0600), 0);

    for (const char *name : {"noise.mp3", "noise.mod", "header.wav", "text.ogg", "empty.wav", "tone2.flac",
             "pipe.wav", "missing.xm"}) {
        // A new entry for each name, so an attachment from one file can't be taken for that of the
        // next.
        const FilePtr entry = Preview(Path(name));
        EXPECT_EQ(entry->AttachType, atNone) << name;
        EXPECT_EQ(entry->AttachSize(), 0) << name;
    }
    TestSupport::WriteFile(Path("TONE2.WAV"), wav); // the gate ignores case
    Frames(*Preview(Path("TONE2.WAV")), 100);
}

TEST_F(AudioPreviewTest, InterruptedScanKeepsWhatWasCapturedAndClearsProgress)
{
    TScanningParams params;
    // The stop is set before the preview starts, yet a first piece of 25 frames is still expected.
    params.Control->RequestStop();
    // Any value but 0 will do, so that the check at the end shows it was reset.
    params.Control->SetPercent(55);
    const FilePtr entry = Preview(Path("sweep15.wav"), params);
    const std::vector<std::int16_t> samples = Frames(*entry, 25); // the half second in hand
    // The sweep goes from 200 to 250 Hz in this half second, 225 on average. The clip fills only
    // half of the one-second window, so about 112 cycles are counted.
    EXPECT_NEAR(HertzAround(samples, 0.5), 225 / 2.0, 5); // half a second around 225 Hz
    EXPECT_EQ(params.Control->Percent(), 0);
}

TEST_F(AudioPreviewTest, ChainMakesThePreviewOnlyWhenAskedAndTheTextCacheComesLast)
{
    const QString wav = Path("tone2.wav");
    TScanningParams params;
    params.CacheText = false;
    for (const bool cacheAudio : {false, true}) {
        params.CacheAudio = cacheAudio;
        FilePtr entry = TQORBFile::Acquire(1);
        RunFileInfoChain(wav, *entry, params);
        EXPECT_EQ(entry->AttachType, cacheAudio ? atSound : atNone);
        EXPECT_EQ(entry->AttachSize(), cacheAudio ? 100 * GsmFrameBytes : 0);
    }
    // CacheAudio is still true from the loop's last turn, so both makers apply and the text has a
    // sound to replace.
    params.CacheText = true;
    params.CacheMasks = QStringList{QStringLiteral("*.wav")};
    FilePtr entry = TQORBFile::Acquire(1);
    RunFileInfoChain(wav, *entry, params);
    EXPECT_EQ(entry->AttachType, atText); // the later maker wins
    // The first() call needs the file to hold at least CacheLimit bytes.
    EXPECT_EQ(entry->AttachData, TestSupport::ReadFile(wav).first(params.CacheLimit));
}

TEST(FadePreviewTest, FadesTheFirstAndLastSamplesAboveTwentyThousand)
{
    // Exactly 20000 samples are still left alone; the fade needs at least one more.
    std::vector<std::int16_t> unfaded(20000, 1000);
    FadePreview(unfaded);
    EXPECT_EQ(unfaded, std::vector<std::int16_t>(20000, 1000));

    std::vector<std::int16_t> samples(20001, 1000);
    FadePreview(samples); // halves go to the even neighbour: 0.5 to 0, 1.5 and 2.5 to 2
    const std::size_t last = samples.size() - 1;
    // The gain at index i is i / 8000, mirrored at the end: 12 gives 1.5 and so 2, 4000 gives 500,
    // and 7999 gives 999.875, which rounds to 1000. From 8000 to last - 8000 nothing changes.
    struct Case {
        std::size_t index;
        std::int16_t value;
    } const cases[] = {{0, 0}, {1, 0}, {4, 0}, {12, 2}, {20, 2}, {4000, 500}, {7999, 1000}, {8000, 1000}, {8001, 1000},
        {last - 8001, 1000}, {last - 4000, 500}, {last - 12, 2}, {last, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(samples[c.index], c.value) << "sample " << c.index;
}

} // namespace
