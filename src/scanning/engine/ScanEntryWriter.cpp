#include "scanning/engine/ScanEntryWriter.h"

#include "catalogue/QORBContext.h"
#include "catalogue/CatalogueText.h"
#include "shell/ErrorReport.h"

namespace quorbis {

namespace {

const char kTagPrepareInsert[] = "{27C7A670-6AE5-4EEE-9025-B7E05F21F3D3}";
const char kTagExecuteInsert[] = "{6892C20A-DBFF-41BB-8E43-133DFD8E770D}";
const char kTagPrepareOpen[] = "{25DFB531-5A55-4E7A-BA5F-5823D5A1D1B6}";
const char kTagInsertOpen[] = "{A7CE9A81-5ED8-4BEB-AB58-3F8CE73B3C86}";

// CreateEntry and the three writes of WriteEntry.
constexpr int kCreateAndWriteOperations = 4;

const char kInsertSql[] =
    "INSERT INTO TBL_ENTRIES (ID, ParentID, Attributes, Created, Modified, Accessed, "
    "FileSize, Name, Comment, Properties, AttachType, Attach) "
    "VALUES (GEN_ID(GEN_ENTRIES_ID, 1), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

} // namespace

ScanEntryWriter::ScanEntryWriter(TQORBDatabase &database, WriteMode mode)
    : m_database(database), m_mode(mode)
{
    TQORBContext *context = database.Context();
    if (mode == WriteMode::Direct && CheckConsistency(context != nullptr, kTagPrepareOpen)
        && !m_insert.Prepare(context->Database(), context->Transaction(), kInsertSql,
                             kTagPrepareInsert))
        m_mode = WriteMode::Protocol; // reported; the protocol still writes the same rows
}

std::int32_t ScanEntryWriter::CreateEntry(std::int32_t parentId)
{
    return m_database.CreateEntry(parentId);
}

void ScanEntryWriter::KeepTogether(int count)
{
    m_database.KeepTogether(count);
}

void ScanEntryWriter::NameEntry(const TQORBFile &file)
{
    const FilePtr named = TQORBFile::Acquire(file.ID);
    named->ParentID = file.ParentID;
    named->Attributes = file.Attributes;
    named->Name = file.Name;
    named->FileSize = kNotYetRead;
    named->Created = named->Modified = named->Accessed = 0;
    m_database.WriteEntry(*named);
}

void ScanEntryWriter::WriteEntry(const TQORBFile &file)
{
    // The row's size and times last: the catalogue commits every so many operations,
    // and a run killed after a commit that split these must find the file not yet
    // written, never written without its properties or attachment.
    m_database.WriteNotes(file);
    m_database.WriteAttach(file);
    m_database.WriteEntry(file);
}

void ScanEntryWriter::WritePartly(const TQORBFile &file)
{
    m_database.WriteNotes(file);
    m_database.WriteAttach(file);
}

void ScanEntryWriter::InsertEntry(TQORBFile &file)
{
    if (m_mode == WriteMode::Direct) {
        InsertDirect(file);
        return;
    }
    KeepTogether(kCreateAndWriteOperations); // never a row without its name
    file.ID = CreateEntry(file.ParentID);
    if (file.ID >= 0)
        WriteEntry(file);
}

void ScanEntryWriter::InsertDirect(const TQORBFile &file)
{
    TQORBContext *context = m_database.Context();
    if (!CheckConsistency(context != nullptr, kTagInsertOpen))
        return;
    // Counted like one entry operation, so the batches still commit every 1000.
    m_database.Tick();
    m_insert.SetLong(0, file.ParentID);
    m_insert.SetLong(1, static_cast<std::int32_t>(file.Attributes));
    m_insert.SetTimestamp(2, file.Created);
    m_insert.SetTimestamp(3, file.Modified);
    m_insert.SetTimestamp(4, file.Accessed);
    m_insert.SetInt64(5, file.FileSize);
    m_insert.SetText(6, CutUtf8(file.Name, TQORBDatabase::kNameBytes));
    SetBlobText(7, file.Comment);
    SetBlobText(8, file.Properties);
    m_insert.SetChar(9, file.AttachType);
    ISC_QUAD attach{};
    if (file.AttachSize() > 0)
        attach = context->PutBlob(file.AttachData);
    m_insert.SetBlob(10, file.AttachSize() > 0 ? &attach : nullptr);
    m_insert.Execute(context->Transaction(), kTagExecuteInsert);
}

// As WriteNotes stores texts: NULL when empty, else a new blob of UTF-8 bytes.
void ScanEntryWriter::SetBlobText(int index, const QString &text)
{
    if (text.isEmpty()) {
        m_insert.SetBlob(index, nullptr);
        return;
    }
    const ISC_QUAD id = m_database.Context()->PutBlob(text.toUtf8());
    m_insert.SetBlob(index, &id);
}

} // namespace quorbis
