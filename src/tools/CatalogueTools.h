#pragma once
// The maintenance tools of a catalogue: the subtree copy they share, Compress and
// Repair of a whole catalogue file that is not open anywhere, and Export, Import and
// Total size of a folder of an open catalogue. Each runs on the calling thread (a
// worker of the window, or qrb's main thread) and stops between entries when its
// progress is cancelled.

#include "catalogue/CatalogueValidation.h"
#include "catalogue/JobResult.h"
#include "catalogue/QORBDatabase.h"
#include "shell/RunControl.h"

#include <QString>
#include <cstdint>
#include <map>

namespace quorbis {

// Entries below parentId, the parent itself not counted.
std::int64_t CountBranch(TQORBDatabase &catalogue, std::int32_t parentId);

// Copies the children of sourceParent in source, each with everything below it,
// under targetParent in target: depth-first, an entry before its children, with its
// columns, comment, properties and attachment. Every entry advances progress once,
// with displayPath + "\" + its name. idMap, when given, receives old ID -> new ID.
// False when the target refused a new entry (the copy stops there); a cancel
// returns true.
bool CopyChildren(TQORBDatabase &target, std::int32_t targetParent, TQORBDatabase &source,
                  std::int32_t sourceParent, const QString &displayPath, RunControl &progress,
                  std::map<std::int32_t, std::int32_t> *idMap = nullptr);

// Rebuilds fileName into fileName + ".packed" (IDs renumbered from 1 in copy order,
// the password hash kept, bookmarks kept with their folder IDs renumbered, those of
// folders that are gone dropped), then puts the copy in the catalogue's place with
// one atomic rename after syncing it to disk: at every moment either the old file or
// the new one is whole. A cancelled or failed run leaves the catalogue untouched and
// no ".packed". password asks for the source's password (empty: the default request).
// A catalogue on a server is refused (LocalOnly).
JobResult CompressCatalogue(const QString &fileName, RunControl &progress,
                            const PasswordRequest &password = {});

// Validates fileName with the engine (see ValidateCatalogue); a sound file is left
// alone (Sound, empty report). A damaged one is first copied aside as "NAME.damaged"
// (or "NAME.damaged-N"), then mended in place by the engine; when damage is left (or
// the fixed pages are damaged) it is rebuilt through the engine's backup and restore
// beside it, the new file validated and put in the catalogue's place. Sound when
// nothing is left wrong, the report then telling what was found and what was done;
// Damaged when the data cannot be read back. A run that fails or is stopped puts the
// file as it was back in place. InUse is checked by the caller. A catalogue on a
// server is validated there while its clients stay attached (ValidateOnServer) and
// never changed: Damaged then says to repair it on the server's machine.
ValidationResult RepairCatalogue(const QString &fileName, const ValidationStop &stop = {});

// Writes the contents of folderId (0: the whole catalogue) into a new catalogue
// newFile (an existing file is replaced), at its top level. On a server newFile is
// made in place and one that exists there is refused.
JobResult ExportFolder(TQORBDatabase &catalogue, std::int32_t folderId, const QString &newFile,
                       RunControl &progress);

// Adds under folderId a new folder named after sourceFile's file name, dated now, and
// copies sourceFile's whole contents into it. *newFolderId gets its ID (0 when
// nothing was added: the source could not be opened, InUse, Failed).
JobResult ImportCatalogue(TQORBDatabase &catalogue, std::int32_t folderId, const QString &sourceFile,
                          RunControl &progress, std::int32_t *newFolderId = nullptr,
                          const PasswordRequest &password = {});

// Counts every entry below folderId and adds up their sizes (folders included) in
// progress's counter and total.
JobResult TotalSize(TQORBDatabase &catalogue, std::int32_t folderId, RunControl &progress);

} // namespace quorbis
