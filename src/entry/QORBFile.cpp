/*
 * Reuses entry records through one pool for the whole process and implements the list that owns
 * them, with a few text helpers. Acquire takes a record from the pool or makes one, and
 * FileReleaser puts it back, emptied, when its FilePtr lets go. Lists hold FilePtrs, so deleting
 * an item also returns its record to the pool. The mutex guards the list of free records, not the
 * records in use.
 */
#include "entry/QORBFile.h"

#include "shell/ErrorReport.h"

#include <QCollator>
#include <algorithm>
#include <mutex>

namespace quorbis {

namespace {

const char kTagIndex[] = "{3F0B5C1A-8E2D-4B7C-A1F6-5D9E0C2B7A41}";

// Released records wait here; the pool never shrinks while the program runs.
struct RecordPool {
    std::mutex lock;
    std::vector<std::unique_ptr<TQORBFile>> free;
};

// The pool is created on first use, which C++ makes safe between threads and independent of the
// order in which other globals start.
RecordPool &Pool()
{
    static RecordPool pool;
    return pool;
}

} // namespace

void FileReleaser::operator()(TQORBFile *file) const
{
    if (!file)
        return;
    std::unique_ptr<TQORBFile> owned(file);
    // Emptied on release, so that a waiting record does not keep its attachment in memory. This
    // needs no lock, as the record is not in the pool yet.
    owned->Reset();
    owned->InUse = false;
    RecordPool &pool = Pool();
    const std::lock_guard<std::mutex> guard(pool.lock);
    pool.free.push_back(std::move(owned));
}

FilePtr TQORBFile::Acquire(std::int32_t id)
{
    std::unique_ptr<TQORBFile> record;
    {
        RecordPool &pool = Pool();
        const std::lock_guard<std::mutex> guard(pool.lock);
        if (!pool.free.empty()) {
            record = std::move(pool.free.back());
            pool.free.pop_back();
        }
    }
    // The lock is already released here, so allocating a record does not hold up other threads.
    if (!record)
        record = std::make_unique<TQORBFile>();
    record->Reset();
    record->InUse = true;
    // Must follow Reset, which sets the ID to -1.
    record->ID = id;
    return FilePtr(record.release());
}

// Counts the records waiting for reuse, not those handed out.
std::size_t TQORBFile::PoolSize()
{
    RecordPool &pool = Pool();
    const std::lock_guard<std::mutex> guard(pool.lock);
    return pool.free.size();
}

// Leaves InUse to the callers, which set it themselves. A field added to the record must be
// cleared here too, or its value passes to the next user of the pooled record.
void TQORBFile::Reset()
{
    ID = -1;
    AttachData.clear();
    AttachData.squeeze();
    AttachType = atNone;
    Name.clear();
    Comment.clear();
    Properties.clear();
    SearchNote.clear();
    Created = Modified = Accessed = 0;
    Attributes = faNormal;
    FileSize = 0;
    ParentID = 0;
}

void TQORBFile::AddProperty(const QString &name, const QString &value)
{
    // An empty name or value adds nothing, not even a line.
    if (name.isEmpty() || value.isEmpty())
        return;
    // The break goes between lines, not after the last: "a=1" plus b and 2 gives "a=1", CR LF,
    // "b=2".
    if (!Properties.isEmpty())
        Properties += QStringLiteral("\r\n");
    Properties += name + QLatin1Char('=') + value;
}

// Drops the old data. The new bytes are uninitialised, so the caller must fill them before
// reading; zero or a negative size leaves no data.
void TQORBFile::SetAttachSize(std::int32_t size)
{
    AttachData = size > 0 ? QByteArray(size, Qt::Uninitialized) : QByteArray();
}

void TQORBFileList::Delete(int index)
{
    // A bad index changes nothing here, whereas Items and Take throw because they have a record to
    // return.
    if (CheckConsistency(index >= 0 && index < Count(), kTagIndex))
        m_items.erase(m_items.begin() + index);
}

TQORBFile &TQORBFileList::Items(int index) const
{
    if (!CheckConsistency(index >= 0 && index < Count(), kTagIndex))
        throw QrbError(QStringLiteral("List index out of bounds (%1)").arg(index));
    // The reference is to the record, not to its slot, so it survives Sort but not the deletion of
    // the item.
    return *m_items[static_cast<std::size_t>(index)];
}

FilePtr TQORBFileList::Take(int index)
{
    if (!CheckConsistency(index >= 0 && index < Count(), kTagIndex))
        throw QrbError(QStringLiteral("List index out of bounds (%1)").arg(index));
    // Moved out first, so that the erase removes an empty pointer and the record stays with the
    // caller instead of going back to the pool.
    FilePtr taken = std::move(m_items[static_cast<std::size_t>(index)]);
    m_items.erase(m_items.begin() + index);
    return taken;
}

void TQORBFileList::Sort()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so names the collator holds equal keep their previous order.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [&collator](const FilePtr &a, const FilePtr &b) {
                         // Folders come before files whatever their names; the names decide only
                         // within the same kind.
                         if (a->IsFolder() != b->IsFolder())
                             return a->IsFolder();
                         return collator.compare(a->Name, b->Name) < 0;
                     });
}

QString AttachTypeToText(char attachType)
{
    switch (attachType) {
    case atImage: return QStringLiteral("IMAGE");
    case atSound: return QStringLiteral("SOUND");
    case atText: return QStringLiteral("TEXT");
    // Any other type, atNone included, gives an empty text.
    default: return {};
    }
}

QString AttributesToText(std::uint32_t attributes)
{
    // Hides all other bits; six question marks keep the width of the normal form.
    if (attributes & faUnreadable)
        return QStringLiteral("??????");
    // The order fixes each letter's place: read-only plus archive gives "r--a--".
    const struct { std::uint32_t bit; char letter; } bits[] = {
        {faReadOnly, 'r'}, {faHidden, 'h'}, {faSysFile, 's'},
        {faArchive, 'a'}, {faCompressed, 'c'}, {faEncrypted, 'e'}};
    QString text;
    for (const auto &b : bits)
        text += QLatin1Char((attributes & b.bit) ? b.letter : '-');
    return text;
}

} // namespace quorbis
