#pragma once
// How a scan writes its entries. The catalogue must end as the entry protocol
// leaves it (CreateEntry, then WriteEntry, WriteNotes, WriteAttach), but a file
// that needs its row only once it is complete is written by one INSERT of every
// column, with its ID taken from GEN_ENTRIES_ID at the same moment CreateEntry
// would take it, so IDs and columns come out the same.

#include "catalogue/QORBDatabase.h"
#include "catalogue/EngineStatement.h"

#include <cstdint>

namespace quorbis {

class ScanEntryWriter {
public:
    enum class WriteMode {
        Protocol, // every entry through the four entry operations
        Direct    // complete entries through one prepared INSERT
    };

    ScanEntryWriter(TQORBDatabase &database, WriteMode mode);
    ScanEntryWriter(const ScanEntryWriter &) = delete;
    ScanEntryWriter &operator=(const ScanEntryWriter &) = delete;

    WriteMode Mode() const { return m_mode; }
    // Commits now when the next count entry operations would otherwise reach the
    // batch commit in their middle: a new row and the writes that name it are then
    // committed together, and a killed scan never keeps the row without its name.
    void KeepTogether(int count);
    // A new row with only ID and ParentID (for folders, and files whose extractors
    // need the row); -1 on failure.
    std::int32_t CreateEntry(std::int32_t parentId);
    // The size a row is named with until its file has been read: no file has it.
    static constexpr std::int64_t kNotYetRead = -1;
    // The name and attributes of the row file.ID, with the size kNotYetRead and no
    // dates, so that it is never left nameless while its file is read (archive
    // members hang below it meanwhile), and a run that ends before WriteEntry
    // leaves it looking changed: the next rescan reads it again.
    void NameEntry(const TQORBFile &file);
    // Fills the row file.ID made by CreateEntry: notes, attachment, main columns.
    void WriteEntry(const TQORBFile &file);
    // Notes and attachment of a file whose chain was stopped (it may have read the
    // file only in part): the row keeps what NameEntry gave it, so that the next
    // rescan reads the file again.
    void WritePartly(const TQORBFile &file);
    // A complete new row under file.ParentID. In Protocol mode file.ID receives the
    // new ID; in Direct mode it is left as it is.
    void InsertEntry(TQORBFile &file);

private:
    void InsertDirect(const TQORBFile &file);
    void SetBlobText(int index, const QString &text);

    TQORBDatabase &m_database;
    WriteMode m_mode;
    EngineStatement m_insert; // prepared in Direct mode only
};

} // namespace quorbis
