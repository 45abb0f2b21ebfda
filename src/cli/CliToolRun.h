#pragma once
// What a terminal shows of a long job (a tool, a scan, a rescan, a search) that runs
// on qrb's main thread: a thread of its own passes Ctrl+C on to the job's control
// and, when stderr is a terminal, rewrites one progress line (entries handled,
// elapsed, the current path). A failure the engine reports while the job runs stops
// it at once, so that a compress never puts a copy with a hole in the catalogue's
// place and a scan ends between entries; the command then ends with that failure.

#include "cli/CliCatalogue.h"
#include "shell/ErrorReport.h"
#include "tools/CatalogueTools.h"

#include <QString>
#include <chrono>
#include <thread>

namespace quorbis {

class CliToolWatch {
public:
    // unit names the counter on the line ("done", "scanned").
    explicit CliToolWatch(RunControl &progress, QString unit = QStringLiteral("done"));
    // Stops the thread, clears the progress line, puts the failure handler back.
    ~CliToolWatch();
    CliToolWatch(const CliToolWatch &) = delete;
    CliToolWatch &operator=(const CliToolWatch &) = delete;

private:
    void Watch(const std::stop_token &stop);
    void ShowLine();

    RunControl &m_progress;
    FatalQuestionHandler m_previousHandler;
    const QString m_unit;
    const bool m_showProgress;
    bool m_lineShown = false; // the thread's own until it is joined
    const std::chrono::steady_clock::time_point m_start;
    std::jthread m_thread;
};

struct CliContext;

// Opens a catalogue that a tool is to read once, as any command would (a missing,
// busy, protected or foreign file throws the command's usual QrbError), and returns
// a password request that answers with the password that opened it, so that the
// tool's own open asks nobody again.
// access: Read for a catalogue the tool only reads (the source of an import).
PasswordRequest CheckedSourcePassword(const CliContext &context, const QString &fileName, CliAccess access);

// A tool's result as qrb's exit: 0 for Ok, 130 for Cancelled; InUse and Failed throw
// QrbError (failedText for Failed).
int ToolExit(JobResult result, const QString &fileName, const QString &failedText);

} // namespace quorbis
