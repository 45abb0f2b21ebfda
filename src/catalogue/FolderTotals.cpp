#include "catalogue/FolderTotals.h"

#include "catalogue/EngineStatement.h"
#include "catalogue/QORBContext.h"

#include <vector>

namespace quorbis {

namespace {

const char kTagFoldersPrepare[] = "{4B7E2A91-0C3D-4F86-A5E1-92D7B06C3F48}";
const char kTagFoldersExecute[] = "{E03A6C58-71F2-4D9B-8A46-5C1F0B9E27D3}";
const char kTagFoldersFetch[] = "{9D51F7B2-3E84-4A0C-B6D9-27A8C5E1F064}";
const char kTagFilesPrepare[] = "{62C9A0E4-B15D-4E73-9F28-0A4D7C3B51E6}";
const char kTagFilesExecute[] = "{A8F36D17-4C90-4B25-83E1-D6075B9A2C4F}";
const char kTagFilesFetch[] = "{1E74B9C0-5A2F-4D68-B0C3-8F9E16D4A725}";

// Deeper than any real tree; a longer chain is a loop in damaged data.
constexpr int kMaxDepth = 4096;

struct FileGroup {
    std::int32_t parent;
    std::int64_t files;
    std::int64_t bytes;
};

} // namespace

FolderTotalMap ReadFolderTotals(TQORBContext &context)
{
    std::unordered_map<std::int32_t, std::int32_t> parentOf; // folder -> its parent
    EngineStatement folders;
    if (!folders.Prepare(context.Database(), context.Transaction(),
                         "SELECT ID, ParentID FROM TBL_ENTRIES WHERE ID <> 0 AND BIN_AND(Attributes, 16) <> 0",
                         kTagFoldersPrepare)
        || !folders.Execute(context.Transaction(), kTagFoldersExecute))
        return {};
    while (folders.Fetch(kTagFoldersFetch))
        parentOf[folders.Long(0)] = folders.Long(1);

    // The files of each parent in one row; a size not yet known (-1) counts as 0.
    EngineStatement files;
    if (!files.Prepare(context.Database(), context.Transaction(),
                       "SELECT ParentID, COUNT(*), SUM(CASE WHEN FileSize > 0 THEN FileSize ELSE 0 END) "
                       "FROM TBL_ENTRIES WHERE ID <> 0 AND BIN_AND(Attributes, 16) = 0 GROUP BY ParentID",
                       kTagFilesPrepare)
        || !files.Execute(context.Transaction(), kTagFilesExecute))
        return {};
    std::vector<FileGroup> groups;
    while (files.Fetch(kTagFilesFetch))
        groups.push_back({files.Long(0), files.Int64(1), files.IsNull(2) ? 0 : files.Int64(2)});

    FolderTotalMap totals;
    totals.reserve(parentOf.size() + 1);
    totals[0] = {};
    for (const auto &[folder, parent] : parentOf)
        totals[folder] = {};
    for (const FileGroup &group : groups) {
        // Members of an archive have a file for their parent: inside its size already.
        if (group.parent != 0 && !parentOf.contains(group.parent))
            continue;
        std::int32_t folder = group.parent;
        for (int depth = 0; depth < kMaxDepth; ++depth) {
            FolderTotal &total = totals[folder];
            total.bytes += group.bytes;
            total.files += group.files;
            if (folder == 0)
                break;
            const std::int32_t parent = parentOf.at(folder);
            // A folder member of an archive: the archive's size holds it already.
            if (parent != 0 && !parentOf.contains(parent))
                break;
            folder = parent;
        }
    }
    return totals;
}

} // namespace quorbis
