#pragma once
// The "Root directory" listing a CD box cover may print: one line per entry directly
// inside a folder, with the entry's size, a folder's being the total of everything
// below it.

#include "catalogue/QORBDatabase.h"
#include "tools/CatalogueTools.h"
#include "shell/RunControl.h"

#include <QString>
#include <vector>

namespace quorbis {

// One line: a folder's name in upper case or a file's in lower case, and FormatKB of
// its size; each text is followed by one blank, as the cover's readers expect and trim.
struct RootListingLine {
    QString name;
    QString size;
    bool operator==(const RootListingLine &) const = default;
};
using RootListing = std::vector<RootListingLine>;

// Composes the listing of folderId's children, folders first, then by name. The
// entries below the top-level folders advance progress (path from "\" below the
// top-level folder, counter); Cancelled leaves listing empty.
JobResult ComposeRootListing(TQORBDatabase &catalogue, std::int32_t folderId, RunControl &progress,
                             RootListing &listing);

} // namespace quorbis
