#include "catalogue/CatalogueValidation.h"

#include "catalogue/CatalogueFileCheck.h"
#include "catalogue/EngineAttachment.h"
#include "catalogue/EngineRebuild.h"
#include "catalogue/EngineStatus.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace quorbis {

namespace {

// The child's command line: PROGRAM kChildArgument check|mend FILE PARENT-PID, or
// PROGRAM kChildArgument rebuild FILE PARENT-PID BACKUP TARGET. The engine's user
// and password go through the environment, which other users cannot read.
constexpr char kChildArgument[] = "--quorbis-engine-validation";
constexpr char kCheckMode[] = "check";
constexpr char kMendMode[] = "mend";
constexpr char kRebuildMode[] = "rebuild";
constexpr char kUserVariable[] = "QUORBIS_ENGINE_USER";
constexpr char kPasswordVariable[] = "QUORBIS_ENGINE_PASSWORD";

// The child's verdict on stdout, one line each, among whatever the engine itself
// may print: "count ITEM N" for each count of errors, "refused TEXT", "done".
constexpr char kVerdictPrefix[] = "quorbis-verdict ";

constexpr int kChildRefused = 3;
constexpr int kChildOrphaned = 4;
constexpr int kPollMs = 100;

// The engine's counts of errors after a validating attach, with their names.
struct ErrorCount {
    char item;
    const char *name;
};
constexpr ErrorCount kErrorCounts[] = {
    {isc_info_page_errors, "page errors"},
    {isc_info_record_errors, "record errors"},
    {isc_info_bpage_errors, "blob page errors"},
    {isc_info_dpage_errors, "data page errors"},
    {isc_info_ipage_errors, "index page errors"},
    {isc_info_ppage_errors, "pointer page errors"},
    {isc_info_tpage_errors, "transaction page errors"},
};

// ---- the child ----------------------------------------------------------------

void AppendItem(std::string &buffer, char item, const std::string &value)
{
    buffer.push_back(item);
    buffer.push_back(static_cast<char>(std::min<std::size_t>(value.size(), 255)));
    buffer.append(value.substr(0, 255));
}

std::string VerifyParameterBuffer(bool check)
{
    const char *user = std::getenv(kUserVariable);
    const char *password = std::getenv(kPasswordVariable);
    std::string buffer(1, static_cast<char>(isc_dpb_version1));
    AppendItem(buffer, isc_dpb_user_name, user ? user : "");
    AppendItem(buffer, isc_dpb_password, password ? password : "");
    // Mending is the engine's repair: pages and records whose damage it finds are
    // marked so that reading passes them over (and a backup can then be made).
    std::uint32_t flags = isc_dpb_pages | isc_dpb_records;
    flags |= check ? isc_dpb_no_update : isc_dpb_repair;
    buffer.push_back(static_cast<char>(isc_dpb_verify));
    buffer.push_back(4);
    for (int i = 0; i < 4; ++i)
        buffer.push_back(static_cast<char>((flags >> (8 * i)) & 0xFF));
    return buffer;
}

int ReportRefusal(const EngineStatus &status)
{
    const QByteArray text = status.Messages().simplified().toUtf8();
    std::printf("%srefused %s (SQL code %ld)\n", kVerdictPrefix, text.constData(), status.SqlCode());
    return kChildRefused;
}

// The engine validates the whole file while it attaches it for verification, and
// then answers the counts of what it found as database information.
int ValidateInThisProcess(const char *path, bool check)
{
    const std::string dpb = VerifyParameterBuffer(check);
    EngineStatus status;
    isc_db_handle handle = 0;
    isc_attach_database(status.Vector(), 0, path, &handle, static_cast<short>(dpb.size()), dpb.data());
    if (status.Failed())
        return ReportRefusal(status);
    std::vector<char> items;
    for (const ErrorCount &count : kErrorCounts)
        items.push_back(count.item);
    items.push_back(isc_info_end);
    char answer[512] = {};
    isc_database_info(status.Vector(), &handle, static_cast<short>(items.size()), items.data(), sizeof answer,
                      answer);
    const int code = status.Failed() ? ReportRefusal(status) : 0;
    for (const char *at = answer; code == 0 && at + 3 <= answer + sizeof answer && *at != isc_info_end;) {
        const char item = *at;
        const auto length = static_cast<short>(isc_vax_integer(at + 1, 2));
        if (length < 0 || at + 3 + length > answer + sizeof answer)
            break;
        const long value = isc_vax_integer(at + 3, length);
        std::printf("%scount %d %ld\n", kVerdictPrefix, item, value);
        at += 3 + length;
    }
    EngineStatus detached;
    isc_detach_database(detached.Vector(), &handle);
    // Mending may drop a damaged page that held the top row. A file the engine
    // cannot read it from is left to the check after the mending, which finds why.
    if (code == 0 && !check) {
        const char *user = std::getenv(kUserVariable);
        const char *password = std::getenv(kPasswordVariable);
        RestoreTopRow(path, user ? user : "", password ? password : "");
    }
    if (code == 0)
        std::printf("%sdone\n", kVerdictPrefix);
    std::fflush(stdout);
    return code;
}

// The whole file through the engine's backup and restore into a new one.
[[noreturn]] void RebuildInThisProcess(const char *path, const char *backup, const char *target)
{
    const char *user = std::getenv(kUserVariable);
    const char *password = std::getenv(kPasswordVariable);
    const EngineRebuildResult rebuilt =
        RebuildThroughBackup(path, backup, target, user ? user : "", password ? password : "");
    if (rebuilt.ok)
        std::printf("%sdone\n", kVerdictPrefix);
    else
        std::printf("%srefused %s\n", kVerdictPrefix, rebuilt.failure.toUtf8().constData());
    std::fflush(stdout);
    // The services leave engine threads behind that crash the program's own end;
    // the verdict is out, and the files the engine wrote are closed.
    std::_Exit(rebuilt.ok ? 0 : kChildRefused);
}

// ---- the parent ---------------------------------------------------------------

// A descriptor closed when the object goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int Get() const { return m_fd; }
    void Reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// The validating child: killed and reaped when the object goes before it ended,
// so that no engine work outlives the wait for it.
class ValidationChild {
public:
    ValidationChild() = default;
    ~ValidationChild()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            Reap(0);
        }
    }
    ValidationChild(const ValidationChild &) = delete;
    ValidationChild &operator=(const ValidationChild &) = delete;

    // arguments: the mode and what follows the parent's ID (see kChildArgument).
    bool Start(const char *modeText, const QByteArray &path, const QList<QByteArray> &more = {})
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        m_output = std::make_unique<Descriptor>(fds[0]);
        const Descriptor writeEnd(fds[1]);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDERR_FILENO);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // A group of its own, so that Ctrl+C in the terminal reaches the parent
        // alone, which decides; the signals it blocks are not the child's concern.
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes,
                                 POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        std::string program = "/proc/self/exe";
        std::string argument = kChildArgument;
        std::vector<std::string> words = {program, argument, modeText, path.toStdString(),
                                          std::to_string(::getpid())};
        for (const QByteArray &word : more)
            words.push_back(word.toStdString());
        std::vector<char *> argv;
        for (std::string &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = ChildEnvironment();
        std::vector<char *> envp;
        for (std::string &entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        const int failed = ::posix_spawn(&m_pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0)
            m_pid = 0;
        return failed == 0;
    }

    // Reads the child's output until it ends; false when stop() asked to end it
    // first (it is then killed).
    bool Collect(const ValidationStop &stop, QByteArray &output)
    {
        pollfd input{m_output->Get(), POLLIN, 0};
        for (;;) {
            if (stop && stop())
                return false;
            const int ready = ::poll(&input, 1, kPollMs);
            if (ready < 0 && errno != EINTR)
                break;
            if (ready <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(m_output->Get(), buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break; // every copy of the write end is closed: the child has ended
            output.append(buffer, got);
        }
        return true;
    }

    // The child's wait status once it ended; false when stop() asked to end it
    // first (it is then killed, as it goes).
    bool Finish(const ValidationStop &stop, int &status)
    {
        for (;;) {
            pid_t ended = 0;
            while ((ended = ::waitpid(m_pid, &status, WNOHANG)) < 0 && errno == EINTR) {
            }
            if (ended != 0) {
                m_pid = 0;
                return true;
            }
            if (stop && stop())
                return false;
            ::usleep(kPollMs * 1000);
        }
    }

private:
    static std::vector<std::string> ChildEnvironment()
    {
        std::vector<std::string> environment;
        for (char **entry = environ; entry && *entry; ++entry) {
            const std::string text = *entry;
            if (text.rfind(std::string(kUserVariable) + '=', 0) != 0
                && text.rfind(std::string(kPasswordVariable) + '=', 0) != 0)
                environment.push_back(text);
        }
        environment.push_back(std::string(kUserVariable) + '=' + DatabaseAdminUser().toStdString());
        environment.push_back(std::string(kPasswordVariable) + '=' + DatabaseAdminPassword().toStdString());
        return environment;
    }

    int Reap(int options)
    {
        int status = 0;
        while (::waitpid(m_pid, &status, options) < 0 && errno == EINTR) {
        }
        return status;
    }

    pid_t m_pid = 0;
    std::unique_ptr<Descriptor> m_output;
};

const char *CountName(int item)
{
    for (const ErrorCount &count : kErrorCounts) {
        if (count.item == item)
            return count.name;
    }
    return "errors";
}

// The verdict from the child's lines and its end.
ValidationResult ReadVerdict(const QByteArray &output, int waitStatus)
{
    ValidationResult result;
    bool done = false;
    QString refusal;
    const QByteArray prefix(kVerdictPrefix);
    for (const QByteArray &line : output.split('\n')) {
        if (!line.startsWith(prefix))
            continue;
        const QByteArray rest = line.mid(prefix.size());
        const QList<QByteArray> words = rest.split(' ');
        if (words.value(0) == "count" && words.size() == 3 && words.at(2).toLong() > 0)
            result.report << QStringLiteral("%1: %2").arg(QString::fromLatin1(CountName(words.at(1).toInt())),
                                                         QString::fromLatin1(words.at(2)));
        else if (words.value(0) == "refused")
            refusal = QString::fromUtf8(rest.mid(8));
        else if (words.value(0) == "done")
            done = true;
    }
    if (done && WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0) {
        result.outcome = result.report.isEmpty() ? ValidationResult::Outcome::Sound
                                                 : ValidationResult::Outcome::Damaged;
        return result;
    }
    result.outcome = ValidationResult::Outcome::Refused;
    result.report.clear();
    if (!refusal.isEmpty())
        result.report << refusal;
    else if (WIFSIGNALED(waitStatus))
        result.report << QStringLiteral("the engine's validation ended by signal %1").arg(WTERMSIG(waitStatus));
    else
        result.report << QStringLiteral("the engine's validation ended without a verdict");
    return result;
}

// The file's own bytes, for a child whose descriptors and working folder are
// not ours (a path may lead through /proc/self/fd or a link).
QByteArray RealPath(const QString &path)
{
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(QFile::encodeName(path).constData(), nullptr),
                                                           &std::free);
    return real ? QByteArray(real.get()) : QFile::encodeName(path);
}

ValidationResult Stopped()
{
    ValidationResult result;
    result.outcome = ValidationResult::Outcome::Stopped;
    return result;
}

} // namespace

ValidationResult ValidateCatalogue(const QString &fileName, ValidationMode mode, const ValidationStop &stop)
{
    const QString path = QFileInfo(fileName).absoluteFilePath();
    const QString structure = FileStructureDamage(path);
    if (!structure.isEmpty()) {
        ValidationResult result;
        result.outcome = ValidationResult::Outcome::Damaged;
        result.report << structure;
        return result;
    }
    ValidationChild child;
    if (!child.Start(mode == ValidationMode::Check ? kCheckMode : kMendMode, RealPath(path))) {
        ValidationResult result;
        result.report << QStringLiteral("the engine's validation could not be started");
        return result;
    }
    QByteArray output;
    int status = 0;
    if (!child.Collect(stop, output) || !child.Finish(stop, status))
        return Stopped(); // the child is killed and reaped as it goes
    return ReadVerdict(output, status);
}

ValidationResult RebuildCatalogue(const QString &fileName, const QString &backupFile, const QString &target,
                                  const ValidationStop &stop)
{
    ValidationChild child;
    if (!child.Start(kRebuildMode, RealPath(QFileInfo(fileName).absoluteFilePath()),
                     {QFile::encodeName(QFileInfo(backupFile).absoluteFilePath()),
                      QFile::encodeName(QFileInfo(target).absoluteFilePath())})) {
        ValidationResult result;
        result.report << QStringLiteral("the engine's rebuild could not be started");
        return result;
    }
    QByteArray output;
    int status = 0;
    if (!child.Collect(stop, output) || !child.Finish(stop, status))
        return Stopped();
    return ReadVerdict(output, status);
}

int RunEngineChildIfAsked(int argc, char **argv)
{
    if (argc < 5 || std::strcmp(argv[1], kChildArgument) != 0)
        return -1;
    const bool rebuild = std::strcmp(argv[2], kRebuildMode) == 0;
    if (argc != (rebuild ? 7 : 5))
        return -1;
    // The child goes with its parent, also when the parent is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (std::to_string(::getppid()) != argv[4])
        return kChildOrphaned;
    if (rebuild)
        RebuildInThisProcess(argv[3], argv[5], argv[6]);
    return ValidateInThisProcess(argv[3], std::strcmp(argv[2], kCheckMode) == 0);
}

} // namespace quorbis
