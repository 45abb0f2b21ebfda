#pragma once
// The embedded engine keeps its lock files in one folder, by default a fixed
// folder in /tmp shared by every user: once another user (or root) has made it,
// nobody else can attach a catalogue. Each program points the engine at a folder
// of the user's own before its first engine call, and at a root folder of the
// user's own for its log.

#include <QString>
#include <QtGlobal>

namespace quorbis {

// Sets FIREBIRD_LOCK to a per-user folder (the runtime folder, else the cache
// folder; created with mode 0700) unless it is set already. Returns the folder,
// "" when none could be made (the engine's default then stays).
QString PrepareEngineLockFolder();

// The engine writes its log into its root folder, by default the system's
// (/var/log/firebird), where a runaway engine once grew it to a gigabyte. Points
// the engine (FIREBIRD, FIREBIRD_BOOT_BUILD) at a root of the user's own in the
// cache folder ("quorbis-engine", mode 0700): the system's configuration,
// messages and character sets linked, its plugins named by their absolute paths,
// and the log of earlier runs moved to "<log>.old" once it is over 10 MB. Not when
// FIREBIRD is set already, nor when the system's engine folder cannot be found.
// Returns the root, "" when the engine's default stays.
QString PrepareEngineRoot();

// Both of the above, before the program's first engine call.
void PrepareEngineEnvironment();

// The size over which the engine's log is moved aside at the start.
constexpr qint64 kEngineLogCap = 10 * 1024 * 1024;

} // namespace quorbis
