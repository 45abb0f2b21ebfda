#include "catalogue/CatalogueValidation.h"

#include "catalogue/CatalogueFileCheck.h"
#include "catalogue/QORBAttachment.h"
#include "catalogue/QORBStatus.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <cstdint>

namespace quorbis {

namespace {

const char kTagServiceAttach[] = "{56884DC8-CF37-482E-89B7-B0454D0FC373}";
const char kTagServiceQuery[] = "{56C293C5-EB16-4B70-8393-B9A91CCA77E2}";
const char kTagServiceDetach[] = "{A4B770DD-BE78-408D-B45F-41F7088F04B2}";

std::atomic<bool> workLeftRunning{false};

void AppendLittleEndian(QByteArray &buffer, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        buffer.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The services manager's attach buffer, version 2: only then does it answer
// whether a service still runs.
QByteArray ServiceParameterBuffer()
{
    QByteArray buffer;
    buffer.append(static_cast<char>(isc_spb_version));
    buffer.append(static_cast<char>(isc_spb_current_version));
    for (const auto &[tag, value] : {std::pair{isc_spb_user_name, DatabaseAdminUser()},
                                     std::pair{isc_spb_password, DatabaseAdminPassword()}}) {
        buffer.append(static_cast<char>(tag));
        buffer.append(static_cast<char>(value.size()));
        buffer.append(value);
    }
    return buffer;
}

// The validation request: every page and record; Check changes nothing.
QByteArray ValidationRequest(const QString &fileName, ValidationMode mode)
{
    std::uint32_t options = isc_spb_rpr_validate_db | isc_spb_rpr_full;
    if (mode == ValidationMode::Check)
        options |= isc_spb_rpr_check_db;
    const QByteArray name = QFile::encodeName(fileName);
    QByteArray request(1, static_cast<char>(isc_action_svc_repair));
    request.append(static_cast<char>(isc_spb_dbname));
    AppendLittleEndian(request, static_cast<std::uint32_t>(name.size()), 2);
    request.append(name);
    request.append(static_cast<char>(isc_spb_options));
    AppendLittleEndian(request, options, 4);
    return request;
}

// One answer of the services manager to "running?" and "next line?".
struct ServiceAnswer {
    bool running = true;
    bool drained = false; // an empty line closed by isc_info_end: no output is left
    QString line;
};

// Parses the answer buffer: isc_info_svc_running with a 4-byte value, then
// isc_info_svc_line with a 2-byte length and its text, or a marker that the
// engine has not finished the line (time-out, data not ready, truncated).
ServiceAnswer ParseAnswer(const char *buffer, int size)
{
    ServiceAnswer answer;
    bool lineSeen = false;
    bool lineEmpty = false;
    for (int at = 0; at < size;) {
        const char item = buffer[at++];
        if (item == isc_info_svc_running && at + 4 <= size) {
            answer.running = isc_vax_integer(buffer + at, 4) != 0;
            at += 4;
            answer.drained = !answer.running;
        } else if (item == isc_info_svc_line && at + 2 <= size) {
            const int length = qMin<int>(static_cast<int>(isc_vax_integer(buffer + at, 2)), size - at - 2);
            answer.line = QString::fromUtf8(buffer + at + 2, length);
            lineSeen = true;
            lineEmpty = length == 0;
            at += 2 + length;
        } else if (item == isc_info_end) {
            answer.drained = lineSeen && lineEmpty;
            break;
        } else {
            break; // time-out, data not ready, truncated: more is to come
        }
    }
    return answer;
}

// The services manager attached for the lifetime of the object.
class ServiceManager {
public:
    ServiceManager()
    {
        const QByteArray spb = ServiceParameterBuffer();
        isc_service_attach(m_status.Vector(), 0, "service_mgr", &m_handle, static_cast<unsigned short>(spb.size()),
                           spb.constData());
        if (!CheckStatus(m_status, kTagServiceAttach))
            m_handle = 0;
    }
    ~ServiceManager()
    {
        if (m_handle == 0)
            return;
        QORBStatus status;
        isc_service_detach(status.Vector(), &m_handle);
        CheckStatus(status, kTagServiceDetach);
    }
    ServiceManager(const ServiceManager &) = delete;
    ServiceManager &operator=(const ServiceManager &) = delete;

    bool IsAttached() const { return m_handle != 0; }
    // The attach's SQL code, never 0 for a refused attach.
    int AttachCode() const { return m_status.SqlCode() != 0 ? static_cast<int>(m_status.SqlCode()) : -1; }

    // The request's SQL code (0: started). The engine validates while it attaches
    // the file, before the start returns, and refuses the start with its summary
    // when it found anything: those lines go to lines and count as a start.
    int Start(const QByteArray &request, QStringList &lines)
    {
        QORBStatus status;
        isc_service_start(status.Vector(), &m_handle, nullptr, static_cast<unsigned short>(request.size()),
                          request.constData());
        return TakeFindings(status, lines) ? 0 : static_cast<int>(status.SqlCode());
    }

    // Collects the service's output until the service no longer runs and its output
    // is drained, as the engine's own service tool does: an empty line alone may
    // come before the engine's findings. False when a query failed.
    bool WaitForEnd(QStringList &lines)
    {
        for (;;) {
            QORBStatus status;
            const ServiceAnswer answer = Query(status);
            if (TakeFindings(status, lines))
                return true;
            if (!CheckStatus(status, kTagServiceQuery))
                return false;
            if (!answer.line.isEmpty())
                lines << answer.line;
            else if (!answer.running && answer.drained)
                return true;
        }
    }

private:
    // A failed status that carries the engine's summary of what it found: its lines
    // go to lines, unless they are there already (the start and a later query may
    // both carry it).
    static bool TakeFindings(const QORBStatus &status, QStringList &lines)
    {
        const QString messages = status.Messages();
        if (!status.Failed() || !messages.contains(QStringLiteral("validation")))
            return false;
        const QStringList found = messages.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
        if (!lines.contains(found.value(0)))
            lines << found;
        return true;
    }

    // "Running?" is asked before the line, in a query of its own (the engine
    // answers no other item beside a line): once it says no, an empty line means
    // that everything the service wrote has been read.
    ServiceAnswer Query(QORBStatus &status)
    {
        ServiceAnswer answer;
        answer.running = Running(status);
        if (status.Failed())
            return answer;
        const char send[] = {isc_info_svc_timeout, 4, 0, 1, 0, 0, 0}; // 1 second, 4 bytes after the length
        const char items[] = {isc_info_svc_line};
        char buffer[1024] = {};
        isc_service_query(status.Vector(), &m_handle, nullptr, sizeof(send), send, sizeof(items), items,
                          sizeof(buffer), buffer);
        const ServiceAnswer line = ParseAnswer(buffer, static_cast<int>(sizeof(buffer)));
        answer.line = line.line;
        answer.drained = line.drained;
        return answer;
    }

    bool Running(QORBStatus &status)
    {
        const char items[] = {isc_info_svc_running};
        char buffer[16] = {};
        isc_service_query(status.Vector(), &m_handle, nullptr, 0, nullptr, sizeof(items), items, sizeof(buffer),
                          buffer);
        return !status.Failed() && ParseAnswer(buffer, static_cast<int>(sizeof(buffer))).running;
    }

    isc_svc_handle m_handle = 0;
    QORBStatus m_status;
};

// The engine's summary, one finding a line with its blanks folded; damaged when a
// count of errors is above zero (warnings alone leave a file sound).
QStringList Findings(const QStringList &lines, bool &damaged)
{
    static const QRegularExpression errorCount(QStringLiteral("errors\\s*:\\s*([0-9]+)"));
    QStringList findings;
    damaged = false;
    for (const QString &line : lines) {
        const QString folded = line.simplified().replace(QStringLiteral(" :"), QStringLiteral(":"));
        if (folded.isEmpty() || folded.startsWith(QStringLiteral("Summary of validation")))
            continue;
        findings << folded;
        const QRegularExpressionMatch match = errorCount.match(line);
        if (match.hasMatch() && match.captured(1).toLongLong() > 0)
            damaged = true;
    }
    return findings;
}

// The engine's part of a validation, on the thread that calls it.
ValidationResult RunValidation(const QString &path, ValidationMode mode)
{
    ValidationResult result;
    ServiceManager service;
    if (!service.IsAttached()) {
        result.sqlCode = service.AttachCode();
        return result;
    }
    QStringList lines;
    result.sqlCode = service.Start(ValidationRequest(path, mode), lines);
    if (result.sqlCode != 0)
        return result;
    if (!service.WaitForEnd(lines)) {
        result.sqlCode = -1;
        return result;
    }
    bool damaged = false;
    result.report = Findings(lines, damaged);
    result.outcome = damaged ? ValidationResult::Outcome::Damaged : ValidationResult::Outcome::Sound;
    return result;
}

// A validation on a thread of its own, so that the caller can stop waiting for it;
// the state is shared, as the thread may outlive the wait.
struct ValidationRun {
    std::mutex mutex;
    std::condition_variable ended;
    std::optional<ValidationResult> result;
};

ValidationResult RunStoppable(const QString &path, ValidationMode mode, const ValidationStop &stop)
{
    auto run = std::make_shared<ValidationRun>();
    std::thread([run, path, mode] {
        ValidationResult result = RunValidation(path, mode);
        const std::lock_guard lock(run->mutex);
        run->result = std::move(result);
        run->ended.notify_all();
    }).detach();
    std::unique_lock lock(run->mutex);
    while (!run->ended.wait_for(lock, std::chrono::milliseconds(200), [&run] { return run->result.has_value(); })) {
        if (stop()) {
            workLeftRunning = true;
            ValidationResult stopped;
            stopped.outcome = ValidationResult::Outcome::Stopped;
            return stopped;
        }
    }
    return *run->result;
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
    return stop ? RunStoppable(path, mode, stop) : RunValidation(path, mode);
}

bool EngineWorkLeftRunning()
{
    return workLeftRunning.load();
}

} // namespace quorbis
