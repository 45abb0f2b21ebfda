#pragma once
// How a qrb command opens its catalogue: the password comes from --password,
// QRB_PASSWORD, or a prompt without echo when stdin is a terminal; every refusal
// becomes one clear line (a QrbError, exit 1).

#include "catalogue/QORBDatabase.h"
#include "cli/CliCommand.h"
#include "shell/ErrorReport.h"

#include <memory>

// The open catalogue; throws QrbError when it is missing, in use, not a catalogue,
// or protected and no right password is at hand.
std::unique_ptr<TQORBDatabase> OpenCatalogue(const CliContext &context, const QString &fileName);

// Reads the entry with its notes and attachment; throws QrbError when it does not
// exist (ID 0, the root, is no entry).
TQORBFilePtr ReadWholeEntry(TQORBDatabase &db, std::int32_t id);

// "CATALOGUE [ID]" of ls and tree: the open catalogue and the folder (0 when no ID
// is given; any other ID must exist).
std::unique_ptr<TQORBDatabase> OpenBranch(const CliContext &context, const CliArgs &args, std::int32_t &id);

// The children of parentId, folders first then by name; with their notes and
// attachments when whole is true (for JSON output).
void ReadSortedChildren(TQORBDatabase &db, std::int32_t parentId, bool whole, TQORBFileList &list);

// One text line of an entry: ID, "D" for a folder or "-", size, modified, name,
// separated by tabs.
QString EntryLine(const TQORBFile &file);

// True when candidate is id itself or lies below it.
bool IsInBranch(TQORBDatabase &db, std::int32_t candidate, std::int32_t id);
