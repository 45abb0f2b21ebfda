#include "catalogue/QORBDatabase.h"

#include "catalogue/CatalogueAddress.h"
#include "catalogue/CatalogueFileCheck.h"
#include "catalogue/EngineAttachment.h"
#include "catalogue/QORBContext.h"
#include "catalogue/CatalogueText.h"
#include "catalogue/ServerFailure.h"
#include "catalogue/ServerLogins.h"
#include "shell/ErrorReport.h"
#include "shell/WaitIndicator.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorbis {

namespace {

const char kTagDestroy[] = "{6F0B2D8A-C153-4E79-B4A2-9D3E7C1F5B08}";

const char kTagCreateDetach[] = "{8FF5FC8C-4077-4549-A39E-710459D958E4}";
const char kTagCreateAttach[] = "{EC9E4C2D-9E9F-43BF-857E-6DCBD22C4334}";
const char kTagCreateStart[] = "{33DD9841-ED9A-48EB-B55A-B34829DE0A2D}";
const char kTagCreateCommit[] = "{729E1776-7BF1-48DE-912E-65E60E5E077A}";
const char kTagCloseDetach[] = "{2FF479BC-3760-4043-A929-478DCF85BCDC}";
const char kTagCommitOpen[] = "{E51BBE82-4A8B-4AC2-9B6B-C925065CBA4D}";
const char kTagTickOpen[] = "{24C023F7-8503-4857-8B7A-1FCF2B7EB846}";
const char kTagSystemOpen[] = "{AFFBC318-3187-4F68-AC7D-C52D2091B627}";
const char kTagSystemCount[] = "{881BE947-382A-475B-B986-2854AEE4F86E}";
const char kTagSystemCreate[] = "{67178D7B-3EF8-4986-88EB-5CDFC9A8B0A6}";
const char kTagReadValueOpen[] = "{2AB2C3B3-FEAC-4FD5-9D95-86A9CC25AE77}";
const char kTagReadValuePrepare[] = "{2AE84953-3713-4BFA-A434-64F325491677}";
const char kTagReadValueExecute[] = "{A74D4060-4E54-45D3-BFDA-32E4AAF5F370}";
const char kTagReadValueFetch[] = "{728FC94D-D794-4F10-B58C-5A50A9FD3F17}";
const char kTagWriteValueOpen[] = "{0D008604-4BEF-4847-B413-5C540C2E100B}";
const char kTagWriteValuePrepare[] = "{1CD53271-7D81-4E63-A7E3-BE671DDB1B21}";
const char kTagWriteValueExecute[] = "{15D89B8B-4237-4A1D-8278-294E4975B44F}";
const char kTagWriteValueFetch[] = "{4FF7ED07-8E9C-4782-B1B6-ECE35607ED76}";
const char kTagCreateFinalDetach[] = "{4B51B404-2594-427F-85CA-CD2B3F4CF03F}";
const char kTagUpdateExecute[] = "{7EC77270-87A3-4756-8800-C055AD6E8B7E}";
const char kTagCreateSchema[] = "{CC982385-7648-41D5-8277-841B2FBCCC6D}";
const char kTagReadCountPrepare[] = "{3CDE1C59-396F-4C7B-B403-411A47600059}";
const char kTagReadCountExecute[] = "{8C5E3262-0F5C-4BFB-8E3D-F0374356F573}";
const char kTagReadCountFetch[] = "{685F5C9E-FC91-4C08-BE66-41E7C50DF069}";
const char kTagInsertPrepare[] = "{D7BB75CD-E83C-4917-BE90-C92DBD5D67F4}";
const char kTagInsertExecute[] = "{9AB26E5D-E834-4667-8A99-DCBF286CA426}";
const char kTagUpdatePrepare[] = "{4E2BCB8F-A689-48DB-8B06-5D24F8969233}";
const char kTagFileComplete[] = "{BE35D851-283C-4BA1-8445-351FA6378E87}";

// The schema of a new catalogue, after CREATE DATABASE, each committed on its own.
const char *const kSchemaStatements[] = {
    "CREATE TABLE TBL_ENTRIES (  ID          INTEGER NOT NULL,  ParentID    INTEGER NOT NULL,  "
    "Attributes  INTEGER,  Created     TIMESTAMP,  Modified    TIMESTAMP,  Accessed    TIMESTAMP,  "
    "FileSize    NUMERIC(18,0),  Name        VARCHAR(260),  Comment     BLOB SUB_TYPE TEXT "
    "SEGMENT SIZE 64,  Properties  BLOB SUB_TYPE TEXT SEGMENT SIZE 64,  AttachType  CHAR(1),  "
    "Attach      BLOB SEGMENT SIZE 256,  CONSTRAINT PK_ENTRIES PRIMARY KEY (ID),  CONSTRAINT "
    "FK_ENTRIES_PARENTID FOREIGN KEY (ParentID) REFERENCES TBL_ENTRIES(ID)    ON UPDATE CASCADE "
    "   ON DELETE CASCADE)",
    "CREATE GENERATOR GEN_ENTRIES_ID",
    "SET GENERATOR GEN_ENTRIES_ID TO 0",
    "CREATE PROCEDURE PROC_ENTRY_CREATE(ParentID Integer) RETURNS (ID Integer)  AS  BEGIN    "
    "ID = GEN_ID(GEN_ENTRIES_ID, 1);    INSERT INTO TBL_ENTRIES (ID, ParentID) VALUES (:ID, "
    ":ParentID);    SUSPEND;  END",
    "INSERT INTO TBL_ENTRIES (ID, ParentID) VALUES (0, 0)",
};

const char kSystemTableCount[] =
    "SELECT COUNT(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='TBL_SYSTEM'";
const char kSystemTableCreate[] = "CREATE TABLE TBL_SYSTEM (  ID          VARCHAR(20),  "
                                  "ValueStr    VARCHAR(200),  ValueBlob   BLOB SEGMENT SIZE 1024)";
const char kValueCount[] = "SELECT Count(ID) FROM TBL_SYSTEM WHERE ID=?";
const char kValueRead[] = "SELECT ValueStr, ValueBlob FROM TBL_SYSTEM WHERE ID=?";
const char kValueInsert[] = "INSERT INTO TBL_SYSTEM (ID) VALUES (?)";
const char kValueUpdate[] = "UPDATE TBL_SYSTEM SET ValueStr=?, ValueBlob=? WHERE ID=?";

constexpr qsizetype kValueNameBytes = 20;
constexpr qsizetype kValueTextBytes = 200;
const QString kPasswordValue = QStringLiteral("DB_PASSWORD");
const char kChangeCountRead[] = "SELECT FIRST 1 ValueStr FROM TBL_SYSTEM WHERE ID='ChangeCount'";
const char kTagChangeOpen[] = "{5C0F6E2B-93A1-4D7E-8B42-1E7A9D3C6F05}";
const char kTagChangePrepare[] = "{A86D1F37-2B5C-4E90-9F13-6C4B8E2D7A91}";
const char kTagChangeExecute[] = "{3E9B7C21-64D8-4A1F-B5E0-8D2C1F7A9B36}";
const char kTagChangeFetch[] = "{D2F4A819-7C3E-4B65-A0D9-5E8B1C6F2A47}";

QMutex defaultRequestLock;
PasswordRequest defaultRequest;

// A text for an SQL string literal: single quotes doubled.
QByteArray SqlLiteral(const QByteArray &text)
{
    QByteArray quoted = text;
    quoted.replace('\'', "''");
    return '\'' + quoted + '\'';
}

QByteArray CreateStatement(const QString &fileName)
{
    return "CREATE DATABASE " + SqlLiteral(fileName.toUtf8()) + " USER "
           + SqlLiteral(DatabaseAdminUser()) + " PASSWORD " + SqlLiteral(DatabaseAdminPassword())
           + " PAGE_SIZE 4096 DEFAULT CHARACTER SET NONE";
}

// Base64 of the MD5 digest of the password's bytes: 24 characters ending in "==".
QByteArray PasswordHash(const QString &password)
{
    return QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toBase64();
}

// The process's umask, read without changing it (umask() would, for a moment, for
// every thread); the old set-and-restore where /proc cannot tell.
mode_t CurrentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            bool ok = false;
            const uint mask = line.startsWith("Umask:") ? line.mid(6).trimmed().toUInt(&ok, 8) : 0;
            if (ok)
                return static_cast<mode_t>(mask);
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Runs one of the value statements: prepared for this call, dropped after it.
class ValueStatement {
public:
    ValueStatement(TQORBContext &context, const char *sql, const char *prepareTag)
        : m_context(context)
    {
        m_statement.Prepare(context.Database(), context.Transaction(), sql, prepareTag);
    }
    EngineStatement &operator*() { return m_statement; }
    EngineStatement *operator->() { return &m_statement; }
    bool Execute(const char *tag) { return m_statement.Execute(m_context.Transaction(), tag); }

private:
    TQORBContext &m_context;
    EngineStatement m_statement;
};

std::int32_t CountValueRows(TQORBContext &context, const QByteArray &name, const char *prepareTag,
                            const char *executeTag, const char *fetchTag)
{
    ValueStatement count(context, kValueCount, prepareTag);
    count->SetText(0, name);
    if (!count.Execute(executeTag) || !count->Fetch(fetchTag))
        return 0;
    const std::int32_t rows = count->Long(0);
    count->CloseCursor();
    return rows;
}

} // namespace

TQORBDatabase::TQORBDatabase() = default;

TQORBDatabase::~TQORBDatabase() noexcept
{
    Reported(kTagDestroy, [this] {
        Close();
    });
}

namespace {

// A name beside path that no file has: path, a dot and random letters.
QString UnusedNameBeside(const QString &path)
{
    constexpr int kTries = 20;
    for (int i = 0; i < kTries; ++i) {
        const QString name = QStringLiteral("%1.new-%2").arg(path).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        struct stat info {};
        if (::lstat(QFile::encodeName(name).constData(), &info) != 0 && errno == ENOENT)
            return name;
    }
    return {};
}

// The catalogue's tables in a new empty database; false when the engine refused a
// step (reported).
bool AddSchema(EngineAttachment &attachment)
{
    for (const char *sql : kSchemaStatements) {
        EngineTransaction transaction(attachment.Handle());
        if (!transaction.Start(kTagCreateStart) || !transaction.ExecuteImmediate(sql, kTagCreateSchema)
            || !transaction.Commit(kTagCreateCommit))
            return false;
    }
    return true;
}

bool AddSystemTable(EngineAttachment &attachment)
{
    EngineTransaction transaction(attachment.Handle());
    return transaction.Start(kTagCreateStart) && transaction.ExecuteImmediate(kSystemTableCreate, kTagSystemCreate)
           && transaction.Commit(kTagCreateCommit);
}

// A new file at path with the catalogue's schema; false when the engine refused any
// step (each refusal reported).
bool CreateEmptyCatalogue(const QString &path)
{
    EngineAttachment attachment;
    {
        const WaitScope wait;
        EngineStatus status;
        if (!attachment.Create(CreateStatement(path), status))
            return false;
    }
    attachment.Detach(kTagCreateDetach);
    const WaitScope wait;
    EngineStatus status;
    attachment.Attach(path, status);
    if (!CheckStatus(status, kTagCreateAttach))
        return false;
    if (!AddSchema(attachment))
        return false;
    attachment.Detach(kTagCreateFinalDetach);
    return true;
}

TQORBDatabase::OpenResult OpenResultOf(const EngineStatus &status)
{
    using Result = TQORBDatabase::OpenResult;
    switch (ClassifyServerFailure(status)) {
    case ServerFailure::LoginRefused: return Result::ServerLoginRefused;
    case ServerFailure::UnknownHost: return Result::ServerUnknownHost;
    case ServerFailure::NotListening: return Result::ServerNotListening;
    case ServerFailure::CatalogueMissing: return Result::ServerCatalogueMissing;
    case ServerFailure::ConnectionLost: return Result::ServerLost;
    case ServerFailure::None: break;
    }
    return Result::NotCatalogue;
}

// A new catalogue on a server. The file is made in place: a client cannot build it
// under another name and rename it there, and the engine refuses to create over a
// file that exists, so a catalogue others share is never replaced.
TQORBDatabase::OpenResult CreateServerCatalogue(const CatalogueAddress &address)
{
    EngineAttachment attachment;
    const WaitScope wait;
    EngineStatus status;
    if (!attachment.CreateServer(address.Name(), ServerLogins::For(address.Server()), status))
        return OpenResultOf(status);
    // The values table too: clients opening a new shared catalogue at once would
    // each try to add it, and all but one would fail. A half-made catalogue goes.
    if (!AddSchema(attachment) || !AddSystemTable(attachment)) {
        attachment.Drop();
        return TQORBDatabase::OpenResult::NotCatalogue;
    }
    attachment.Detach(kTagCreateFinalDetach);
    return TQORBDatabase::OpenResult::Opened;
}

bool CreateLocalCatalogue(const QString &fileName)
{
    const QString path = QFileInfo(fileName).absoluteFilePath();
    // A catalogue in use stays as it is (replacing it would take it from under its
    // user); a read-only file too.
    if (QFileInfo::exists(path)
        && (!TQORBDatabase::CanOpenExclusive(path) || !QFileInfo(path).permission(QFile::WriteOwner)))
        return false;
    // Built under a name of its own and renamed at the end: a run that fails (a full
    // disk) or is killed leaves the file in the way as it was and no partial catalogue.
    const QString building = UnusedNameBeside(path);
    if (building.isEmpty())
        return false;
    if (!CreateEmptyCatalogue(building)) {
        QFile::remove(building);
        return false;
    }
    // The engine makes new files 0660 whatever the umask; a catalogue is an ordinary
    // file of its user and gets the mode any other new file would.
    const QByteArray encoded = QFile::encodeName(building);
    ::chmod(encoded.constData(), 0666 & ~CurrentUmask());
    if (::rename(encoded.constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(building);
        return false;
    }
    return true;
}

} // namespace

bool TQORBDatabase::CreateDatabase(const QString &fileName)
{
    return CreateDatabaseResult(fileName) == OpenResult::Opened;
}

TQORBDatabase::OpenResult TQORBDatabase::CreateDatabaseResult(const QString &fileName)
{
    if (const auto address = CatalogueAddress::Parse(fileName))
        return CreateServerCatalogue(*address);
    return CreateLocalCatalogue(fileName) ? OpenResult::Opened : OpenResult::NotCatalogue;
}

bool TQORBDatabase::CanOpenExclusive(const QString &fileName)
{
    if (CatalogueAddress::IsServerName(fileName))
        return true;
    // The embedded engine holds an flock() on every file it has attached (exclusive
    // in its default Super mode, shared in the others). Asking for an exclusive
    // lock on a descriptor of our own therefore tells, for this process and all
    // others, whether the file is attached right now; flock locks belong to the
    // open file description, so closing ours leaves the engine's alone.
    // A file that cannot be written is asked through a read-only descriptor (an
    // flock needs no write access there; where locks are emulated, as on NFS, an
    // exclusive one may, which is why writing is tried first).
    const QByteArray path = QFile::encodeName(fileName);
    int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EROFS || errno == EACCES || errno == EPERM))
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

bool TQORBDatabase::IsReadOnlyFile(const QString &fileName)
{
    if (CatalogueAddress::IsServerName(fileName))
        return false;
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    const bool unwritable = errno == EROFS || errno == EACCES || errno == EPERM;
    return unwritable && ::access(path.constData(), R_OK) == 0;
}

PasswordRequest TQORBDatabase::SetDefaultPasswordRequest(PasswordRequest request)
{
    QMutexLocker lock(&defaultRequestLock);
    std::swap(defaultRequest, request);
    return request;
}

void TQORBDatabase::SetPasswordRequest(PasswordRequest request)
{
    m_passwordRequest = std::move(request);
}

QString TQORBDatabase::RequestPassword() const
{
    PasswordRequest request = m_passwordRequest;
    if (!request) {
        QMutexLocker lock(&defaultRequestLock);
        request = defaultRequest;
    }
    // A cancelled request counts as the empty password.
    QString password;
    if (!request || !request(m_fileName, password))
        password.clear();
    return password;
}

bool TQORBDatabase::Attach(const QString &path, const QString &fileName, Access access)
{
    auto attachment = std::make_unique<EngineAttachment>();
    EngineStatus status;
    {
        const WaitScope wait;
        if (!attachment->Attach(path, status))
            return false;
    }
    m_attachment = std::move(attachment);
    m_context = std::make_unique<TQORBContext>(m_attachment->Handle(), access == Access::ReadOnly);
    m_context->SetBeforeCommit([this] { BumpChangeCount(); });
    m_fileName = fileName;
    return true;
}

namespace {

// Why a file that is not free to attach cannot be: gone, unreadable or in use.
TQORBDatabase::OpenResult WhyNotFree(const QString &path)
{
    using Result = TQORBDatabase::OpenResult;
    if (!QFileInfo::exists(path))
        return Result::Missing;
    const QByteArray encoded = QFile::encodeName(path);
    return ::access(encoded.constData(), R_OK) != 0 ? Result::NoPermission : Result::InUse;
}

// The engine keeps its lock files in one folder; when that cannot be written no
// catalogue can be attached, whatever the file.
bool LockFolderUsable()
{
    const QByteArray folder = qgetenv("FIREBIRD_LOCK");
    if (folder.isEmpty() || !QFileInfo::exists(QFile::decodeName(folder)))
        return true; // the engine's own default, or a folder it makes
    return ::access(folder.constData(), R_OK | W_OK | X_OK) == 0;
}

} // namespace

QString TQORBDatabase::OpenResultText(OpenResult result)
{
    switch (result) {
    case OpenResult::Opened: return {};
    case OpenResult::Missing: return QStringLiteral("The file does not exist.");
    case OpenResult::NoPermission: return QStringLiteral("You have no permission to read the file.");
    case OpenResult::InUse: return QStringLiteral("The catalogue is in use by another process.");
    case OpenResult::NotCatalogue: return QStringLiteral("The file is not a catalogue, or it is damaged.");
    case OpenResult::LockFolder:
        return QStringLiteral("The database engine's lock folder cannot be written.");
    case OpenResult::PasswordRefused: return QStringLiteral("The password is wrong.");
    case OpenResult::PasswordNeeded: return QStringLiteral("The catalogue is protected by a password.");
    case OpenResult::ReadOnlyFile:
        return QStringLiteral("The file cannot be written: it lies on read-only media, or you have no "
                              "permission to write it.");
    case OpenResult::Damaged:
        return QStringLiteral("The catalogue is damaged and is not opened for writing: repair it first.");
    case OpenResult::CopyFailed:
        return QStringLiteral("The file cannot be written, and no private copy of it could be made to "
                              "read it (is the temporary folder full?).");
    case OpenResult::ServerLoginRefused: return ServerFailureText(ServerFailure::LoginRefused);
    case OpenResult::ServerUnknownHost: return ServerFailureText(ServerFailure::UnknownHost);
    case OpenResult::ServerNotListening: return ServerFailureText(ServerFailure::NotListening);
    case OpenResult::ServerCatalogueMissing: return ServerFailureText(ServerFailure::CatalogueMissing);
    case OpenResult::ServerLost: return ServerFailureText(ServerFailure::ConnectionLost);
    }
    return {};
}

QString TQORBDatabase::OpenResultKey(OpenResult result)
{
    switch (result) {
    case OpenResult::ServerLoginRefused: return ServerFailureKey(ServerFailure::LoginRefused);
    case OpenResult::ServerUnknownHost: return ServerFailureKey(ServerFailure::UnknownHost);
    case OpenResult::ServerNotListening: return ServerFailureKey(ServerFailure::NotListening);
    case OpenResult::ServerCatalogueMissing: return ServerFailureKey(ServerFailure::CatalogueMissing);
    case OpenResult::ServerLost: return ServerFailureKey(ServerFailure::ConnectionLost);
    default: return {};
    }
}

bool TQORBDatabase::Open(const QString &fileName, Access access)
{
    Close();
    if (const auto address = CatalogueAddress::Parse(fileName)) {
        if (!AttachServer(address->Name(), access))
            return false;
        return CheckOpenedPassword();
    }
    const QString path = QFileInfo(fileName).absoluteFilePath();
    if (!CanOpenExclusive(path)) {
        m_openResult = WhyNotFree(path);
        return false;
    }
    const bool readOnlyFile = IsReadOnlyFile(path);
    if (readOnlyFile && access == Access::ReadWrite) {
        m_openResult = OpenResult::ReadOnlyFile;
        return false;
    }
    // A file cut short is reported; it is attached only for reading, since any
    // write would grow it with new pages behind the hole.
    if (!CheckFileComplete(path, kTagFileComplete) && access == Access::ReadWrite) {
        m_openResult = OpenResult::Damaged;
        return false;
    }
    if (readOnlyFile) {
        if (!AttachCopy(path))
            return false;
    } else if (!Attach(path, path, access)) {
        m_openResult = LockFolderUsable() ? OpenResult::NotCatalogue : OpenResult::LockFolder;
        return false;
    }
    return CheckOpenedPassword();
}

bool TQORBDatabase::CheckOpenedPassword()
{
    m_openResult = OpenResult::Opened;
    EnsureSystemTable();
    if (CheckPassword(QString()))
        return true;
    if (CheckPassword(RequestPassword()))
        return true;
    Close();
    m_openResult = OpenResult::PasswordRefused;
    return false;
}

bool TQORBDatabase::AttachServer(const QString &address, Access access)
{
    auto attachment = std::make_unique<EngineAttachment>();
    EngineStatus status;
    {
        const WaitScope wait;
        const auto parsed = CatalogueAddress::Parse(address);
        if (!attachment->AttachServer(address, ServerLogins::For(parsed ? parsed->Server() : QString()), status)) {
            m_openResult = OpenResultOf(status);
            return false;
        }
    }
    m_attachment = std::move(attachment);
    m_context = std::make_unique<TQORBContext>(m_attachment->Handle(), access == Access::ReadOnly);
    m_fileName = address;
    m_onServer = true;
    return true;
}

bool TQORBDatabase::AttachCopy(const QString &path)
{
    // A copy costs time and temporary space for a large catalogue, but it is the
    // one way to read a file the engine may not write.
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quorbis-read-only-XXXXXX"));
    const QString copy = folder->filePath(QFileInfo(path).fileName());
    if (!folder->isValid() || !QFile::copy(path, copy)
        || !QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner)) {
        m_openResult = OpenResult::CopyFailed;
        return false;
    }
    if (!Attach(copy, path, Access::ReadOnly)) {
        m_openResult = LockFolderUsable() ? OpenResult::NotCatalogue : OpenResult::LockFolder;
        return false;
    }
    m_copyFolder = std::move(folder);
    return true;
}

void TQORBDatabase::AdoptOnThisThread()
{
    if (m_context)
        m_context->Adopt();
}

void TQORBDatabase::Close()
{
    if (!m_attachment)
        return;
    if (m_context)
        m_context->BeforeCommit(); // while m_context still names it
    m_context.reset();
    m_folderTotals.reset();
    {
        const WaitScope wait;
        m_attachment->Detach(kTagCloseDetach);
    }
    m_attachment.reset();
    m_copyFolder.reset();
    m_fileName.clear();
    m_onServer = false;
}

bool TQORBDatabase::Answers()
{
    if (!IsOpen())
        return false;
    const char items[] = {isc_info_attachment_id, isc_info_end};
    char answer[32];
    EngineStatus status;
    isc_database_info(status.Vector(), &m_attachment->Handle(), sizeof items, items, sizeof answer, answer);
    return !status.Failed();
}

bool TQORBDatabase::IsOpen() const
{
    return m_attachment && m_attachment->IsAttached();
}

void TQORBDatabase::Commit()
{
    if (CheckConsistency(m_context != nullptr, kTagCommitOpen))
        m_context->Commit();
}

void TQORBDatabase::Tick()
{
    if (!CheckConsistency(m_context != nullptr, kTagTickOpen))
        return;
    m_context->Tick();
    EntriesChanged(); // after the tick: its commit belongs to the writes before it
}

void TQORBDatabase::EntriesChanged()
{
    m_folderTotals.reset();
    MarkChanged();
}

void TQORBDatabase::MarkChanged()
{
    if (m_context)
        m_context->MarkChanged();
}

const QString TQORBDatabase::kChangeCountValue = QStringLiteral("ChangeCount");

QString TQORBDatabase::ChangeCount()
{
    if (!CheckConsistency(m_context != nullptr, kTagChangeOpen) || m_noSystemTable)
        return {};
    ValueStatement read(*m_context, kChangeCountRead, kTagChangePrepare);
    if (!read.Execute(kTagChangeExecute) || !read->Fetch(kTagChangeFetch))
        return {};
    const QString value = QString::fromUtf8(read->Text(0));
    read->CloseCursor();
    return value;
}

void TQORBDatabase::BumpChangeCount()
{
    // A counter older writers left alone still moves on: the random part changes.
    const QString current = ChangeCount();
    const qulonglong count = current.section(QLatin1Char('-'), 0, 0).toULongLong() + 1;
    const QString next = QStringLiteral("%1-%2").arg(count).arg(
        QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    StoreValue(kChangeCountValue, nullptr, next);
}

void TQORBDatabase::KeepTogether(int count)
{
    if (m_context && m_context->OperationCount() + count >= TQORBContext::kOperationsPerCommit)
        m_context->Commit();
}

std::int64_t TQORBDatabase::TransactionNumber() const
{
    return m_context ? m_context->RunningTransaction().Number() : 0;
}

void TQORBDatabase::EnsureSystemTable()
{
    if (!CheckConsistency(m_context != nullptr, kTagSystemOpen))
        return;
    EngineTransaction &transaction = m_context->RunningTransaction();
    m_noSystemTable = false;
    // A failed count (reported) may mean a damaged file: nothing is added to it.
    if (transaction.ExecuteCount(kSystemTableCount, kTagSystemCount) != 0)
        return;
    if (m_context->IsReadOnly()) {
        m_noSystemTable = true;
        return;
    }
    transaction.ExecuteImmediate(kSystemTableCreate, kTagSystemCreate);
    Commit();
}

QString TQORBDatabase::ReadValue(const QString &name, QByteArray *blob)
{
    if (blob)
        blob->clear();
    if (!CheckConsistency(m_context != nullptr, kTagReadValueOpen) || m_noSystemTable)
        return {};
    const QByteArray key = CutUtf8(name, kValueNameBytes);
    if (CountValueRows(*m_context, key, kTagReadCountPrepare, kTagReadCountExecute,
                       kTagReadCountFetch) == 0)
        return {};
    ValueStatement read(*m_context, kValueRead, kTagReadValuePrepare);
    read->SetText(0, key);
    if (!read.Execute(kTagReadValueExecute) || !read->Fetch(kTagReadValueFetch))
        return {};
    const QString text = QString::fromUtf8(read->Text(0));
    if (blob && !read->IsNull(1))
        *blob = m_context->GetBlob(read->Blob(1));
    read->CloseCursor();
    return text;
}

void TQORBDatabase::WriteValue(const QString &name, const QByteArray *blob, const QString &text)
{
    MarkChanged();
    StoreValue(name, blob, text);
}

void TQORBDatabase::StoreValue(const QString &name, const QByteArray *blob, const QString &text)
{
    if (!CheckConsistency(m_context != nullptr, kTagWriteValueOpen))
        return;
    const QByteArray key = CutUtf8(name, kValueNameBytes);
    ISC_QUAD blobId{};
    const bool hasBlob = blob && !blob->isEmpty();
    if (hasBlob)
        blobId = m_context->PutBlob(*blob);
    if (CountValueRows(*m_context, key, kTagWriteValuePrepare, kTagWriteValueExecute,
                       kTagWriteValueFetch) == 0) {
        ValueStatement insert(*m_context, kValueInsert, kTagInsertPrepare);
        insert->SetText(0, key);
        insert.Execute(kTagInsertExecute);
    }
    ValueStatement update(*m_context, kValueUpdate, kTagUpdatePrepare);
    update->SetText(0, CutUtf8(text, kValueTextBytes));
    update->SetBlob(1, hasBlob ? &blobId : nullptr);
    update->SetText(2, key);
    update.Execute(kTagUpdateExecute);
}

void TQORBDatabase::SetPassword(const QString &password)
{
    WriteValue(kPasswordValue, nullptr,
               password.isEmpty() ? QString() : QString::fromLatin1(PasswordHash(password)));
}

bool TQORBDatabase::CheckPassword(const QString &password)
{
    const QByteArray stored = ReadValue(kPasswordValue).toUtf8();
    if (stored.isEmpty())
        return true;
    return PasswordHash(password) == stored.left(24);
}

} // namespace quorbis
