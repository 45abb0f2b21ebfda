/*
 * Walks a folder's direct children in sorted order and pairs each name with its size, running
 * TotalSize for the folders. The lines gather in a local list that is handed over only at the end,
 * so a stop or a failure leaves the caller's listing empty.
 */
#include "output/RootListing.h"

#include "shell/ShrUtils.h"

namespace quorbis {

JobResult ComposeRootListing(TQORBDatabase &catalogue, std::int32_t folderId, RunControl &progress,
                             RootListing &listing)
{
    listing.clear();
    if (!catalogue.IsOpen())
        return JobResult::Failed;
    TQORBFileList children;
    catalogue.ReadChildren(folderId, children);
    children.Sort();
    RootListing composed;
    for (const FilePtr &child : children) {
        if (progress.StopRequested())
            return JobResult::Cancelled;
        std::int64_t size = child->FileSize;
        if (child->IsFolder()) {
            // The progress total runs over the whole listing; this folder's share is its growth.
            const std::int64_t before = progress.Read().Total;
            if (TotalSize(catalogue, child->ID, progress) != JobResult::Ok)
                return progress.StopRequested() ? JobResult::Cancelled : JobResult::Failed;
            // If the total stood at 500 before this folder and at 800 after it, the folder's size
            // is 300.
            size = progress.Read().Total - before;
        }
        const QString name = child->IsFolder() ? child->Name.toUpper() : child->Name.toLower();
        composed.push_back({name + QLatin1Char(' '), FormatKB(size) + QLatin1Char(' ')});
    }
    // Catches a stop requested during the last child, which the check at the loop's head no longer
    // sees.
    if (progress.StopRequested())
        return JobResult::Cancelled;
    listing = std::move(composed);
    return JobResult::Ok;
}

} // namespace quorbis
