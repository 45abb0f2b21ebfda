#pragma once
// The engine's validation of a catalogue file that is attached nowhere: a check
// that changes nothing, and the repair that mends what the engine can.
//
// A file whose fixed pages are damaged (FileStructureDamage) is never handed to
// the engine, whose validation walks such a file without end. Any other file is
// validated by the engine in a child process (this same program, started with the
// arguments RunEngineChildIfAsked takes), which can be killed when the caller stops
// waiting: the engine cannot be interrupted while it validates, and a thread of
// ours left in it would keep the program from ending cleanly.

#include <QString>
#include <QStringList>
#include <functional>

namespace quorbis {

enum class ValidationMode {
    Check, // validate, change nothing
    Mend,  // validate and mend what the engine can
};

struct ValidationResult {
    enum class Outcome {
        Sound,   // the engine found no error
        Damaged, // errors found (and, when mending, left): report tells which
        Refused, // the engine refused the file (not a catalogue, in use): report tells why
        Stopped, // stop() asked to give up; the engine's work was ended
    };
    Outcome outcome = Outcome::Refused;
    // One finding a line: the engine's counts ("page errors: 1"), the structural
    // check's sentence, or why the engine refused the file.
    QStringList report;
};

// Asked every tenth of a second while the engine works; true ends its work.
using ValidationStop = std::function<bool()>;

ValidationResult ValidateCatalogue(const QString &fileName, ValidationMode mode, const ValidationStop &stop = {});

// Rebuilds fileName through the engine's backup (into backupFile) and restore (into
// target, which must not exist), in a child process as ValidateCatalogue runs: Sound
// when target was made, Refused (report tells why) when the engine could not read or
// write the data, Stopped when stop() ended it. The caller removes backupFile, and
// target unless it is wanted.
ValidationResult RebuildCatalogue(const QString &fileName, const QString &backupFile, const QString &target,
                                  const ValidationStop &stop = {});

// The child's part. Every program that validates calls it first thing in main:
// when argv asks for a validation it runs it, writes the verdict to stdout and
// returns the exit code; otherwise it returns -1 and the program goes on.
int RunEngineChildIfAsked(int argc, char **argv);

} // namespace quorbis
