#pragma once
// How a qrb command opens its catalogue: the password comes from --password,
// QRB_PASSWORD, or a prompt without echo when stdin is a terminal; every refusal
// becomes one clear line (a QrbError, exit 1). A catalogue on a server
// ("host[/port]:path") is attached as the user of --user or QRB_USER with the same
// password (SetCliServerLogin); the local checks (in use, read-only, damage) are
// left to the server.

#include "catalogue/QORBDatabase.h"
#include "cli/CliCommand.h"
#include "shell/ErrorReport.h"

#include <memory>

namespace quorbis {

// What a command does with its catalogue. Read opens it read-only (the engine
// refuses any change), a file that cannot be written through a private copy. Write refuses a catalogue in which the engine reported a
// failure while it was being opened: it may be damaged, and nothing is written
// to it before `repair` has mended it.
enum class CliAccess { Read, Write };

// The open catalogue; throws QrbError when it is missing, in use, not a catalogue,
// damaged (Write), or protected and no right password is at hand; CliCancelled
// when Ctrl+C ends the password prompt.
std::unique_ptr<TQORBDatabase> OpenCatalogue(const CliContext &context, const QString &fileName,
                                             CliAccess access);

// What happened to a password request while a catalogue was being opened.
struct CliPasswordState {
    bool asked = false;
    bool missing = false; // asked, but no password could be had
};

// The password request of a command: --password or QRB_PASSWORD, else a prompt
// without echo when stdin is a terminal (CliCancelled on Ctrl+C there); state
// records what happened, for ThrowOpenRefused.
PasswordRequest CliPasswordRequest(const CliContext &context, CliPasswordState &state);

// Throws the QrbError for a catalogue that was free but did not open: no password at
// hand, a wrong one, not a catalogue, or what its server's result tells.
[[noreturn]] void ThrowOpenRefused(const CliPasswordState &state, const QString &fileName,
                                   TQORBDatabase::OpenResult result);

// Keeps the command's user and password as the login for every server.
void SetCliServerLogin(const CliContext &context);
// Before a catalogue on a server is opened: asks for the login's password without
// echo when none was given and stdin is a terminal (CliCancelled on Ctrl+C).
void PrepareServerLogin(const CliContext &context, const QString &fileName);
// Shows prompt on stderr and reads one line without echo (CliCancelled on Ctrl+C).
QString PromptLine(const QString &prompt);

// Throws QrbError when the file is missing or attached right now by anyone, and
// for Write when it cannot be written (Read takes it through a private copy).
void CheckCatalogueFree(const QString &fileName, CliAccess access);

// Throws QrbError with the first failure's message when the engine reported one (a
// write it refused on a full disk). The catalogue is then let go without being closed:
// the engine crashes when it commits or ends a transaction after a refused write, and
// the program ends right after the message anyway. What was committed before stays;
// the refused change is never committed.
void ThrowIfWriteFailed(std::unique_ptr<TQORBDatabase> &db);

// Reads the entry with its notes and attachment; throws QrbError when it does not
// exist (ID 0, the root, is no entry).
FilePtr ReadWholeEntry(TQORBDatabase &db, std::int32_t id);

// "CATALOGUE [ID]" of ls and tree: the catalogue open for reading and the folder (0
// when no ID is given; any other ID must exist).
std::unique_ptr<TQORBDatabase> OpenBranch(const CliContext &context, const CliArgs &args, std::int32_t &id);

// The children of parentId, folders first then by name; with their notes and
// attachments when whole is true (for JSON output).
void ReadSortedChildren(TQORBDatabase &db, std::int32_t parentId, bool whole, TQORBFileList &list);

// One text line of an entry: ID, "D" for a folder or "-", size, modified, name
// (TextName), separated by tabs.
QString EntryLine(const TQORBFile &file);

// A caption as given to mkdir, edit --name or scan --caption; throws QrbError for a
// blank one, and for one longer than the catalogue keeps (260 bytes of UTF-8), which
// would otherwise be cut without a word.
QString CheckedCaption(const QString &caption);

// True when candidate is id itself or lies below it.
bool IsInBranch(TQORBDatabase &db, std::int32_t candidate, std::int32_t id);

} // namespace quorbis
