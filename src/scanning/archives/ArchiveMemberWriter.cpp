#include "scanning/archives/ArchiveMemberWriter.h"

#include "entry/QORBFile.h"
#include "scanning/archives/ArchiveEntryStore.h"

namespace quorbis {

namespace {

constexpr QChar kSeparator = QLatin1Char('\\');

QString LastPart(const QString &path)
{
    return path.mid(path.lastIndexOf(kSeparator) + 1);
}

QString FolderPart(const QString &path)
{
    const qsizetype separator = path.lastIndexOf(kSeparator);
    return separator < 0 ? QString() : path.left(separator);
}

} // namespace

QString ArchiveMemberWriter::CleanName(const QString &name)
{
    QString cleaned = name;
    for (QChar &c : cleaned) {
        if (c == QLatin1Char('/'))
            c = kSeparator;
        else if (QStringView(u":*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    return cleaned;
}

void ArchiveMemberWriter::Write(const TArchiveFile &member)
{
    const QString name = CleanName(member.Name);
    if ((member.Attributes & faDirectory) == 0 && !name.endsWith(kSeparator))
        WriteFile(member, name);
    else
        WriteFolder(member, name);
}

void ArchiveMemberWriter::WriteFile(const TArchiveFile &member, const QString &name)
{
    const std::int32_t parentId = EnsureFolder(FolderPart(name));
    if (parentId < 0)
        return;
    const FilePtr entry = TQORBFile::Acquire();
    entry->ParentID = parentId;
    entry->Name = LastPart(name);
    entry->Attributes = member.Attributes & 0xFFFF;
    entry->Modified = member.Date;
    entry->FileSize = member.Size;
    entry->Comment = member.Comment;
    m_store.InsertEntry(*entry);
}

void ArchiveMemberWriter::WriteFolder(const TArchiveFile &member, const QString &name)
{
    QString path = name.trimmed();
    while (path.endsWith(kSeparator))
        path.chop(1);
    const std::int32_t id = EnsureFolder(path);
    // An empty path names the archive itself, whose entry the scanner writes.
    if (id < 0 || id == m_archiveId)
        return;
    const FilePtr entry = TQORBFile::Acquire(id);
    if (!m_store.ReadEntry(*entry))
        return;
    entry->Name = LastPart(path).trimmed();
    entry->Attributes = member.Attributes | faDirectory;
    entry->Created = 0;
    entry->Accessed = 0;
    entry->Modified = member.Date;
    entry->FileSize = member.Size;
    entry->Comment = member.Comment;
    m_store.WriteEntry(*entry);
}

std::int32_t ArchiveMemberWriter::EnsureFolder(const QString &path)
{
    // Walks the parts from the top rather than recursing: a hostile name may hold
    // thousands of separators. Each folder is keyed by its parent's ID and its own
    // name, not by its whole path, so that such a name costs time and memory in
    // proportion to its length rather than to the square of it.
    std::int32_t parentId = m_archiveId;
    for (const QString &rawPart : path.split(kSeparator)) {
        const QString part = rawPart.trimmed();
        if (part.isEmpty())
            continue;
        const QString key = QString::number(parentId) + kSeparator + part.toCaseFolded();
        const auto known = m_folders.constFind(key);
        if (known != m_folders.constEnd()) {
            parentId = known.value();
            continue;
        }
        parentId = MakeFolder(parentId, part);
        if (parentId < 0)
            return -1;
        m_folders.insert(key, parentId);
    }
    return parentId;
}

std::int32_t ArchiveMemberWriter::MakeFolder(std::int32_t parentId, const QString &name)
{
    const FilePtr entry = TQORBFile::Acquire();
    entry->ParentID = parentId;
    entry->Name = name;
    entry->Attributes = faDirectory | faNormal;
    entry->Created = 0;
    entry->Modified = 0;
    entry->Accessed = 0;
    entry->FileSize = 0;
    return m_store.InsertEntry(*entry);
}

} // namespace quorbis
