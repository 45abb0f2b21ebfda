#pragma once
// Ctrl+C and the embedded engine: once loaded, the engine takes SIGINT itself and
// shuts down, which would end a scan in the middle of a write. A program that wants
// to stop its own work instead installs a handler here: the engine asks it before
// shutting down on a signal, and stays up when the handler says so.

namespace quorbis {

// handler: called on SIGINT; returns true to keep the engine (and the program)
// running. Call once, before the first catalogue is opened.
void SetEngineInterruptHandler(bool (*handler)());

} // namespace quorbis
