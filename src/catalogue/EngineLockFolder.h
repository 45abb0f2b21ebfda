#pragma once
// The embedded engine keeps its lock files in one folder, by default a fixed
// folder in /tmp shared by every user: once another user (or root) has made it,
// nobody else can attach a catalogue. Each program points the engine at a folder
// of the user's own before its first engine call.

#include <QString>

namespace quorbis {

// Sets FIREBIRD_LOCK to a per-user folder (the runtime folder, else the cache
// folder; created with mode 0700) unless it is set already. Returns the folder,
// "" when none could be made (the engine's default then stays).
QString PrepareEngineLockFolder();

} // namespace quorbis
