/*
 * Checks the queue that plays sound attachments one after another. Play takes a clip from an entry
 * and starts it at once if nothing is playing; later clips start as the event loop runs, so the
 * tests turn that loop in WaitUntil. StartedClips records the frame count of each started clip,
 * and most tests compare that list with the expected order. The silent output keeps real time
 * without an audio device, which lets the tests measure durations.
 */
#include "entry/QORBFile.h"
#include "shell/SettingsStore.h"
#include "sound/AudioSinkOutput.h"
#include "sound/GsmCoder.h"
#include "sound/SoundPlayer.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace quorbis;

namespace {

// frames GSM frames of a tone, plus extraBytes stray bytes after them.
QByteArray ToneClip(int frames, int extraBytes = 0)
{
    // The frames overwrite the filler, so 0x55 stays in the stray bytes alone.
    QByteArray clip(qsizetype(frames) * GsmFrameBytes + extraBytes, '\x55');
    GsmCoder coder;
    std::int16_t samples[GsmFrameSamples];
    for (int frame = 0; frame < frames; ++frame) {
        for (int i = 0; i < GsmFrameSamples; ++i)
            samples[i] = static_cast<std::int16_t>(
                8000 * std::sin(2 * std::numbers::pi * 440 * (frame * GsmFrameSamples + i) / 8000.0));
        coder.EncodeFrame(samples, clip.data() + qsizetype(frame) * GsmFrameBytes);
    }
    return clip;
}

FilePtr Entry(char attachType, const QByteArray &data)
{
    FilePtr file = TQORBFile::Acquire();
    file->AttachType = attachType;
    file->AttachData = data;
    return file;
}

// The frame counts of the clips the player started, in order.
struct StartedClips {
    // Has to be connected before the first Play, since that call can emit ClipStarted before it
    // returns. The slot captures this, so the object must stay where it is while clips can start.
    explicit StartedClips(TSoundPlayer &player)
    {
        QObject::connect(&player, &TSoundPlayer::ClipStarted, &player, [this](int frames) {
            counts.push_back(frames);
            if (!clock.isValid())
                clock.start();
        });
    }
    std::vector<int> counts;
    QElapsedTimer clock; // from the first clip's start
};

// Turns the event loop until done() holds and returns false on timeout. The condition is tested
// before the deadline, so one that already holds succeeds even with no time left.
bool WaitUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

std::unique_ptr<TSoundPlayer> SilentPlayer()
{
    return std::make_unique<TSoundPlayer>(std::make_unique<SilentSoundOutput>());
}

} // namespace

TEST(SoundPlayerTest, PlaysTheSoundPreviewsInOrderOneAfterAnother)
{
    auto player = SilentPlayer();
    StartedClips started(*player);
    const FilePtr entries[] = {Entry(atSound, ToneClip(3)), Entry(atText, ToneClip(7)),
                                   Entry(atSound, ToneClip(4)), Entry(atSound, {}),
                                   Entry(atSound, ToneClip(5))};
    for (const FilePtr &entry : entries)
        player->Play(*entry);
    ASSERT_TRUE(WaitUntil([&] { return !player->IsPlaying(); }));
    // The text entry with 7 frames and the empty sound leave no start behind. The other three last
    // (3 + 4 + 5) * 20 = 240 ms, and the check below allows 5 ms less for timer slack.
    EXPECT_EQ(started.counts, (std::vector<int>{3, 4, 5}));
    // Each clip had its full time on the output before the next one began.
    EXPECT_GE(started.clock.elapsed(), (3 + 4 + 5) * 20 - 5);
    EXPECT_EQ(player->QueuedCount(), 0);
}

TEST(SoundPlayerTest, QueuedClipIsACopyOfTheAttachment)
{
    auto player = SilentPlayer();
    StartedClips started(*player);
    FilePtr first = Entry(atSound, ToneClip(2));
    FilePtr second = Entry(atSound, ToneClip(6));
    player->Play(*first);
    player->Play(*second);
    // Cuts the waiting clip's source to one frame; the 6 expected below shows that the queue has
    // its own data.
    second->AttachData.truncate(GsmFrameBytes); // the record changes while its clip waits
    second.reset();
    // Both conditions are needed: the count alone would hold while the second clip is still
    // playing.
    ASSERT_TRUE(WaitUntil([&] { return started.counts.size() == 2 && !player->IsPlaying(); }));
    EXPECT_EQ(started.counts, (std::vector<int>{2, 6}));
}

TEST(SoundPlayerTest, PlayWhilePlayingRestartsFromTheNewSelection)
{
    auto player = SilentPlayer();
    StartedClips started(*player);
    // 100 frames last two seconds, long enough to be interrupted; the 9-frame clip is still
    // waiting then and must not start at all.
    const FilePtr old[] = {Entry(atSound, ToneClip(100)), Entry(atSound, ToneClip(9))};
    for (const FilePtr &entry : old)
        player->Play(*entry);
    ASSERT_TRUE(WaitUntil([&] { return !started.counts.empty(); }));

    // The Play command: stop everything, then queue the new selection.
    player->StopAll();
    EXPECT_EQ(player->QueuedCount(), 0);
    const FilePtr fresh[] = {Entry(atSound, ToneClip(2)), Entry(atSound, ToneClip(3))};
    for (const FilePtr &entry : fresh)
        player->Play(*entry);
    ASSERT_TRUE(WaitUntil([&] { return !player->IsPlaying(); }));
    // The 9 is missing because StopAll emptied the queue, and the new clips follow in their own
    // order.
    EXPECT_EQ(started.counts, (std::vector<int>{100, 2, 3}));
    // The two-second clip was cut short.
    EXPECT_LT(started.clock.elapsed(), 1000);
}

TEST(SoundPlayerTest, PlaysWholeFramesUpToTwentySeconds)
{
    struct Case {
        QByteArray clip;
        int frames;
    };
    // A clip shorter than one frame still counts as started, with 0 frames, unlike an entry with
    // no data, which is skipped.
    const Case cases[] = {
        {ToneClip(1200), 1000},    // only the first 20 s
        {ToneClip(3, 1), 3},       // 100 bytes: the last byte is no frame
        {ToneClip(1000), 1000},
        {QByteArray(32, '\xD0'), 0}, // less than a frame: an empty buffer, the queue moves on
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clip.size());
        auto player = SilentPlayer();
        StartedClips started(*player);
        const FilePtr entry = Entry(atSound, c.clip);
        player->Play(*entry);
        // Checked without turning the event loop: on an idle player the clip starts inside Play.
        ASSERT_EQ(started.counts, std::vector<int>{c.frames});
        // Stops at once, as the long clips would otherwise play for 20 s.
        player->StopAll();
        ASSERT_TRUE(WaitUntil([&] { return !player->IsPlaying(); }));
    }
}

TEST(SoundPlayerTest, OutputThatCannotOpenDropsTheQueue)
{
    // A default-made QAudioDevice is null and stands for no device, so the output cannot be
    // opened.
    TSoundPlayer player(std::make_unique<AudioSinkOutput>(QAudioDevice()));
    StartedClips started(player);
    const FilePtr entries[] = {Entry(atSound, ToneClip(2)), Entry(atSound, ToneClip(3))};
    for (const FilePtr &entry : entries)
        player.Play(*entry);
    EXPECT_TRUE(started.counts.empty());
    EXPECT_FALSE(player.IsPlaying());
    // A failed start must not leave clips waiting, or the player would hold a queue that nothing
    // moves on.
    EXPECT_EQ(player.QueuedCount(), 0);
}

TEST(SoundPlayerTest, VolumeStepsStayInRangeAndAreKept)
{
    struct Case {
        int from;
        int delta;
        int expected;
    };
    // A step is 8192, as 30000 + 8192 = 38192 shows. 60000 + 8192 = 68192 is cut to 65535, and
    // 5000 - 8192 = -3192 is raised to 0.
    const Case cases[] = {
        {60000, TSoundPlayer::VolumeStep, 65535},
        {5000, -TSoundPlayer::VolumeStep, 0},
        {30000, TSoundPlayer::VolumeStep, 38192},
        {30000, -TSoundPlayer::VolumeStep, 21808},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from + c.delta);
        auto player = SilentPlayer();
        // Sets the start level explicitly, because the player came up with the level the previous
        // case stored.
        player->SetVolume(c.from);
        player->StepVolume(c.delta);
        // The first player is still alive during the checks that follow, so the level must be
        // stored when it changes and not in the destructor.
        EXPECT_EQ(player->GetVolume(), c.expected);
        // A new player (the next run) starts at the stored level.
        EXPECT_EQ(SilentPlayer()->GetVolume(), c.expected);
        EXPECT_EQ(SettingsStore(QStringLiteral("Settings")).ReadInteger(QStringLiteral("SoundVolume")), c.expected);
    }
}
