#include "cli/CliCatalogue.h"

#include "cli/CliOutput.h"
#include "shell/ErrorReport.h"

#include <QFileInfo>
#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// Restores the terminal's echo when the prompt ends, whatever happens.
class TEchoOff {
public:
    TEchoOff()
    {
        m_active = ::tcgetattr(STDIN_FILENO, &m_saved) == 0;
        if (!m_active)
            return;
        termios quiet = m_saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~TEchoOff()
    {
        if (m_active)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
    }
    TEchoOff(const TEchoOff &) = delete;
    TEchoOff &operator=(const TEchoOff &) = delete;

private:
    termios m_saved{};
    bool m_active = false;
};

QString PromptPassword(const QString &fileName)
{
    std::fprintf(stderr, "Password for %s: ", QFileInfo(fileName).fileName().toUtf8().constData());
    std::fflush(stderr);
    std::string line;
    {
        const TEchoOff echoOff;
        for (int c = std::fgetc(stdin); c != EOF && c != '\n'; c = std::fgetc(stdin))
            line.push_back(static_cast<char>(c));
    }
    std::fputc('\n', stderr);
    return QString::fromStdString(line);
}

// What happened to the password request during Open.
struct TPasswordState {
    bool asked = false;
    bool missing = false; // asked, but no password could be had
};

} // namespace

std::unique_ptr<TQORBDatabase> OpenCatalogue(const CliContext &context, const QString &fileName)
{
    if (!QFileInfo(fileName).isFile())
        throw QrbError(QStringLiteral("no such catalogue: %1").arg(fileName));
    if (!TQORBDatabase::CanOpenExclusive(fileName))
        throw QrbError(QStringLiteral("the catalogue is in use or cannot be written: %1").arg(fileName));

    auto db = std::make_unique<TQORBDatabase>();
    TPasswordState state;
    db->SetPasswordRequest([&context, &state](const QString &name, QString &password) {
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
    });
    if (db->Open(fileName))
        return db;
    if (state.missing)
        throw QrbError(QStringLiteral("the catalogue is protected by a password; give it with "
                                      "--password or QRB_PASSWORD: %1").arg(fileName));
    if (state.asked)
        throw QrbError(QStringLiteral("wrong password for %1").arg(fileName));
    throw QrbError(QStringLiteral("not a catalogue that can be opened: %1").arg(fileName));
}

TQORBFilePtr ReadWholeEntry(TQORBDatabase &db, std::int32_t id)
{
    TQORBFilePtr file = TQORBFile::Acquire(id);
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
    auto db = OpenCatalogue(context, args.Positional(0));
    if (id != 0)
        ReadWholeEntry(*db, id);
    return db;
}

bool IsInBranch(TQORBDatabase &db, std::int32_t candidate, std::int32_t id)
{
    TQORBFileList chain;
    db.ReadChain(candidate, chain);
    for (const TQORBFilePtr &item : chain) {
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
    for (const TQORBFilePtr &file : list) {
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
        .arg(DateTimeText(file.Modified), file.Name);
}
