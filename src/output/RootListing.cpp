#include "output/RootListing.h"

#include "shell/ShrUtils.h"

namespace quorbis {

ToolResult ComposeRootListing(TQORBDatabase &catalogue, std::int32_t folderId, RunControl &progress,
                              RootListing &listing)
{
    listing.clear();
    if (!catalogue.IsOpen())
        return ToolResult::Failed;
    TQORBFileList children;
    catalogue.ReadChildren(folderId, children);
    children.Sort();
    RootListing composed;
    for (const FilePtr &child : children) {
        if (progress.StopRequested())
            return ToolResult::Cancelled;
        std::int64_t size = child->FileSize;
        if (child->IsFolder()) {
            // The progress total runs over the whole listing; this folder's share is its growth.
            const std::int64_t before = progress.Read().Total;
            if (TotalSize(catalogue, child->ID, progress) != ToolResult::Ok)
                return progress.StopRequested() ? ToolResult::Cancelled : ToolResult::Failed;
            size = progress.Read().Total - before;
        }
        const QString name = child->IsFolder() ? child->Name.toUpper() : child->Name.toLower();
        composed.push_back({name + QLatin1Char(' '), FormatKB(size) + QLatin1Char(' ')});
    }
    if (progress.StopRequested())
        return ToolResult::Cancelled;
    listing = std::move(composed);
    return ToolResult::Ok;
}

} // namespace quorbis
