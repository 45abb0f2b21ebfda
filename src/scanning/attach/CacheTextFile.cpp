/*
 * Copies the start of a file into the entry's attachment; the buffer is sized first and emptied
 * again if the read falls short.
 */
#include "scanning/attach/CacheTextFile.h"

#include "scanning/SourceFile.h"
#include "shell/ErrorReport.h"

#include <algorithm>

namespace quorbis {

namespace {

constexpr char kCacheTextFileTag[] = "{D9EE290E-3B19-47FA-9261-6E07F2DC4449}";

} // namespace

void CacheTextFile(const QString &fileName, TQORBFile &file, TScanningParams &params)
{
    Guarded(kCacheTextFileTag, [&] {
        SourceFile source(fileName);
        if (!source.IsOpen())
            return;
        // The minimum is taken in 64 bits before narrowing, so a huge file cannot overflow; a
        // negative CacheLimit counts as 0.
        const auto size = static_cast<std::int32_t>(std::min<qint64>(source.Size(), std::max(params.CacheLimit, 0)));
        file.SetAttachSize(size);
        file.AttachType = atText;
        if (size > 0 && !source.ReadExact(file.AttachData.data(), size)) {
            file.AttachType = atNone;
            file.SetAttachSize(0);
        }
    });
}

} // namespace quorbis
