#pragma once
// An open catalogue: one attachment of the embedded Firebird engine, one running
// transaction with its prepared statements (TQORBContext), the entry operations,
// the catalogue's named values and its password.
//
// One TQORBDatabase is used by one thread at a time: the thread that opened it,
// or the one it was handed to (AdoptOnThisThread). Debug builds assert this on
// every engine call. Several objects in one process, on the same or on different
// threads, are independent of each other.
//
// Failing engine calls are reported (ReportError, "Fatal database error ...") with
// the call's own tag; after the answer No the operation goes on with what the
// engine returned. Operations on a closed catalogue fail a consistency check and
// do nothing (reads return false / -1 / 0 / "").

#include "catalogue/FolderTotals.h"
#include "entry/QORBFile.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTemporaryDir;

namespace quorbis {

class EngineAttachment;
class TQORBContext;

// Asks for the password of a protected catalogue; false (cancelled) counts as "".
using PasswordRequest = std::function<bool(const QString &fileName, QString &password)>;

class TQORBDatabase {
public:
    TQORBDatabase();
    ~TQORBDatabase() noexcept; // closes (and so commits)
    TQORBDatabase(const TQORBDatabase &) = delete;
    TQORBDatabase &operator=(const TQORBDatabase &) = delete;

    // --- connection ---

    // Makes a new empty catalogue (an existing file is replaced). False, with
    // nothing reported, when the file cannot be deleted or the engine refuses to
    // create it. The new file is not left attached.
    // A server address (CatalogueAddress) makes the catalogue on that server with the
    // login ServerLogins keeps for it; one that exists there is never replaced.
    static bool CreateDatabase(const QString &fileName);

    // True when the file exists and is not attached right now by this or any other
    // process, also when it cannot be written. Does not touch the engine. Always
    // true for a catalogue on a server, which many clients share.
    static bool CanOpenExclusive(const QString &fileName);
    // True when the file can be read but not written by this process (a read-only
    // medium, or no permission to write it). False for a catalogue on a server.
    static bool IsReadOnlyFile(const QString &fileName);

    // The process-wide password request used by objects that have none of their own
    // (the desktop program installs its dialog). Returns the previous one.
    static PasswordRequest SetDefaultPasswordRequest(PasswordRequest request);
    // This object's own password request (qrb, tests); an empty function falls back
    // to the process-wide one, and without any the password is "".
    void SetPasswordRequest(PasswordRequest request);

    // Closes what is open, then attaches. False when the file is in use, is not a
    // catalogue the engine accepts (nothing reported), or the password is refused;
    // LastOpenResult tells which.
    // ReadOnly: every transaction is read-only, so the engine refuses any change,
    // and a catalogue never opened before is not given its values table. A file cut
    // short is reported (ReportError) and then opened only ReadOnly.
    // A file that cannot be written (IsReadOnlyFile) is opened ReadOnly through a
    // private copy in a temporary folder, removed by Close: the engine writes to
    // every file it attaches, if only its header. ReadWrite refuses it (ReadOnlyFile).
    // A server address ("host[/port]:path", see CatalogueAddress) is attached through
    // the engine's remote provider with the login ServerLogins keeps for the server;
    // the local checks (in use, read-only copy, file pages) are the server's own
    // business there. Its failures have results of their own (Server...).
    enum class Access { ReadWrite, ReadOnly };
    bool Open(const QString &fileName, Access access = Access::ReadWrite);
    enum class OpenResult {
        Opened, Missing, NoPermission, InUse, NotCatalogue, LockFolder, PasswordRefused, ReadOnlyFile, CopyFailed,
        // The catalogue has a password and none was given (CatalogueOwner::Open).
        PasswordNeeded,
        Damaged, // refused for writing: the engine or the check of its fixed pages found damage
        // A catalogue on a server: the user name or password refused, the host
        // unknown, nothing listening at host and port, no such catalogue there.
        ServerLoginRefused, ServerUnknownHost, ServerNotListening, ServerCatalogueMissing,
        // The server went away while the catalogue was being opened.
        ServerLost
    };
    OpenResult LastOpenResult() const { return m_openResult; }
    // Why a catalogue could not be opened, as a sentence for the user ("" for Opened).
    static QString OpenResultText(OpenResult result);
    // The language file's key of a server's result (msgErrServer..., its one argument
    // the catalogue's address); "" for any other result.
    static QString OpenResultKey(OpenResult result);
    // CreateDatabase, telling why it failed: Opened when made, a server's failure
    // (ServerLoginRefused ...), NotCatalogue when the engine refused otherwise.
    static OpenResult CreateDatabaseResult(const QString &fileName);
    // From now on the calling thread uses the catalogue: a worker it is lent to
    // while its lender waits, or the lender again once the worker has ended.
    void AdoptOnThisThread();
    // Commits, drops the statements, detaches. Nothing when closed.
    void Close();
    // Commits the running transaction and starts a new one.
    void Commit();
    // Commits and forgets what was kept from the entries (folder totals), so that the
    // next reads see what other clients committed meanwhile.
    void ReadAfresh()
    {
        Commit();
        EntriesChanged();
    }
    // Counts one operation of a writer with a statement of its own; after 999 the
    // next one commits first. Kept folder totals count as stale from then on.
    void Tick();
    // Commits now when the next count entry operations would otherwise meet the
    // periodic commit in their middle, so that they land in one transaction (a new
    // row with the writes that name it: a killed run never keeps it nameless).
    void KeepTogether(int count);

    bool IsOpen() const;
    // True while open through a private copy of a file that cannot be written.
    bool IsReadOnlyCopy() const { return m_copyFolder != nullptr; }
    // True while open on a server.
    bool IsOnServer() const { return m_onServer; }
    // Asks the engine a trivial question: false when the catalogue is closed or its
    // server no longer answers (the connection was lost; close it and open again once
    // the server is back). Reports nothing.
    bool Answers();
    QString FileName() const { return m_fileName; }
    // The statement context while open, else nullptr (for statements of other
    // subsystems built with EngineStatement).
    TQORBContext *Context() const { return m_context.get(); }

    // --- entries (TBL_ENTRIES); ID 0 is the root row and is never touched ---

    // The Name column's size, in bytes of UTF-8.
    static constexpr qsizetype kNameBytes = 260;

    // A new row with only ID and ParentID under parentId; its ID, -1 on failure
    // (for example a parent that does not exist, which is reported).
    std::int32_t CreateEntry(std::int32_t parentId);
    // Deletes the entry with its whole branch.
    void DeleteEntry(std::int32_t id);
    // Sets the entry's parent. No cycle check: callers refuse moves into the
    // entry's own branch.
    void MoveEntry(std::int32_t id, std::int32_t newParentId);
    // By file.ID: Attributes, the dates, FileSize, Name, AttachType, ParentID.
    // True when the row exists; false leaves the record as it was.
    bool ReadEntry(TQORBFile &file);
    // Writes Attributes, the dates (whole seconds), FileSize and Name (cut to 260
    // bytes of UTF-8, never inside a character) of row file.ID.
    void WriteEntry(const TQORBFile &file);
    // Comment and Properties ("" for NULL); true when the row exists.
    bool ReadNotes(TQORBFile &file);
    // Comment and Properties; an empty text is stored as NULL.
    void WriteNotes(const TQORBFile &file);
    // AttachType and AttachData (empty for NULL); true when the row exists.
    bool ReadAttach(TQORBFile &file);
    // AttachData (NULL when empty) and AttachType.
    void WriteAttach(const TQORBFile &file);
    // Clears the list and fills it with the children of parentId (scalar columns
    // only, unsorted); returns the count.
    int ReadChildren(std::int32_t parentId, TQORBFileList &list);
    // Clears ids and fills it with the IDs of the children of parentId; the count.
    int ReadChildIDs(std::int32_t parentId, std::vector<std::int32_t> &ids);
    bool HasChildren(std::int32_t parentId);
    // The entry (item 0), its parent, ... up to the top-level entry; the count.
    // A missing row ends the chain as an unread record.
    int ReadChain(std::int32_t id, TQORBFileList &list);
    // The catalogue path, top-level first, each name followed by "\"
    // ("CD1\Docs\b.txt\"); firstLevel skips that many items of the chain.
    QString GetEntryPath(std::int32_t id, int firstLevel = 0);
    // The path on the scanned medium: the volume root's "PATH" property (on-disk
    // paths use "/") followed by the names below it, each followed by "/";
    // "" when no volume root lies above.
    QString GetOriginalPath(std::int32_t id, int firstLevel = 0);
    // The nearest ancestor (never the entry itself) that is a volume root, or -1.
    std::int32_t FindVolumeRoot(std::int32_t id);
    // The sizes and number of the files below a folder (the root: 0); nothing for
    // an entry that is not a folder. Read for every folder at once and kept until an
    // entry is created, deleted, moved or written, so a folder of many subfolders
    // costs no read per subfolder.
    std::optional<FolderTotal> FolderTotalOf(std::int32_t folderId);

    // --- named values (TBL_SYSTEM) and password ---

    // Creates TBL_SYSTEM when missing (Open runs it) and commits; not when the
    // engine could not tell whether it exists, nor in a read-only catalogue.
    void EnsureSystemTable();
    // ValueStr of the row named name ("" when none or NULL); when blob is given it
    // receives ValueBlob (emptied when there is none).
    QString ReadValue(const QString &name, QByteArray *blob = nullptr);
    // Stores text (cut to 200 bytes, never inside a character) and the blob (NULL
    // when none or empty) under name, keeping one row per name.
    void WriteValue(const QString &name, const QByteArray *blob, const QString &text);
    // The catalogue's change counter: every committed transaction that changed the
    // catalogue gave it a new value ("COUNT-RANDOM", so a file put back from a copy
    // never meets an old value again). "" for a catalogue no writer has counted yet.
    // One query.
    QString ChangeCount();
    static const QString kChangeCountValue; // the value's name in TBL_SYSTEM

    // Stores the password's hash (base64 of MD5, 24 characters); "" removes it.
    void SetPassword(const QString &password);
    // True when the catalogue has no password or password matches it.
    bool CheckPassword(const QString &password);

    // --- for tests and statistics ---

    // The engine's number of the running transaction, 0 when closed.
    std::int64_t TransactionNumber() const;

private:
    // Attaches path; fileName is the name the catalogue goes by (the original of a copy).
    bool Attach(const QString &path, const QString &fileName, Access access);
    // Copies a file that cannot be written into a private folder and attaches the
    // copy read-only; false with m_openResult set when it cannot.
    bool AttachCopy(const QString &path);
    // Attaches a catalogue on a server; false with m_openResult set when it cannot.
    bool AttachServer(const QString &address, Access access);
    QString RequestPassword() const;
    // After the attach: the values table, then the catalogue's own password; false
    // (closed, PasswordRefused) when no right one is given.
    bool CheckOpenedPassword();
    // An entry's place, size or kind may have changed: kept totals are stale, and
    // the transaction moves the change counter.
    void EntriesChanged();
    // The running transaction changed something other than an entry's place or kind.
    void MarkChanged();
    // Moves the change counter inside the running transaction (before it commits).
    void BumpChangeCount();
    // WriteValue without counting it as a change.
    void StoreValue(const QString &name, const QByteArray *blob, const QString &text);

    std::unique_ptr<EngineAttachment> m_attachment; // null when closed
    std::unique_ptr<TQORBContext> m_context;
    std::unique_ptr<QTemporaryDir> m_copyFolder; // the private copy's folder, if any
    QString m_fileName;
    PasswordRequest m_passwordRequest;
    bool m_onServer = false;
    bool m_noSystemTable = false; // read-only and TBL_SYSTEM missing: no values
    OpenResult m_openResult = OpenResult::Opened;
    std::unique_ptr<FolderTotalMap> m_folderTotals; // read on first use after a change
};

} // namespace quorbis
