#include "cli/CliCatalogue.h"

#include "catalogue/CatalogueAddress.h"
#include "catalogue/CatalogueValidation.h"
#include "catalogue/ServerLogins.h"
#include "cli/CliFailureWatch.h"
#include "cli/CliPathArgument.h"
#include "cli/CliOutput.h"
#include "shell/ErrorReport.h"

#include <QFileInfo>
#include <cstdio>
#include <string>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace quorbis {

namespace {

// Restores the terminal's echo when the prompt ends, whatever happens.
class EchoOff {
public:
    EchoOff()
    {
        m_active = ::tcgetattr(STDIN_FILENO, &m_saved) == 0;
        if (!m_active)
            return;
        termios quiet = m_saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~EchoOff()
    {
        if (m_active)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

private:
    termios m_saved{};
    bool m_active = false;
};

// Waits until a line can be read or Ctrl+C was pressed; Ctrl+C never interrupts this
// thread (another one takes it), so the prompt looks at the flag between short waits.
bool WaitForInputLine()
{
    constexpr int kPollMs = 100;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (!CliCancelRequested()) {
        if (::poll(&input, 1, kPollMs) > 0)
            return true;
    }
    return false;
}

QString PromptPassword(const QString &fileName)
{
    return PromptLine(QStringLiteral("Password for %1: ").arg(QFileInfo(fileName).fileName()));
}

} // namespace

QString PromptLine(const QString &prompt)
{
    std::string line;
    bool cancelled = false;
    {
        // Echo goes off before the prompt shows: what is typed once it shows is
        // neither echoed nor flushed away by the switch.
        const EchoOff echoOff;
        std::fputs(prompt.toUtf8().constData(), stderr);
        std::fflush(stderr);
        cancelled = !WaitForInputLine();
        char c = 0;
        while (!cancelled && ::read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
            line.push_back(c);
    }
    std::fputc('\n', stderr);
    if (cancelled)
        throw CliCancelled();
    return QString::fromStdString(line);
}

void SetCliServerLogin(const CliContext &context)
{
    ServerLogins::SetDefault({context.user, context.password});
}

void PrepareServerLogin(const CliContext &context, const QString &fileName)
{
    const auto address = CatalogueAddress::Parse(fileName);
    if (!address || context.passwordGiven || !::isatty(STDIN_FILENO))
        return;
    ServerLogin login = ServerLogins::For(address->Server());
    if (!login.password.isEmpty())
        return;
    login.password = PromptLine(QStringLiteral("Password of %1 on %2: ").arg(login.user, address->Server()));
    ServerLogins::Set(address->Server(), login);
}

PasswordRequest CliPasswordRequest(const CliContext &context, CliPasswordState &state)
{
    return [&context, &state](const QString &name, QString &password) {
        state.asked = true;
        if (context.passwordGiven) {
            password = context.password;
            return true;
        }
        if (::isatty(STDIN_FILENO)) {
            password = PromptPassword(name);
            return true;
        }
        state.missing = true;
        return false;
    };
}

void ThrowOpenRefused(const CliPasswordState &state, const QString &fileName, TQORBDatabase::OpenResult result)
{
    using Result = TQORBDatabase::OpenResult;
    switch (result) {
    case Result::ServerLoginRefused:
        throw QrbError(QStringLiteral("%1: %2 Give the user with --user or QRB_USER and the password with "
                                      "QRB_PASSWORD or --password-file.")
                           .arg(fileName, TQORBDatabase::OpenResultText(result)));
    case Result::ServerUnknownHost:
    case Result::ServerNotListening:
    case Result::ServerCatalogueMissing:
    case Result::ServerLost:
        throw QrbError(QStringLiteral("%1: %2").arg(fileName, TQORBDatabase::OpenResultText(result)));
    default: break;
    }
    if (state.missing)
        throw QrbError(QStringLiteral("the catalogue is protected by a password; give it with "
                                      "--password or QRB_PASSWORD: %1").arg(fileName));
    if (state.asked)
        throw QrbError(QStringLiteral("wrong password for %1").arg(fileName));
    throw QrbError(QStringLiteral("not a catalogue that can be opened: %1").arg(fileName));
}

void CheckCatalogueFree(const QString &fileName, CliAccess access)
{
    CheckEngineCanName(fileName);
    // A catalogue on a server is shared by its clients under the server's locking.
    if (CatalogueAddress::IsServerName(fileName))
        return;
    if (!QFileInfo(fileName).isFile())
        throw QrbError(QStringLiteral("no such catalogue: %1").arg(fileName));
    if (access == CliAccess::Write && TQORBDatabase::IsReadOnlyFile(fileName))
        throw QrbError(QStringLiteral("the catalogue cannot be written: it lies on read-only media or you have "
                                      "no permission to write it; only reading commands can open it: %1")
                           .arg(fileName));
    if (!TQORBDatabase::CanOpenExclusive(fileName))
        throw QrbError(QStringLiteral("the catalogue is in use or cannot be read: %1").arg(fileName));
}

namespace {

// A damaged file is refused before the engine writes to it: first the look at its
// fixed pages (the engine's validation walks such a file without end), then the
// engine's own validation, which changes nothing and takes well under a second on
// a catalogue of 200 000 entries. 'qrb repair' mends what either finds, also what a
// process killed while writing leaves behind, so refusing it shuts no one out.
void CheckNotDamaged(const QString &fileName)
{
    // The server's own file: neither its pages nor a child validation can reach it.
    if (CatalogueAddress::IsServerName(fileName))
        return;
    const ValidationResult validation = ValidateCatalogue(fileName, ValidationMode::Check, CliCancelRequested);
    if (validation.outcome == ValidationResult::Outcome::Stopped)
        throw CliCancelled();
    // A file the engine refuses to validate is left to the open, which says why.
    if (validation.outcome == ValidationResult::Outcome::Damaged)
        throw QrbError(QStringLiteral("the catalogue is damaged (%1) and was not changed: run 'qrb repair %2' first")
                           .arg(validation.report.join(QStringLiteral("; ")), fileName));
}

} // namespace

std::unique_ptr<TQORBDatabase> OpenCatalogue(const CliContext &context, const QString &fileName,
                                             CliAccess access)
{
    CheckCatalogueFree(fileName, access);
    PrepareServerLogin(context, fileName);
    if (access == CliAccess::Write)
        CheckNotDamaged(fileName);
    auto db = std::make_unique<TQORBDatabase>();
    CliPasswordState state;
    db->SetPasswordRequest(CliPasswordRequest(context, state));
    const bool readOnly = access == CliAccess::Read;
    const bool opened =
        db->Open(fileName, readOnly ? TQORBDatabase::Access::ReadOnly : TQORBDatabase::Access::ReadWrite);
    if (opened && db->IsReadOnlyCopy())
        context.err << "qrb: the catalogue is read-only; it is read from a private copy: " << fileName
                    << Qt::endl;
    // What the engine (or the file check) reported while opening makes the file
    // suspect: a reading command goes on read-only and fails at its end, a
    // writing one stops before its first change.
    if (opened && (readOnly || CliFailureCount() == 0))
        return db;
    if (CliFailureCount() > 0 && !readOnly) {
        db->Close();
        throw QrbError(QStringLiteral("%1; the catalogue may be damaged and was not changed: "
                                      "run 'qrb repair %2' first")
                           .arg(CliFirstFailure(), fileName));
    }
    ThrowOpenRefused(state, fileName, db->LastOpenResult());
}

void ThrowIfWriteFailed(std::unique_ptr<TQORBDatabase> &db)
{
    if (CliFailureCount() == 0)
        return;
    [[maybe_unused]] TQORBDatabase *abandoned = db.release(); // never closed: see above
    ThrowIfFailureReported();
}

FilePtr ReadWholeEntry(TQORBDatabase &db, std::int32_t id)
{
    FilePtr file = TQORBFile::Acquire(id);
    if (id == 0 || !db.ReadEntry(*file))
        throw QrbError(QStringLiteral("no entry with ID %1").arg(id));
    db.ReadNotes(*file);
    db.ReadAttach(*file);
    return file;
}

std::unique_ptr<TQORBDatabase> OpenBranch(const CliContext &context, const CliArgs &args, std::int32_t &id)
{
    if (args.Positional().isEmpty() || args.Positional().size() > 2)
        throw CliUsageError(QStringLiteral("give the catalogue and at most one ID"));
    id = args.IdAt(1, 0);
    auto db = OpenCatalogue(context, args.Positional(0), CliAccess::Read);
    if (id != 0)
        ReadWholeEntry(*db, id);
    return db;
}

QString CheckedCaption(const QString &caption)
{
    if (caption.trimmed().isEmpty())
        throw QrbError(QStringLiteral("the name must not be empty or blank"));
    const qsizetype bytes = caption.toUtf8().size();
    if (bytes > TQORBDatabase::kNameBytes)
        throw QrbError(QStringLiteral("the name is %1 bytes long in UTF-8; a catalogue keeps at most %2")
                           .arg(bytes)
                           .arg(TQORBDatabase::kNameBytes));
    return caption;
}

bool IsInBranch(TQORBDatabase &db, std::int32_t candidate, std::int32_t id)
{
    TQORBFileList chain;
    db.ReadChain(candidate, chain);
    for (const FilePtr &item : chain) {
        if (item->ID == id)
            return true;
    }
    return false;
}

void ReadSortedChildren(TQORBDatabase &db, std::int32_t parentId, bool whole, TQORBFileList &list)
{
    db.ReadChildren(parentId, list);
    list.Sort();
    if (!whole)
        return;
    for (const FilePtr &file : list) {
        db.ReadNotes(*file);
        db.ReadAttach(*file);
    }
}

QString EntryLine(const TQORBFile &file)
{
    return QStringLiteral("%1\t%2\t%3\t%4\t%5")
        .arg(file.ID)
        .arg(file.IsFolder() ? QStringLiteral("D") : QStringLiteral("-"))
        .arg(file.FileSize)
        .arg(DateTimeText(file.Modified), TextName(file.Name));
}

} // namespace quorbis
