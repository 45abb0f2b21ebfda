/*
 * Puts one entry through the read check, the checksum and the extractors, which all work on the
 * same file and params. The faUnreadable bit is how the check tells the chain to end before an
 * extractor opens the file. The check and the checksum take their stop flag from params.Control,
 * so it must be set for them. Archive members go to a store of their own.
 */
#include "scanning/chain/FileInfoChain.h"

#include "scanning/chain/CatalogueEntryStore.h"
#include "scanning/chain/FileChecksum.h"
#include "scanning/chain/ReadThrough.h"
#include "scanning/archives/ArchiveInfo.h"
#include "scanning/attach/CacheTextFile.h"
#include "scanning/attach/MakeAudioPreview.h"
#include "scanning/images/ImageInfo.h"
#include "scanning/images/ImagePreview.h"
#include "scanning/info/FileInfoReaders.h"
#include "shell/ErrorReport.h"

#include <QFileInfo>

namespace quorbis {

namespace {

constexpr const char *kChainTag = "{A70AF284-7528-483F-856D-A6200FC73377}";
constexpr const char *kCheckTag = "{455B963D-8F10-4ACC-8D60-CE3C8A4AC201}";
// Limits the open or one read, not the whole file, as ReadThrough restarts its clock at each
// block: 1280 blocks of 100 ms each pass, though they take 128 seconds.
constexpr int kSlowReadMs = 5000;

// Members go to the store the caller gave, else to the open catalogue.
void ListArchiveMembers(const QString &fileName, TQORBFile &file, TScanningParams &params)
{
    // The caller's store wins when both are set; with neither, the archive is not read at all.
    if (params.ArchiveStore) {
        ReadArchiveInfo(fileName, file, *params.ArchiveStore, params);
    } else if (params.Database) {
        CatalogueEntryStore catalogue(*params.Database);
        ReadArchiveInfo(fileName, file, catalogue, params);
    }
}

} // namespace

void CheckFileReadable(const QString &fileName, TQORBFile &file, TScanningParams &params)
{
    Guarded(kCheckTag, [&] {
        // The check reads every byte anyway: the checksum comes from that one read.
        QByteArray sha256;
        // A checksum is added only after Complete, so a partial read never leaves one behind.
        if (ReadThrough(fileName, params.Control->StopFlag(), params.Control->AbandonFlag(), kSlowReadMs,
                        params.ComputeChecksums ? &sha256 : nullptr)
            != ReadThroughResult::Complete)
            file.Attributes |= faUnreadable;
        else if (!sha256.isEmpty())
            file.AddProperty(kChecksumProperty, QString::fromLatin1(sha256));
    });
}

bool WantsTextCache(const QString &fileName, const TQORBFile &file, const TScanningParams &params)
{
    // The limit itself is already too large: with CacheLimit 1000 a file of 999 bytes is taken and
    // one of 1000 is not, unless CacheLimitCut is on.
    return !params.CacheMasks.isEmpty() && MatchesMasks(QFileInfo(fileName).fileName(), params.CacheMasks) &&
           (params.CacheLimitCut || file.FileSize < params.CacheLimit);
}

void RunFileInfoChain(const QString &fileName, TQORBFile &file, TScanningParams &params)
{
    Guarded(kChainTag, [&] {
        if (params.Removable)
            CheckFileReadable(fileName, file, params);
        // Tested outside the Removable branch, so an entry that arrives with the bit set is
        // skipped too.
        if (file.Attributes & faUnreadable)
            return;
        // On removable drives the check has hashed the file already; without the second condition
        // it would be read through twice.
        if (params.ComputeChecksums && !params.Removable)
            file.AddProperty(kChecksumProperty, QString::fromLatin1(FileChecksum(fileName, params.Control->StopFlag())));
        if (params.ScanArchives)
            ListArchiveMembers(fileName, file, params);
        if (params.ScanExecutives)
            ReadEXEInfo(fileName, file, params);
        if (params.ScanHypertext)
            ReadHTMInfo(fileName, file, params);
        if (params.ScanAudio) {
            ReadMP3Info(fileName, file, params);
            ReadOGGInfo(fileName, file, params);
        }
        if (params.ScanImages) {
            ReadJPGInfo(fileName, file, params);
            ReadTIFInfo(fileName, file, params);
            ReadPSDInfo(fileName, file, params);
            ReadPNGInfo(fileName, file, params);
        }
        if (params.ScanAdobePDF)
            ReadPDFInfo(fileName, file, params);
        if (params.ScanDocuments)
            ReadDOCInfo(fileName, file, params);
        if (params.ScanAudiodisk)
            ReadCDAInfo(fileName, file, params);
        if (params.CacheImages)
            MakeImagePreview(fileName, file, params);
        if (params.CacheAudio)
            MakeAudioPreview(fileName, file, params);
        if (params.CacheText && WantsTextCache(fileName, file, params))
            CacheTextFile(fileName, file, params);
    });
}

} // namespace quorbis
