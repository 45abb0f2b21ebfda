// The entry operations of TQORBDatabase: one prepared statement each, every call
// counted by Tick.

#include "catalogue/CatalogueText.h"
#include "catalogue/QORBContext.h"
#include "catalogue/QORBDatabase.h"
#include "entry/PropertyList.h"
#include "shell/ErrorReport.h"

#include <QSet>

namespace quorbis {

namespace {

// Consistency checks: the operation needs an open catalogue.
const char kTagCreateOpen[] = "{CD13E383-5EFC-4CD3-A20B-8A4E0C8A8B9C}";
const char kTagDeleteOpen[] = "{0E388942-6022-4624-BDFA-F9E0A1C0BEA9}";
const char kTagMoveOpen[] = "{C0543433-51A0-4A59-91F7-1AB5CB41D53A}";
const char kTagReadEntryOpen[] = "{C9BD62E7-49E7-4346-A4DB-F47BB47A3B66}";
const char kTagWriteEntryOpen[] = "{62DF8D83-FEA7-4AF6-AE23-537313E61C92}";
const char kTagReadNotesOpen[] = "{5ABE9F30-12A4-439A-A451-2A1C0590C2BD}";
const char kTagWriteNotesOpen[] = "{33726BDB-50BE-4DB0-86CC-288301667E16}";
const char kTagReadAttachOpen[] = "{F8173312-99BA-4F66-931E-E7B2FD310A37}";
const char kTagWriteAttachOpen[] = "{F39E63F4-FC6A-4612-A318-723B2D62B031}";
const char kTagChildrenOpen[] = "{ED2649F6-4606-45CD-A0A8-76FCB671C82E}";
const char kTagChildIDsOpen[] = "{AEEE910B-4AED-44F4-B7DE-3DD7C3B4AFEF}";
const char kTagHasChildrenOpen[] = "{495496FC-960B-47CE-8CC5-5F7C4299071C}";
// Engine calls.
const char kTagCreateExecute[] = "{6CC69765-A05A-4C5A-B9E8-B247E5859334}";
// Execute and Fetch have separate tags, so a report tells which of the two steps of an operation
// failed.
const char kTagCreateFetch[] = "{93BA8CF7-CBF7-4D3E-A6D4-145CE4342AB6}";
const char kTagDeleteExecute[] = "{6C541F59-EF60-473D-A7EB-9445C518462B}";
const char kTagMoveExecute[] = "{7E16513F-43AD-41B2-A68D-A9A6AAAAD77F}";
const char kTagReadEntryExecute[] = "{621232DE-19C9-4221-8AED-316B243A48F0}";
const char kTagReadEntryFetch[] = "{A9E53A48-6D7B-45C9-8485-04DC588F4A9A}";
const char kTagWriteEntryExecute[] = "{8DCE9408-3B28-43DE-BF3A-544302DBC556}";
const char kTagReadNotesExecute[] = "{6E499A05-1466-45A1-B72E-25268048B1CE}";
const char kTagReadNotesFetch[] = "{DAB81C0C-6FE8-45A8-8173-77E18E2C0570}";
const char kTagWriteNotesExecute[] = "{22BA2386-BDD2-4F59-8D9F-0A7AB61FE8E0}";
const char kTagReadAttachExecute[] = "{28A54965-C6EB-42A0-88C2-A5B0339318E8}";
const char kTagReadAttachFetch[] = "{D133DDB7-59A0-4527-B4BC-B6EFA1A9AEAB}";
const char kTagWriteAttachExecute[] = "{E3C47BFB-90B6-4D92-8F01-5DFD4011123E}";
const char kTagChildrenExecute[] = "{D1BAB754-16A3-4008-9337-AA143E286B1C}";
const char kTagChildrenFetch[] = "{F1B78677-325A-4E01-86B3-ED039E0B84EC}";
const char kTagChildIDsExecute[] = "{B1EDDEF0-9172-488B-9B0D-A7B4E313FED0}";
const char kTagChildIDsFetch[] = "{9643CABC-1A70-4E76-9A5C-790E78E8033F}";
// HasChildren runs the same prepared statement as ReadChildIDs, but its own tags keep the reports
// of the two apart.
const char kTagHasChildrenExecute[] = "{10FD784E-26BD-4D62-8370-B02B9623AB2B}";
const char kTagHasChildrenFetch[] = "{444D7013-EC95-427D-8F03-4F05EE62DCF3}";

// The scalar columns shared by the statements of ReadChildren and ReadEntry.
void FillEntry(const EngineStatement &row, TQORBFile &file)
{
    // Both SELECTs must deliver columns 0 to 7 in exactly this order; a column added to only one
    // of them would shift the fields of the other. The attributes are kept as a signed 32-bit
    // number, so 0x80000000 is stored as -2147483648 by WriteEntry and cast back here with the
    // same bits.
    file.Attributes = static_cast<std::uint32_t>(row.Long(0));
    file.Created = row.Timestamp(1);
    file.Modified = row.Timestamp(2);
    file.Accessed = row.Timestamp(3);
    file.FileSize = row.Int64(4);
    file.Name = QString::fromUtf8(row.Text(5));
    file.AttachType = row.Char(6);
    file.ParentID = row.Long(7);
}

// Turns a NULL column into an empty text, the counterpart of SetBlobText, so an empty comment
// survives a write and a read unchanged.
QString BlobText(TQORBContext &context, const EngineStatement &row, int column)
{
    return row.IsNull(column) ? QString()
                              : QString::fromUtf8(context.GetBlob(row.Blob(column)));
}

// A new blob for a non-empty text; nothing (NULL) for an empty one.
void SetBlobText(TQORBContext &context, EngineStatement &statement, int index, const QString &text)
{
    if (text.isEmpty()) {
        statement.SetBlob(index, nullptr);
        return;
    }
    // The blob is made first and the row statement then stores only its ID. Firebird discards a
    // blob that no row refers to when its transaction ends, so no commit may come between this
    // call and the Execute of the caller.
    const ISC_QUAD id = context.PutBlob(text.toUtf8());
    statement.SetBlob(index, &id);
}

} // namespace

// Binds the parent, executes, and fetches one row whose only used column is the new ID. A failed
// execute, no row, or a NULL ID all give -1.
std::int32_t TQORBDatabase::CreateEntry(std::int32_t parentId)
{
    if (!CheckConsistency(m_context != nullptr, kTagCreateOpen))
        return -1;
    m_context->Tick();
    // Comes after Tick, which may commit: the change mark has to belong to the transaction that
    // will hold the new row, not to the one just ended. The kept totals are dropped even if the
    // insert then fails, which costs only a new read.
    EntriesChanged();
    EngineStatement &create = m_context->Statement(PreparedSql::CreateEntry);
    create.SetLong(0, parentId);
    if (!create.Execute(m_context->Transaction(), kTagCreateExecute)
        || !create.Fetch(kTagCreateFetch))
        return -1;
    const std::int32_t id = create.IsNull(0) ? -1 : create.Long(0);
    create.CloseCursor();
    return id;
}

void TQORBDatabase::DeleteEntry(std::int32_t id)
{
    if (!CheckConsistency(m_context != nullptr, kTagDeleteOpen))
        return;
    m_context->Tick();
    EntriesChanged();
    // Only the entry's own ID is bound; this method does not walk the children itself.
    EngineStatement &remove = m_context->Statement(PreparedSql::DeleteEntry);
    remove.SetLong(0, id);
    remove.Execute(m_context->Transaction(), kTagDeleteExecute);
}

void TQORBDatabase::MoveEntry(std::int32_t id, std::int32_t newParentId)
{
    if (!CheckConsistency(m_context != nullptr, kTagMoveOpen))
        return;
    m_context->Tick();
    EntriesChanged();
    EngineStatement &move = m_context->Statement(PreparedSql::MoveEntry);
    // The new parent is parameter 0 and the moved row parameter 1, the reverse of the method's own
    // argument order. Both are plain integers, so a swap would compile and move the wrong entry.
    move.SetLong(0, newParentId);
    move.SetLong(1, id);
    move.Execute(m_context->Transaction(), kTagMoveExecute);
}

// A closed catalogue gives nothing here without a failed consistency check, unlike the other
// operations.
std::optional<FolderTotal> TQORBDatabase::FolderTotalOf(std::int32_t folderId)
{
    if (!m_context)
        return std::nullopt;
    // The first call after a change reads the totals of every folder in one go; later calls are
    // plain map lookups until EntriesChanged makes the map stale.
    if (!m_folderTotals)
        m_folderTotals = std::make_unique<FolderTotalMap>(ReadFolderTotals(*m_context));
    const auto found = m_folderTotals->find(folderId);
    if (found == m_folderTotals->end())
        return std::nullopt;
    return found->second;
}

// The record's ID is the input and is not changed. The other fields are filled only after a
// successful fetch, so a missing row leaves them as they were.
bool TQORBDatabase::ReadEntry(TQORBFile &file)
{
    if (!CheckConsistency(m_context != nullptr, kTagReadEntryOpen))
        return false;
    m_context->Tick();
    EngineStatement &read = m_context->Statement(PreparedSql::ReadEntry);
    read.SetLong(0, file.ID);
    if (!read.Execute(m_context->Transaction(), kTagReadEntryExecute)
        || !read.Fetch(kTagReadEntryFetch))
        return false;
    FillEntry(read, file);
    // Only one row is wanted and the prepared statement is used again by the next call (ReadChain
    // runs it once per level), so the cursor must not stay open.
    read.CloseCursor();
    return true;
}

// ParentID and AttachType are not written, although ReadEntry reads them: the parent changes
// through MoveEntry and the attachment type through WriteAttach.
void TQORBDatabase::WriteEntry(const TQORBFile &file)
{
    if (!CheckConsistency(m_context != nullptr, kTagWriteEntryOpen))
        return;
    m_context->Tick();
    EntriesChanged();
    EngineStatement &write = m_context->Statement(PreparedSql::WriteEntry);
    write.SetLong(0, static_cast<std::int32_t>(file.Attributes));
    write.SetTimestamp(1, file.Created);
    write.SetTimestamp(2, file.Modified);
    write.SetTimestamp(3, file.Accessed);
    write.SetInt64(4, file.FileSize);
    // The limit counts bytes, not characters. A name of 100 characters with three bytes each takes
    // 300 bytes and is cut to 86 characters, 258 bytes, because the 87th would end at byte 261.
    write.SetText(5, CutUtf8(file.Name, TQORBDatabase::kNameBytes));
    write.SetLong(6, file.ID);
    write.Execute(m_context->Transaction(), kTagWriteEntryExecute);
}

bool TQORBDatabase::ReadNotes(TQORBFile &file)
{
    // Cleared before any check, so after a failure the record holds no notes left from an earlier
    // read. ReadEntry, by contrast, keeps the old values.
    file.Comment.clear();
    file.Properties.clear();
    if (!CheckConsistency(m_context != nullptr, kTagReadNotesOpen))
        return false;
    m_context->Tick();
    EngineStatement &read = m_context->Statement(PreparedSql::ReadNotes);
    read.SetLong(0, file.ID);
    if (!read.Execute(m_context->Transaction(), kTagReadNotesExecute)
        || !read.Fetch(kTagReadNotesFetch))
        return false;
    // The blob IDs come from the fetched row, so both texts are loaded before the cursor is
    // closed.
    file.Comment = BlobText(*m_context, read, 0);
    file.Properties = BlobText(*m_context, read, 1);
    read.CloseCursor();
    return true;
}

void TQORBDatabase::WriteNotes(const TQORBFile &file)
{
    if (!CheckConsistency(m_context != nullptr, kTagWriteNotesOpen))
        return;
    // The periodic commit can happen here, so this has to precede SetBlobText; a commit after it
    // would end the transaction in which the new blobs were made.
    m_context->Tick();
    // Notes affect neither the place nor the size of an entry, so the kept folder totals stay
    // valid and only the change is marked.
    MarkChanged();
    EngineStatement &write = m_context->Statement(PreparedSql::WriteNotes);
    SetBlobText(*m_context, write, 0, file.Comment);
    SetBlobText(*m_context, write, 1, file.Properties);
    write.SetLong(2, file.ID);
    write.Execute(m_context->Transaction(), kTagWriteNotesExecute);
}

bool TQORBDatabase::ReadAttach(TQORBFile &file)
{
    // Empties the old attachment first; a NULL column or a failure then leaves no data behind.
    // AttachType is replaced only when the row is found.
    file.SetAttachSize(0);
    if (!CheckConsistency(m_context != nullptr, kTagReadAttachOpen))
        return false;
    m_context->Tick();
    EngineStatement &read = m_context->Statement(PreparedSql::ReadAttach);
    read.SetLong(0, file.ID);
    if (!read.Execute(m_context->Transaction(), kTagReadAttachExecute)
        || !read.Fetch(kTagReadAttachFetch))
        return false;
    file.AttachType = read.Char(1);
    if (!read.IsNull(0))
        file.AttachData = m_context->GetBlob(read.Blob(0));
    read.CloseCursor();
    return true;
}

void TQORBDatabase::WriteAttach(const TQORBFile &file)
{
    if (!CheckConsistency(m_context != nullptr, kTagWriteAttachOpen))
        return;
    m_context->Tick();
    MarkChanged();
    EngineStatement &write = m_context->Statement(PreparedSql::WriteAttach);
    // Declared outside the condition because its address is handed to the statement and must stay
    // valid until Execute. It is passed only when there is data; otherwise the column becomes
    // NULL, while AttachType is still written.
    ISC_QUAD id{};
    if (file.AttachSize() > 0)
        id = m_context->PutBlob(file.AttachData);
    write.SetBlob(0, file.AttachSize() > 0 ? &id : nullptr);
    write.SetChar(1, file.AttachType);
    write.SetLong(2, file.ID);
    write.Execute(m_context->Transaction(), kTagWriteAttachExecute);
}

int TQORBDatabase::ReadChildren(std::int32_t parentId, TQORBFileList &list)
{
    list.Clear();
    if (!CheckConsistency(m_context != nullptr, kTagChildrenOpen))
        return 0;
    m_context->Tick();
    EngineStatement &read = m_context->Statement(PreparedSql::ReadChildren);
    read.SetLong(0, parentId);
    if (!read.Execute(m_context->Transaction(), kTagChildrenExecute))
        return 0;
    // Ends when Fetch returns false, whether after the last row or on a failure, so the list may
    // hold only the children read until then. A count of 0 likewise does not tell an empty folder
    // from a failed execute.
    while (read.Fetch(kTagChildrenFetch)) {
        // Column 8, behind the eight shared ones, is the child's ID. Comment, Properties and
        // AttachData are not loaded here; they need ReadNotes and ReadAttach.
        FilePtr file = TQORBFile::Acquire(read.Long(8));
        FillEntry(read, *file);
        list.Add(std::move(file));
    }
    return list.Count();
}

int TQORBDatabase::ReadChildIDs(std::int32_t parentId, std::vector<std::int32_t> &ids)
{
    ids.clear();
    if (!CheckConsistency(m_context != nullptr, kTagChildIDsOpen))
        return 0;
    m_context->Tick();
    EngineStatement &read = m_context->Statement(PreparedSql::ReadChildIDs);
    read.SetLong(0, parentId);
    if (!read.Execute(m_context->Transaction(), kTagChildIDsExecute))
        return 0;
    while (read.Fetch(kTagChildIDsFetch))
        ids.push_back(read.Long(0));
    return static_cast<int>(ids.size());
}

bool TQORBDatabase::HasChildren(std::int32_t parentId)
{
    if (!CheckConsistency(m_context != nullptr, kTagHasChildrenOpen))
        return false;
    m_context->Tick();
    // Shares its statement with ReadChildIDs and fetches just the first row, so a folder with
    // thousands of children costs no more fetches than one with a single child. Closing the cursor
    // drops the rest.
    EngineStatement &read = m_context->Statement(PreparedSql::ReadChildIDs);
    read.SetLong(0, parentId);
    if (!read.Execute(m_context->Transaction(), kTagHasChildrenExecute)
        || !read.Fetch(kTagHasChildrenFetch))
        return false;
    const bool found = !read.IsNull(0);
    read.CloseCursor();
    return found;
}

// Walks upwards with one ReadEntry per level. If 7 lies in 3 and 3 in the root, the list is 7, 3
// and the count 2. In a circle where 5 lies in 6 and 6 in 5, the walk stops after 5, 6.
int TQORBDatabase::ReadChain(std::int32_t id, TQORBFileList &list)
{
    list.Clear();
    // An entry moved into its own branch would make the walk circle for ever.
    QSet<std::int32_t> seen;
    for (;;) {
        FilePtr file = TQORBFile::Acquire(id);
        TQORBFile &item = *file;
        // Added before it is read, so a missing row still appears in the chain and the count is at
        // least 1. The reference is taken first because the move empties the pointer.
        list.Add(std::move(file));
        seen.insert(id);
        // ReadEntry must stand first: it fills the ParentID that the other two conditions test.
        if (!ReadEntry(item) || item.ParentID == 0 || seen.contains(item.ParentID))
            break;
        id = item.ParentID;
    }
    return list.Count();
}

QString TQORBDatabase::GetEntryPath(std::int32_t id, int firstLevel)
{
    TQORBFileList chain;
    ReadChain(id, chain);
    QString result;
    // The chain runs from the entry upwards, so each name goes in front. For b.txt in Docs on CD1,
    // firstLevel 1 leaves out the entry itself and gives "CD1\Docs\". A negative value counts as
    // 0, and one beyond the chain gives "".
    for (int i = qMax(firstLevel, 0); i < chain.Count(); ++i)
        result = chain.Items(i).Name + QLatin1Char('\\') + result;
    return result;
}

QString TQORBDatabase::GetOriginalPath(std::int32_t id, int firstLevel)
{
    TQORBFileList chain;
    ReadChain(id, chain);
    QString result;
    for (int i = qMax(firstLevel, 0); i < chain.Count(); ++i) {
        TQORBFile &item = chain.Items(i);
        if ((item.Attributes & faVolume) == 0) {
            result = item.Name + QLatin1Char('/') + result;
            continue;
        }
        // ReadChain loaded only the scalar columns, so the volume root's properties have to be
        // fetched now.
        ReadNotes(item);
        QString root;
        for (const PropertyLine &line : SplitProperties(item.Properties)) {
            if (line.first.compare(QStringLiteral("PATH"), Qt::CaseInsensitive) == 0) {
                root = line.second;
                break;
            }
        }
        // One trailing separator is removed because the return adds its own: "/media/cd/" with
        // "Docs/b.txt/" gives "/media/cd/Docs/b.txt/", and a root of "/" becomes "" and then "/"
        // again.
        if (root.endsWith(QLatin1Char('/')) || root.endsWith(QLatin1Char('\\')))
            root.chop(1);
        return root + QLatin1Char('/') + result;
    }
    return {};
}

std::int32_t TQORBDatabase::FindVolumeRoot(std::int32_t id)
{
    TQORBFileList chain;
    ReadChain(id, chain);
    // Starts at 1 because item 0 is the entry itself; the chain runs upwards, so the first match
    // is the nearest volume root.
    for (int i = 1; i < chain.Count(); ++i) {
        if ((chain.Items(i).Attributes & faVolume) != 0)
            return chain.Items(i).ID;
    }
    return -1;
}

} // namespace quorbis
