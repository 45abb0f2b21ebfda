#pragma once
// The engine's validation of a catalogue file that is attached nowhere, through
// its services manager: a check that changes nothing and the repair that mends
// what the engine can. A file whose fixed pages are damaged (FileStructureDamage)
// is never handed to the engine: its validation walks such a file without end.
//
// The engine validates on a thread of its own in this process and cannot be
// stopped there; the wait for its verdict can. Once a wait was given up, the
// engine's work goes on until the process ends (EngineWorkLeftRunning), and the
// process must then end without the engine's exit handlers, which would wait for it.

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
        Refused, // the engine refused the request (not a catalogue, in use): sqlCode
        Stopped, // stop() asked to give up the wait
    };
    Outcome outcome = Outcome::Refused;
    int sqlCode = 0;
    // What was found, one finding a line: the engine's summary ("Number of record
    // level errors: 3"), or the structural check's sentence.
    QStringList report;
};

// Asked about once a second while the engine works; true gives up the wait.
using ValidationStop = std::function<bool()>;

ValidationResult ValidateCatalogue(const QString &fileName, ValidationMode mode, const ValidationStop &stop = {});

// True once a wait for the engine was given up while its validation still ran.
bool EngineWorkLeftRunning();

} // namespace quorbis
