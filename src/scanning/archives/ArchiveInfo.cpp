/*
 * Picks the way to list an archive and runs it, so that its members become entries in the store.
 * ReadArchiveInfo first offers the file to the modern formats; otherwise the extension key selects
 * a reader from kReaders, the file is mapped, and ListArchive runs that reader with a member
 * writer bound to the archive's entry ID.
 */
#include "scanning/archives/ArchiveInfo.h"

#include "scanning/ScanningParams.h"
#include "scanning/SourceFile.h"
#include "scanning/archives/ArchiveMemberWriter.h"
#include "scanning/archives/ArchiveReaders.h"
#include "scanning/archives/Archiver.h"
#include "scanning/archives/ModernArchive.h"
#include "shell/ErrorReport.h"


namespace quorbis {

namespace {

constexpr char kReadArchiveInfoTag[] = "{D142F4D8-18ED-4A5A-B9E5-9C622ED86C9C}";
constexpr char kListArchiveTag[] = "{FBAB45BE-DBF5-43AF-A1DD-B06C139D654D}";

using ArchiveReader = void (*)(TArchiver &);

struct ReaderKey {
    const char *Key;
    ArchiveReader Reader;
};

// ReadSqz has a second parameter, and a default argument does not carry over to a function
// pointer, so the table needs this one-argument form.
void ReadSqzAtStart(TArchiver &archive)
{
    ReadSqz(archive);
}

constexpr ReaderKey kReaders[] = {
    {"<zip>", ReadZip},   {"<jar>", ReadZip},   {"<arj>", ReadArj},     {"<rar>", ReadRar},
    {"<ace>", ReadAce},   {"<cab>", ReadCab},   {"<tar>", ReadTar},     {"<gz>", ReadGzip},
    {"<gzip>", ReadGzip}, {"<ha>", ReadHa},     {"<zoo>", ReadZoo},     {"<sqz>", ReadSqzAtStart},
    {"<lzh>", ReadLzh},   {"<lha>", ReadLzh},   {"<q>", ReadQuantum},   {"<exe>", ReadSelfExtracting},
};

ArchiveReader ReaderOf(const QString &key)
{
    for (const ReaderKey &entry : kReaders)
        if (key == QLatin1String(entry.Key))
            return entry.Reader;
    return nullptr;
}

// ASCII digits only; QChar::isDigit would also accept the digits of other scripts.
bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

QString ArchiveKey(const QString &fileName)
{
    const QString key = ExtensionKey(fileName);
    // Size 5 means three characters between the brackets, which also makes the indexes valid.
    // "<r15>" becomes "<rar>", while "<z01>" passes the digit test but comes back unchanged.
    if (key.size() == 5 && IsDigit(key[2]) && IsDigit(key[3])) {
        if (key[1] == QLatin1Char('a'))
            return QStringLiteral("<arj>");
        if (key[1] == QLatin1Char('r'))
            return QStringLiteral("<rar>");
    }
    return key;
}

bool IsArchiveKey(const QString &key)
{
    return ReaderOf(key) != nullptr;
}

void ListArchive(const QString &key, QByteArrayView bytes, std::int32_t entryId,
                 ArchiveEntryStore &store, TScanningParams &params, const QString &fileName,
                 const SourceFile *source)
{
    Guarded(kListArchiveTag, [&] {
        const ArchiveReader reader = ReaderOf(key);
        if (!reader || bytes.isEmpty())
            return;
        // A new writer for each call, because its folder table holds entry IDs made below this
        // entryId.
        ArchiveMemberWriter writer(store, entryId);
        TArchiver archive(bytes, writer, params, fileName, source);
        reader(archive);
    });
}

void ReadArchiveInfo(const QString &fileName, TQORBFile &file, ArchiveEntryStore &store, TScanningParams &params)
{
    Guarded(kReadArchiveInfoTag, [&] {
        // Asked before the key, so a file accepted here never reaches kReaders, whatever its
        // extension.
        if (IsModernArchive(fileName)) {
            ListModernArchive(fileName, file.ID, store, params);
            return;
        }
        const QString key = ArchiveKey(fileName);
        // Tested before the file is opened, which spares mapping every file that has no reader.
        if (!IsArchiveKey(key))
            return;
        // The map goes with the source file; a file that cannot be mapped gives nothing.
        SourceFile source(fileName);
        const QByteArrayView bytes = source.MapAll();
        ListArchive(key, bytes, file.ID, store, params, fileName, &source);
    });
}

void ReadArchiveInfo(const QString &fileName, TQORBFile &file, TScanningParams &params)
{
    // This overload has the shape of ExtractorFunction, so the store has to travel inside params.
    if (params.ArchiveStore)
        ReadArchiveInfo(fileName, file, *params.ArchiveStore, params);
}

} // namespace quorbis
