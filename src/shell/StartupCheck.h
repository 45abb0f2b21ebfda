#pragma once
// The start-up proof that the program's writable folder can be written.

#include <QString>

namespace quorbis {

// Creates "asdb.dat" in folder when missing (the step an installer did on Windows,
// so that a fresh account starts without a manual step).
void PrepareProgramFolder(const QString &folder);

// Opens "asdb.dat" for reading and writing as an existing file, then replaces
// "asdb.chk" by an empty file. False when either step fails.
bool CheckProgramFolder(const QString &folder);

} // namespace quorbis
