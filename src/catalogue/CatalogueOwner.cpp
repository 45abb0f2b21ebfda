#include "catalogue/CatalogueOwner.h"

#include "catalogue/CatalogueValidation.h"

#include "shell/ErrorReport.h"
#include "shell/ThreadHandOff.h"
#include "shell/WaitIndicator.h"

#include <QFileInfo>

namespace quorbis {

namespace {

// A failure inside a step or an answer is reported with these tags and ends only
// that request: nothing may unwind through the event dispatch.
const char kTagStep[] = "{0B7E3D52-A4C9-4F18-9E6B-2C85D1F7A340}";
const char kTagAnswer[] = "{C94A1F6E-3B28-4D7C-A5E0-81F2B6D93C47}";

} // namespace

CatalogueOwner::CatalogueOwner(QObject *parent) : QObject(parent), m_worker(std::make_unique<QObject>())
{
    m_thread.setObjectName(QStringLiteral("Catalogue"));
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

CatalogueOwner::~CatalogueOwner()
{
    // The catalogue is closed on its own thread, after every step already posted.
    PostCall(m_worker.get(), [this] {
        Reported(kTagStep, [this] { m_database.reset(); });
        m_worker->moveToThread(nullptr);
        HandOverSent(this);
        QThread::currentThread()->quit();
    });
    m_thread.wait();
    HandOverReceived(this);
    // The answers still queued are dropped with this object; so are their waits.
    for (; m_waits > 0; --m_waits)
        EndWait();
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

void CatalogueOwner::RunOnOwner(Wait wait, QObject *context, std::function<void()> step,
                                std::function<void()> answer, bool anySession)
{
    Q_ASSERT(thread() == QThread::currentThread());
    BeginRequest(wait);
    const int session = m_session;
    QPointer<QObject> receiver(context);
    PostCall(m_worker.get(), [this, wait, session, receiver, anySession, step = std::move(step),
                               answer = std::move(answer)] {
        Reported(kTagStep, step);
        PostCall(this, [this, wait, session, receiver, anySession, answer] {
            // The wait ends before the answer: an answer may ask the user
            // something, and no hourglass or busy box belongs over that.
            EndWaitOf(wait);
            if (answer && receiver && (anySession || session == m_session))
                Reported(kTagAnswer, answer);
            --m_pending; // after the answer, which may post the next request
        });
    });
}

void CatalogueOwner::Post(Wait wait, QObject *context, std::function<void(TQORBDatabase &)> work,
                          std::function<void()> done)
{
    RunOnOwner(
        wait, context,
        [this, work = std::move(work)] {
            if (m_database)
                work(*m_database);
        },
        std::move(done), false);
}

void CatalogueOwner::Open(const QString &fileName, QObject *context, std::function<void(OpenResult)> done)
{
    Close();
    auto result = std::make_shared<OpenResult>(OpenResult::Missing);
    auto readOnly = std::make_shared<bool>(false);
    RunOnOwner(
        Wait::Box, context,
        [this, fileName, result, readOnly] {
            const bool readOnlyFile = TQORBDatabase::IsReadOnlyFile(fileName);
            // The window writes to what it opens: a damaged catalogue is refused
            // before the engine writes to it, as qrb's writers refuse it.
            if (!readOnlyFile && TQORBDatabase::CanOpenExclusive(fileName)
                && ValidateCatalogue(fileName, ValidationMode::Check).outcome == ValidationResult::Outcome::Damaged) {
                *result = OpenResult::Damaged;
                return;
            }
            auto database = std::make_unique<TQORBDatabase>();
            const bool opened = database->Open(fileName, readOnlyFile ? TQORBDatabase::Access::ReadOnly
                                                                      : TQORBDatabase::Access::ReadWrite);
            *result = database->LastOpenResult();
            *readOnly = database->IsReadOnlyCopy();
            if (opened)
                m_database = std::move(database);
        },
        [this, fileName, result, readOnly, done = std::move(done)] {
            if (*result == OpenResult::Opened) {
                m_fileName = fileName;
                m_readOnly = *readOnly;
            }
            if (done)
                done(*result);
        },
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
        wait, nullptr, [this] { m_database.reset(); }, {}, true);
}

void CatalogueOwner::CloseNow()
{
    ++m_session;
    m_fileName.clear();
    m_readOnly = false;
    CallAndWait(m_worker.get(), [this] { Reported(kTagStep, [this] { m_database.reset(); }); });
}

void CatalogueOwner::IsFree(const QString &fileName, QObject *context, std::function<void(bool)> done)
{
    auto free = std::make_shared<bool>(false);
    RunOnOwner(
        Wait::Cursor, context,
        [this, fileName, free] {
            const QString canonical = QFileInfo(fileName).canonicalFilePath();
            *free = (m_database && QFileInfo(m_database->FileName()).canonicalFilePath() == canonical)
                    || TQORBDatabase::CanOpenExclusive(fileName);
        },
        [free, done = std::move(done)] {
            if (done)
                done(*free);
        },
        true);
}

void CatalogueOwner::Create(const QString &fileName, QObject *context, std::function<void(bool)> done)
{
    auto created = std::make_shared<bool>(false);
    RunOnOwner(
        Wait::Box, context, [fileName, created] { *created = TQORBDatabase::CreateDatabase(fileName); },
        [created, done = std::move(done)] {
            if (done)
                done(*created);
        },
        true);
}

} // namespace quorbis
