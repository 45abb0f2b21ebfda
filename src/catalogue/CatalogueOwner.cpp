#include "catalogue/CatalogueOwner.h"

#include "catalogue/CatalogueAddress.h"

#include "catalogue/CatalogueValidation.h"
#include "catalogue/ServerFailure.h"

#include "shell/ErrorReport.h"
#include "shell/ThreadHandOff.h"
#include "shell/UiThreadWait.h"
#include "shell/WaitIndicator.h"

#include <QFileInfo>

namespace quorbis {

namespace {

// A failure inside a step or an answer is reported with these tags and ends only
// that request: nothing may unwind through the event dispatch.
const char kTagStep[] = "{0B7E3D52-A4C9-4F18-9E6B-2C85D1F7A340}";
const char kTagAnswer[] = "{C94A1F6E-3B28-4D7C-A5E0-81F2B6D93C47}";

// Stands for a context that lives on another thread than the owner: it lives on
// that thread too, so that only that thread ever looks at the context.
class ContextStandIn : public QObject {
public:
    explicit ContextStandIn(QObject *context) : m_context(context) { moveToThread(context->thread()); }
    QObject *Context() const { return m_context.data(); }

private:
    QPointer<QObject> m_context;
};

// Runs an answer for context on its own thread.
void RunAnswer(const QObject *context, const std::function<void(CatalogueOwner::Outcome)> &answer,
               CatalogueOwner::Outcome outcome)
{
    Q_ASSERT(context->thread() == QThread::currentThread());
    Reported(kTagAnswer, [&] { answer(outcome); });
}

} // namespace

CatalogueOwner::CatalogueOwner(QObject *parent) : QObject(parent), m_worker(std::make_unique<QObject>())
{
    m_thread.setObjectName(QStringLiteral("Catalogue"));
    m_worker->moveToThread(&m_thread);
    m_thread.start();
    PostCall(m_worker.get(), [] { TellConnectionLossesHere(); });
}

CatalogueOwner::~CatalogueOwner()
{
    {
        // A step that asks a question meanwhile gets its default: this thread waits.
        const UiThreadWait waiting;
        // The catalogue is closed on its own thread, after every step already posted.
        PostCall(m_worker.get(), [this] {
            Reported(kTagStep, [this] { m_database.reset(); });
            m_worker->moveToThread(nullptr);
            HandOverSent(this);
            QThread::currentThread()->quit();
        });
        m_thread.wait();
    }
    HandOverReceived(this);
    // Not run here: an answer may touch this owner or the object being destroyed
    // around it. A context still alive when its loop gets there is told Closed.
    auto requests = std::move(m_requests);
    for (auto &[id, request] : requests) {
        EndWaitOf(request.wait);
        Deliver(std::move(request), Outcome::Closed, false);
    }
}

void CatalogueOwner::BeginRequest(Wait wait)
{
    ++m_pending;
    if (wait != Wait::None) {
        ++m_waits;
        BeginWait(wait == Wait::Box);
    }
}

void CatalogueOwner::EndWaitOf(Wait wait)
{
    if (wait != Wait::None) {
        --m_waits;
        EndWait();
    }
}

void CatalogueOwner::RunOnOwner(Wait wait, QObject *context, std::function<Outcome()> step,
                                std::function<void()> onOwner, std::function<void(Outcome)> answer,
                                bool anySession)
{
    Q_ASSERT(thread() == QThread::currentThread());
    Q_ASSERT(context || !answer);
    BeginRequest(wait);
    const std::uint64_t id = ++m_nextId;
    PendingRequest &request = m_requests[id];
    request.wait = wait;
    request.session = m_session;
    request.anySession = anySession;
    request.context = answer ? context : nullptr;
    if (request.context && context->thread() == thread())
        request.alive = context;
    else if (request.context)
        request.box = std::make_unique<ContextStandIn>(context);
    request.onOwner = std::move(onOwner);
    request.answer = std::move(answer);
    PostCall(m_worker.get(), [this, id, step = std::move(step)] {
        const unsigned losses = ConnectionLossesSeen();
        Outcome outcome = Outcome::Failed;
        std::exception_ptr failure;
        try {
            outcome = step();
        } catch (...) {
            failure = std::current_exception();
        }
        const bool lost = ServerWentAway(losses);
        if (failure)
            ReportStepFailure(failure, lost);
        if (lost) {
            // Detached now: the requests after this one find no catalogue (Closed)
            // instead of failing one by one against a dead connection.
            outcome = Outcome::Closed;
            Reported(kTagStep, [this] { m_database.reset(); });
        }
        PostCall(this, [this, id, outcome, lost] { Settle(id, outcome, lost); });
    });
}

bool CatalogueOwner::ServerWentAway(unsigned lossesBefore)
{
    // Asked only after a call lost its connection: a step that went well costs no
    // extra round trip.
    return ConnectionLossesSeen() != lossesBefore && m_database && m_database->IsOnServer()
           && !m_database->Answers();
}

void CatalogueOwner::ReportStepFailure(const std::exception_ptr &failure, bool lost)
{
    try {
        std::rethrow_exception(failure);
    } catch (...) {
        // A step broken by a lost server is told once, by ConnectionLost, not as a fault.
        if (lost)
            LogError(CurrentExceptionMessage(), kTagStep);
        else
            ReportException(kTagStep);
    }
}

void CatalogueOwner::Settle(std::uint64_t id, Outcome outcome, bool lost)
{
    auto node = m_requests.extract(id);
    if (node.empty())
        return;
    PendingRequest request = std::move(node.mapped());
    // The wait ends before the answer: an answer may ask the user something, and
    // no hourglass or busy box belongs over that.
    EndWaitOf(request.wait);
    if (outcome == Outcome::Done && !request.anySession && request.session != m_session)
        outcome = Outcome::Closed;
    if (outcome == Outcome::Done && request.onOwner)
        Reported(kTagAnswer, request.onOwner);
    const bool current = request.session == m_session;
    Deliver(std::move(request), outcome, true);
    --m_pending; // after the answer, which may post the next request
    if (lost && current && !m_fileName.isEmpty())
        emit ConnectionLost(m_fileName);
}

void CatalogueOwner::Deliver(PendingRequest request, Outcome outcome, bool now)
{
    if (!request.context)
        return;
    if (request.box) {
        // Released to the posted call, which deletes it on its own thread.
        QObject *standIn = request.box.release();
        PostCall(standIn, [standIn, answer = std::move(request.answer), outcome] {
            if (const QObject *context = static_cast<const ContextStandIn *>(standIn)->Context())
                RunAnswer(context, answer, outcome);
            standIn->deleteLater();
        });
        return;
    }
    QObject *context = request.alive.data();
    if (!context)
        return; // the asker is gone
    if (now)
        RunAnswer(context, request.answer, outcome);
    else
        PostCall(context, [context, answer = std::move(request.answer), outcome] {
            RunAnswer(context, answer, outcome);
        });
}

void CatalogueOwner::Post(Wait wait, QObject *context, std::function<void(TQORBDatabase &)> work,
                          std::function<void(Outcome)> done)
{
    RunOnOwner(
        wait, context,
        [this, work = std::move(work)] {
            if (!m_database)
                return Outcome::Closed;
            work(*m_database);
            return Outcome::Done;
        },
        {}, std::move(done), false);
}

void CatalogueOwner::Open(const QString &fileName, QObject *context, std::function<void(Answer<OpenResult>)> done,
                          std::optional<QString> password)
{
    Close();
    auto result = std::make_shared<OpenResult>(OpenResult::Missing);
    auto readOnly = std::make_shared<bool>(false);
    RunOnOwner(
        Wait::Box, context,
        [this, fileName, password, result, readOnly] {
            const bool readOnlyFile = TQORBDatabase::IsReadOnlyFile(fileName);
            // The window writes to what it opens: a catalogue the engine's
            // validation (or the look at its fixed pages) finds damaged is refused
            // before the engine writes to it, as qrb's writers refuse it.
            // A catalogue on a server is the server's to look after.
            if (!readOnlyFile && !CatalogueAddress::IsServerName(fileName)
                && ValidateCatalogue(fileName, ValidationMode::Check).outcome == ValidationResult::Outcome::Damaged) {
                *result = OpenResult::Damaged;
                return Outcome::Done;
            }
            auto database = std::make_unique<TQORBDatabase>();
            // Nobody is asked here: the given password, or none.
            auto asked = std::make_shared<bool>(false);
            database->SetPasswordRequest([asked, password](const QString &, QString &given) {
                *asked = true;
                given = password.value_or(QString());
                return password.has_value();
            });
            const bool opened = database->Open(fileName, readOnlyFile ? TQORBDatabase::Access::ReadOnly
                                                                      : TQORBDatabase::Access::ReadWrite);
            *result = database->LastOpenResult();
            if (*result == OpenResult::PasswordRefused && *asked && !password)
                *result = OpenResult::PasswordNeeded;
            *readOnly = database->IsReadOnlyCopy();
            if (opened)
                m_database = std::move(database);
            return Outcome::Done;
        },
        [this, fileName, result, readOnly] {
            if (*result == OpenResult::Opened) {
                m_fileName = fileName;
                m_readOnly = *readOnly;
            }
        },
        Answering(std::move(done), [result](Outcome outcome) {
            return Answer<OpenResult>{outcome, outcome == Outcome::Done ? *result : OpenResult::Missing};
        }),
        false);
}

void CatalogueOwner::Close()
{
    ++m_session;
    // Also when nothing is known to be open: an Open whose answer is still on its
    // way may have opened a catalogue that must not stay attached.
    const Wait wait = m_fileName.isEmpty() ? Wait::None : Wait::Box;
    m_fileName.clear();
    m_readOnly = false;
    RunOnOwner(
        wait, nullptr,
        [this] {
            m_database.reset();
            return Outcome::Done;
        },
        {}, {}, true);
}

void CatalogueOwner::CloseNow()
{
    ++m_session;
    m_fileName.clear();
    m_readOnly = false;
    // A step that asks a question meanwhile gets its default: this thread waits.
    const UiThreadWait waiting;
    CallAndWait(m_worker.get(), [this] { Reported(kTagStep, [this] { m_database.reset(); }); });
}

void CatalogueOwner::IsFree(const QString &fileName, QObject *context, std::function<void(Answer<bool>)> done)
{
    auto free = std::make_shared<bool>(false);
    RunOnOwner(
        Wait::Cursor, context,
        [this, fileName, free] {
            const QString canonical = QFileInfo(fileName).canonicalFilePath();
            *free = (m_database && QFileInfo(m_database->FileName()).canonicalFilePath() == canonical)
                    || TQORBDatabase::CanOpenExclusive(fileName);
            return Outcome::Done;
        },
        {},
        Answering(std::move(done),
                  [free](Outcome outcome) { return Answer<bool>{outcome, outcome == Outcome::Done && *free}; }),
        true);
}

void CatalogueOwner::Create(const QString &fileName, QObject *context, std::function<void(Answer<bool>)> done)
{
    auto created = std::make_shared<bool>(false);
    RunOnOwner(
        Wait::Box, context,
        [fileName, created] {
            *created = TQORBDatabase::CreateDatabase(fileName);
            return Outcome::Done;
        },
        {},
        Answering(std::move(done),
                  [created](Outcome outcome) { return Answer<bool>{outcome, outcome == Outcome::Done && *created}; }),
        true);
}

} // namespace quorbis
