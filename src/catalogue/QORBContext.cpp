/*
 * Keeps a transaction running on an attachment, with the entry statements prepared beside it. The
 * constructor starts the transaction before preparing, since preparation needs its handle. Tick
 * counts operations and at the limit calls Commit, which closes cursors, runs the hook, commits
 * and starts anew. Unprepare ends the cycle without a new start.
 */
#include "catalogue/QORBContext.h"

#include "catalogue/EngineBlob.h"
#include "shell/ErrorReport.h"

#include <QtGlobal>

namespace quorbis {

namespace {

const char kTagDestroy[] = "{A3C7E1F8-2D94-4B6A-9E05-7F1B3C8D2A64}";

const char kTagStart[] = "{2AA1CC1F-8BB2-4D86-AAED-15E716AA1ED2}";
const char kTagCommit[] = "{BBA1F2AE-0156-40D6-BB73-8E0D25E86197}";
const char kTagRunning[] = "{CD2D8F40-FF09-4927-866A-17CE79FBB160}";
const char kTagDatabase[] = "{2F37CA51-F258-4589-8A4E-817ABAB452E1}";

// Except for the creating one, the statements below exclude ID 0. The root is stored as its own
// parent, so without this it would be listed among its own children, and could be moved or
// deleted.
struct StatementText {
    const char *sql;
    const char *tag; // of its preparation
};

// In the order of PreparedSql.
const StatementText kStatements[] = {
    {"SELECT ID FROM PROC_ENTRY_CREATE(?)", "{CF0606EE-E77A-45C0-B84F-46C97924DB28}"},
    {"DELETE FROM TBL_ENTRIES WHERE (ID=?) AND (ID <> 0)", "{CB4BCA64-C5BA-4ACC-A4C2-B6F534BBB2E8}"},
    {"SELECT Attributes, Created, Modified, Accessed, FileSize, Name, AttachType, ParentID, ID "
     "FROM TBL_ENTRIES WHERE (ParentID=?) AND (ID <> 0)",
     "{6FE6A783-2033-4A3D-8C98-A6EBD3B6D378}"},
    {"UPDATE TBL_ENTRIES SET PARENTID=? WHERE (ID=?) AND (ID <> 0)", "{9B60C069-CD04-49AD-BF59-65EFDFE67D0B}"},
    {"SELECT Attributes, Created, Modified, Accessed, FileSize, Name, AttachType, ParentID "
     "FROM TBL_ENTRIES WHERE (ID=?) AND (ID <> 0)",
     "{DE3375E3-35CF-4376-A43F-7ADBF40CD9F0}"},
    {"UPDATE TBL_ENTRIES SET Attributes=?, Created=?, Modified=?, Accessed=?, FileSize=?, "
     "Name=? WHERE (ID=?) AND (ID <> 0)",
     "{3C5C941E-9E84-44ED-B908-7E403186A101}"},
    {"SELECT ID FROM TBL_ENTRIES WHERE (ParentID=?) AND (ID <> 0)", "{849E4CF4-D704-40CD-BDC3-A1A5FB26177F}"},
    {"SELECT Attach, AttachType FROM TBL_ENTRIES WHERE (ID=?) AND (ID <> 0)", "{55693BF8-63D3-4A86-884D-6280B3269345}"},
    {"UPDATE TBL_ENTRIES SET Attach=?, AttachType=? WHERE (ID=?) AND (ID <> 0)", "{131DC429-D71E-4A00-854A-5ADB8A2EF0A1}"},
    {"SELECT Comment, Properties FROM TBL_ENTRIES WHERE (ID=?) AND (ID <> 0)", "{6AB6711B-53D9-4ED4-9212-D14C5896B2EC}"},
    {"UPDATE TBL_ENTRIES SET Comment=?, Properties=? WHERE (ID=?) AND (ID <> 0)", "{7D075647-22C1-41C3-8745-5832ECC58846}"},
};
// Checks the number only: two swapped rows would still compile, and Statement would hand out the
// wrong one.
static_assert(std::size(kStatements) == static_cast<std::size_t>(PreparedSql::Count));

} // namespace

// Only a pointer to the handle is kept, so the handle must outlive this object.
TQORBContext::TQORBContext(isc_db_handle &database, bool readOnly)
    : m_database(&database), m_readOnly(readOnly), m_transaction(database)
{
    Prepare();
}

// When unique_ptr::reset gets here, the owner's pointer is already null. A hook that uses that
// pointer must run earlier, as TQORBDatabase::Close sees to.
TQORBContext::~TQORBContext() noexcept
{
    Reported(kTagDestroy, [this] {
        CheckOwner();
        Unprepare();
    });
}

void TQORBContext::CheckOwner() const
{
    Q_ASSERT_X(m_owner.load() == std::this_thread::get_id(), "TQORBContext",
               "a thread other than its owner touches the catalogue's attachment");
}

void TQORBContext::StartTransaction()
{
    if (CheckConsistency(*m_database != 0, kTagDatabase)
        && CheckConsistency(!m_transaction.IsActive(), kTagRunning))
        m_transaction.Start(kTagStart, m_readOnly);
}

void TQORBContext::Prepare()
{
    StartTransaction();
    for (std::size_t i = 0; i < m_statements.size(); ++i)
        m_statements[i].Prepare(*m_database, Transaction(), kStatements[i].sql, kStatements[i].tag);
}

void TQORBContext::BeforeCommit()
{
    if (!m_changed || m_readOnly || !m_transaction.IsActive())
        return;
    // Cleared before the hook, which writes through this same context. A hook that called
    // MarkChanged would leave the next transaction marked with no other change in it.
    m_changed = false;
    if (m_beforeCommit)
        m_beforeCommit();
}

void TQORBContext::Unprepare()
{
    BeforeCommit();
    m_transaction.Commit(kTagCommit);
    for (EngineStatement &statement : m_statements)
        statement.Drop();
}

// Tick can end up here, so read out a prepared statement's rows before the next counted operation.
void TQORBContext::Commit()
{
    CheckOwner();
    // The statements belong to the attachment and stay prepared; only the
    // transaction is renewed.
    for (EngineStatement &statement : m_statements)
        statement.CloseCursor();
    // Must come before the commit, so that the hook's write and the changes it stands for are
    // stored together.
    BeforeCommit();
    m_transaction.Commit(kTagCommit);
    StartTransaction();
    m_operations = 0;
}

void TQORBContext::Tick()
{
    // From 0, 999 calls only count; the next reaches 1000, commits the earlier work and leaves 0.
    if (++m_operations >= kOperationsPerCommit)
        Commit();
}

EngineStatement &TQORBContext::Statement(PreparedSql which)
{
    CheckOwner();
    // Callers naming the same value share one statement, so a recursive walk must finish reading
    // its rows before going deeper.
    return m_statements[static_cast<std::size_t>(which)];
}

// Store the returned ID in a row before the next Commit: the engine discards an unassigned blob
// when its transaction ends.
ISC_QUAD TQORBContext::PutBlob(const QByteArray &data)
{
    return EngineBlob::Put(*m_database, Transaction(), data);
}

QByteArray TQORBContext::GetBlob(const ISC_QUAD &id)
{
    return EngineBlob::Get(*m_database, Transaction(), id);
}

} // namespace quorbis
