/*
 * Measures how long MakeAudioPreview takes on one generated MP3. The input is made by running sox
 * and then lame as child processes, once per run of the program, and a tool that fails turns into
 * a skipped benchmark with a message. Each timed pass also checks the size of the attachment it
 * produced.
 */
#include "scanning/attach/MakeAudioPreview.h"

#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace quorbis;

namespace {

bool RunTool(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    // False when the tool cannot start, exits with a non-zero code, crashes or runs past 300 000
    // ms (5 minutes).
    return process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A 3-minute stereo 44.1 kHz MP3 of a rising tone, written by lame.
QString MakeMp3(const QTemporaryDir &folder)
{
    const QString wav = folder.filePath(QStringLiteral("sweep.wav"));
    const QString mp3 = folder.filePath(QStringLiteral("sweep.mp3"));
    const bool made = RunTool(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                                         QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                                                         QStringLiteral("16"), wav, QStringLiteral("synth"), QStringLiteral("180"),
                                                         QStringLiteral("sine"), QStringLiteral("200:2000"), QStringLiteral("vol"),
                                                         QStringLiteral("0.25")})
        && RunTool(QStringLiteral("lame"), {QStringLiteral("--quiet"), wav, mp3});
    return made ? mp3 : QString();
}

void BM_AudioPreviewOfThreeMinuteMp3(benchmark::State &state)
{
    // Static because the library may call this function several times while it settles the
    // iteration count; the folder must be constructed before the MP3 written into it.
    static const QTemporaryDir folder;
    static const QString mp3 = MakeMp3(folder);
    if (mp3.isEmpty()) {
        state.SkipWithError("sox and lame are needed to make the input");
        return;
    }
    for (auto _ : state) {
        TScanningParams params;
        FilePtr entry = TQORBFile::Acquire(1);
        MakeAudioPreview(mp3, *entry, params);
        // 500 frames of 33 bytes make 16 500 bytes.
        if (entry->AttachSize() != 500 * 33)
            state.SkipWithError("the preview is not 500 frames");
        benchmark::DoNotOptimize(entry->AttachData.constData());
    }
}

} // namespace

BENCHMARK(BM_AudioPreviewOfThreeMinuteMp3)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
