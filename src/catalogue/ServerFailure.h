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

// How many failed engine calls in this process have been lost connections so far.
// The owner of a catalogue compares it before and after a step: a change means the
// step met one (here or on a worker it lent the catalogue to) and the server is asked
// once whether it is still there.
unsigned ConnectionLossesSeen();
// Counts one (CheckStatus, for a failed call classified ConnectionLost).
void NoteConnectionLoss();
// The calling thread tells its user of a lost connection itself (the window's
// catalogue thread): there a failed call that lost it is logged and counted, not
// asked about with the fatal question, which would come once per failing call.
void TellConnectionLossesHere();
bool ConnectionLossesToldHere();

// One sentence for the user.
QString ServerFailureText(ServerFailure failure);
// The language file's key of the same message (its one argument: the catalogue's
// address). The tools' refusal of a server catalogue is msgErrServerTool.
QString ServerFailureKey(ServerFailure failure);

} // namespace quorbis
