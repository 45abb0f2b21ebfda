#pragma once
// What went wrong between this program and a catalogue's server, read from the
// engine's status of a failed call, and how it is told to the user.

#include <QString>

namespace quorbis {

class EngineStatus;

enum class ServerFailure {
    None,             // not a failure of the connection (or no failure)
    LoginRefused,     // the server does not know the user, or the password is wrong
    UnknownHost,      // the host name cannot be resolved
    NotListening,     // nothing answers at the host and port
    CatalogueMissing, // the server has no such file or alias
    ConnectionLost,   // the server went away while attached
};

ServerFailure ClassifyServerFailure(const EngineStatus &status);

// One sentence for the user.
QString ServerFailureText(ServerFailure failure);
// The language file's key of the same message (its one argument: the catalogue's
// address). The tools' refusal of a server catalogue is msgErrServerTool.
QString ServerFailureKey(ServerFailure failure);

} // namespace quorbis
