// The catalogue owner's contract, with the real engine and real catalogue files:
// every request is answered once, with its outcome, on its asker's thread, in the
// order asked; an asker that is gone is not called; the owner's end answers the
// rest and keeps what the steps wrote.

#include "catalogue/CatalogueOwner.h"
#include "catalogue/QORBDatabase.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QVariant>
#include <gtest/gtest.h>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace quorbis;

namespace {

using Outcome = CatalogueOwner::Outcome;
using OpenResult = CatalogueOwner::OpenResult;

// Checks that CatalogueOwner answers requests with the right outcome, on the right thread and in
// order. A Harness holds a fresh catalogue, the owner, an asker on the main thread and another on
// a second thread; callbacks from Noting and NotingResult add label, outcome and thread to a
// locked log. Rows of kCases post requests, and the first test compares the log with the lines
// they expect. Answers for the main thread arrive while it processes events, so a test has to wait
// through Until. The last tests cover refused opens.
QString OutcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Done: return QStringLiteral("Done");
    case Outcome::Closed: return QStringLiteral("Closed");
    case Outcome::Failed: return QStringLiteral("Failed");
    }
    return QStringLiteral("?");
}

// An owner on a fresh catalogue, an asker on this thread, one on a thread of its
// own, a gate that holds a step until released, and the answers as they came.
class Harness {
public:
    Harness()
        : m_fileName(TestSupport::NewFolder(QStringLiteral("owner")) + QStringLiteral("/owner.qrb")),
          m_gate(m_release.get_future().share())
    {
        EXPECT_TRUE(TQORBDatabase::CreateDatabase(m_fileName));
        m_otherThread.setObjectName(QStringLiteral("Other"));
        m_otherThread.start();
        // An object's thread decides where its callbacks run; m_otherThread has its own event
        // loop, which delivers the answers for m_remote.
        m_remote.moveToThread(&m_otherThread);
        owner = std::make_unique<CatalogueOwner>();
    }
    ~Harness()
    {
        // Release comes first, because a step still waiting at the gate would keep the owner from
        // ending. The owner goes next, while the second thread can still take its answers; after
        // wait returns, nothing runs there that could touch the log or m_remote.
        Release();
        owner.reset();
        m_otherThread.quit();
        m_otherThread.wait();
    }
    // Callbacks keep a pointer to this harness, so it must stay where it is.
    Harness(const Harness &) = delete;
    Harness &operator=(const Harness &) = delete;

    QString FileName() const { return m_fileName; }
    QObject *Asker() { return &asker; }
    QObject *Remote() { return &m_remote; }

    // Opens the catalogue and waits for the answer (not logged).
    bool OpenSettled()
    {
        bool opened = false;
        // Kept out of the log, so that the answer counts in kCases cover the requests of the case
        // itself.
        owner->Open(m_fileName, &asker, [&opened](CatalogueOwner::Answer<OpenResult> answer) {
            opened = answer.IsDone() && answer.result == OpenResult::Opened;
        });
        return Until([&] { return owner->Pending() == 0; }) && opened;
    }

    // The callback of a request named label: logs its outcome and thread.
    std::function<void(Outcome)> Noting(const QString &label)
    {
        return [this, label](Outcome outcome) { Note(label + QLatin1Char(' ') + OutcomeName(outcome)); };
    }
    template <class Result>
    std::function<void(CatalogueOwner::Answer<Result>)> NotingResult(const QString &label)
    {
        // The result is logged for failed and closed requests too, where it is the default value:
        // an int reads 0, as in "pending Closed 0".
        return [this, label](CatalogueOwner::Answer<Result> answer) {
            Note(label + QLatin1Char(' ') + OutcomeName(answer.outcome) + QLatin1Char(' ')
                 + QVariant::fromValue(answer.result).toString());
        };
    }
    // A step that waits for Release, then runs then.
    void PostHeld(const QString &label, QObject *context, std::function<void(TQORBDatabase &)> then = {})
    {
        // The step takes its own copy of the shared future, so one Release opens the gate for all
        // held steps. Steps run in order, so those posted behind a held one wait as well.
        owner->Post(
            CatalogueOwner::Wait::None, context,
            [gate = m_gate, then](TQORBDatabase &database) {
                gate.wait();
                if (then)
                    then(database);
            },
            Noting(label));
    }
    void Release()
    {
        // A second set_value would throw, and cases release the gate before the destructor does so
        // again.
        if (!m_released)
            m_release.set_value();
        m_released = true;
    }

    // Runs this thread's events until done() (30 s at most).
    static bool Until(const std::function<bool()> &done)
    {
        const QDeadlineTimer deadline(30000);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            // Answers for this thread wait in its event queue until they are processed here;
            // sleeping alone would not bring them in.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        return true;
    }
    bool UntilAnswers(int count)
    {
        return Until([&] { return Log().size() >= count; });
    }
    QStringList Log() const
    {
        // Returns a copy made under the lock, as answers on the second thread may be adding lines.
        const std::lock_guard lock(m_logMutex);
        return m_log;
    }

    std::unique_ptr<CatalogueOwner> owner;
    QObject asker;

private:
    void Note(const QString &text)
    {
        const QThread *here = QThread::currentThread();
        // A thread other than the two askers' shows as @elsewhere, which no row expects, so an
        // answer run on the owner's side fails the comparison.
        const QString where = here == QCoreApplication::instance()->thread() ? QStringLiteral("@main")
                              : here == &m_otherThread                     ? QStringLiteral("@other")
                                                                           : QStringLiteral("@elsewhere");
        const std::lock_guard lock(m_logMutex);
        m_log << text + QLatin1Char(' ') + where;
    }

    QString m_fileName;
    // Declared before m_gate, whose initialiser takes the future from it.
    std::promise<void> m_release;
    std::shared_future<void> m_gate;
    bool m_released = false;
    QThread m_otherThread;
    QObject m_remote;
    mutable std::mutex m_logMutex;
    QStringList m_log;
};

struct OwnerCase {
    const char *name;
    // Asks and acts; returns the number of answers to wait for.
    std::function<int(Harness &)> act;
    std::vector<const char *> answers; // in the order they must come
    std::function<void(Harness &)> check = {}; // afterwards, when more is to be seen
};

const QString kValue = QStringLiteral("OwnerTest");

void WriteKept(TQORBDatabase &database)
{
    database.WriteValue(kValue, nullptr, QStringLiteral("kept"));
}

const OwnerCase kCases[] = {
    {"answers come in the order asked, each with its result",
     [](Harness &h) {
         EXPECT_TRUE(h.OpenSettled());
         h.owner->Request<int>(CatalogueOwner::Wait::Cursor, h.Asker(), [](TQORBDatabase &) { return 7; },
                               h.NotingResult<int>(QStringLiteral("read")));
         h.owner->Post(CatalogueOwner::Wait::Box, h.Asker(), WriteKept, h.Noting(QStringLiteral("write")));
         // Reads what the step before it wrote, so "kept" shows that the steps themselves ran in
         // order, not just the answers.
         h.owner->Request<QString>(CatalogueOwner::Wait::None, h.Asker(),
                                   [](TQORBDatabase &database) { return database.ReadValue(kValue); },
                                   h.NotingResult<QString>(QStringLiteral("readback")));
         return 3;
     },
     {"read Done 7 @main", "write Done @main", "readback Done kept @main"}},
    {"a close between request and answer answers Closed, and so does a request with nothing open",
     [](Harness &h) {
         EXPECT_TRUE(h.OpenSettled());
         // The gate holds this step past the Close, so its answer is still outstanding then and
         // becomes Closed. The request made afterwards gets 0, not its step's 1.
         h.PostHeld(QStringLiteral("held"), h.Asker());
         h.owner->Close();
         h.Release();
         h.owner->Request<int>(CatalogueOwner::Wait::Cursor, h.Asker(), [](TQORBDatabase &) { return 1; },
                               h.NotingResult<int>(QStringLiteral("after")));
         return 2;
     },
     {"held Closed @main", "after Closed 0 @main"}},
    {"an asker gone before its answer is not called; the next is",
     [](Harness &h) {
         EXPECT_TRUE(h.OpenSettled());
         auto gone = std::make_unique<QObject>();
         // The step is held until gone is destroyed, so its answer cannot come out before that.
         h.PostHeld(QStringLiteral("gone"), gone.get());
         h.owner->Post(CatalogueOwner::Wait::None, h.Asker(), [](TQORBDatabase &) {}, h.Noting(QStringLiteral("next")));
         gone.reset();
         h.Release();
         return 1;
     },
     {"next Done @main"},
     [](Harness &h) {
         // With nothing pending, the request of the lost asker is finished as well, so one log
         // line is final and not merely early.
         EXPECT_TRUE(Harness::Until([&] { return h.owner->Pending() == 0; }));
         EXPECT_EQ(h.Log().size(), 1);
     }},
    {"a failing step answers Failed and ends only that request",
     [](Harness &h) {
         EXPECT_TRUE(h.OpenSettled());
         h.owner->Post(
             CatalogueOwner::Wait::Cursor, h.Asker(), [](TQORBDatabase &) { throw std::runtime_error("step"); },
             h.Noting(QStringLiteral("fail")));
         // The return type has to be written out: a body that only throws would be deduced as
         // void.
         h.owner->Request<int>(CatalogueOwner::Wait::Cursor, h.Asker(), [](TQORBDatabase &) -> int {
             throw std::runtime_error("read");
         }, h.NotingResult<int>(QStringLiteral("failread")));
         h.owner->Post(CatalogueOwner::Wait::None, h.Asker(), WriteKept, h.Noting(QStringLiteral("next")));
         return 3;
     },
     {"fail Failed @main", "failread Failed 0 @main", "next Done @main"}},
    {"destroyed with requests pending: the steps run, the catalogue is closed with their writes, "
     "each asker hears Closed",
     [](Harness &h) {
         EXPECT_TRUE(h.OpenSettled());
         h.PostHeld(QStringLiteral("write"), h.Asker(), WriteKept);
         h.owner->Request<int>(CatalogueOwner::Wait::Box, h.Asker(), [](TQORBDatabase &) { return 2; },
                               h.NotingResult<int>(QStringLiteral("pending")));
         h.owner->Post(CatalogueOwner::Wait::None, h.Remote(), [](TQORBDatabase &) {},
                       h.Noting(QStringLiteral("remote")));
         // Must come before the reset: the owner's end runs the pending steps, and the first of
         // them waits at the gate.
         h.Release();
         h.owner.reset(); // no answer runs inside the destructor (the other thread's may have run by now)
         // The main thread has processed no events since the requests were posted, so a line from
         // it would mean a callback ran inside a call.
         EXPECT_TRUE(h.Log().filter(QStringLiteral("@main")).isEmpty());
         return 3;
     },
     {"remote Closed @other", "write Closed @main", "pending Closed 0 @main"},
     [](Harness &h) {
         TQORBDatabase database;
         ASSERT_TRUE(database.Open(h.FileName()));
         EXPECT_EQ(database.ReadValue(kValue), QStringLiteral("kept"));
     }},
    {"each answer runs on its asker's thread",
     [](Harness &h) {
         EXPECT_TRUE(h.OpenSettled());
         h.PostHeld(QStringLiteral("remote"), h.Remote());
         h.owner->Request<int>(CatalogueOwner::Wait::None, h.Remote(), [](TQORBDatabase &) { return 3; },
                               h.NotingResult<int>(QStringLiteral("remoteread")));
         h.Release();
         // The remote answers are in before this one is asked: the order holds.
         EXPECT_TRUE(h.UntilAnswers(2));
         h.owner->Request<int>(CatalogueOwner::Wait::None, h.Asker(), [](TQORBDatabase &) { return 4; },
                               h.NotingResult<int>(QStringLiteral("local")));
         return 3;
     },
     {"remote Done @other", "remoteread Done 3 @other", "local Done 4 @main"}},
};

TEST(CatalogueOwner, AnswersEveryRequestOnceWithItsOutcome)
{
    for (const OwnerCase &row : kCases) {
        SCOPED_TRACE(row.name);
        Harness harness;
        const int count = row.act(harness);
        EXPECT_TRUE(harness.UntilAnswers(count));
        // Nothing more comes: a second answer would show here.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
        // The order holds for the answers of one thread.
        const auto ofThread = [](const QStringList &answers, const char *where) {
            // Lines are picked by their thread tag, since answers on different threads have no
            // fixed order: in the destruction case "remote" may come before or after "write".
            return answers.filter(QString::fromLatin1(where));
        };
        QStringList expected;
        for (const char *answer : row.answers)
            expected << QString::fromUtf8(answer);
        const QStringList log = harness.Log();
        EXPECT_EQ(log.size(), expected.size());
        for (const char *where : {"@main", "@other", "@elsewhere"})
            EXPECT_EQ(ofThread(log, where), ofThread(expected, where)) << where << "\n"
                                                                       << log.join(QLatin1Char('\n')).toStdString();
        if (row.check)
            row.check(harness);
    }
}

TEST(CatalogueOwner, AProtectedCatalogueNeedsItsPasswordAndOpensWithIt)
{
    Harness harness;
    {
        TQORBDatabase database;
        ASSERT_TRUE(database.Open(harness.FileName()));
        database.SetPassword(QStringLiteral("open sesame"));
    }
    struct Try {
        std::optional<QString> password;
        OpenResult expected;
    };
    // No password and an empty one differ: std::nullopt is answered with PasswordNeeded, while an
    // empty QString counts as an attempt and is refused.
    const Try tries[] = {{std::nullopt, OpenResult::PasswordNeeded},
                         {QString(), OpenResult::PasswordRefused},
                         {QStringLiteral("wrong"), OpenResult::PasswordRefused},
                         {QStringLiteral("open sesame"), OpenResult::Opened}};
    for (const Try &attempt : tries) {
        OpenResult result = OpenResult::Missing;
        bool answered = false;
        harness.owner->Open(
            harness.FileName(), harness.Asker(),
            [&](CatalogueOwner::Answer<OpenResult> answer) {
                // A refusal is an ordinary answer: the outcome is Done and the result says why.
                answered = answer.IsDone();
                result = answer.result;
            },
            attempt.password);
        ASSERT_TRUE(Harness::Until([&] { return harness.owner->Pending() == 0; }));
        EXPECT_TRUE(answered);
        EXPECT_EQ(result, attempt.expected) << attempt.password.value_or(QStringLiteral("(none)")).toStdString();
        EXPECT_EQ(harness.owner->IsOpen(), attempt.expected == OpenResult::Opened);
        // Nothing stays attached after a refusal: another process may take the file.
        if (attempt.expected != OpenResult::Opened) {
            EXPECT_TRUE(TQORBDatabase::CanOpenExclusive(harness.FileName()));
        }
    }
}

TEST(CatalogueOwner, ACatalogueTheEngineFindsDamagedIsRefusedUntouched)
{
    Harness harness;
    {
        TQORBDatabase database;
        ASSERT_TRUE(database.Open(harness.FileName()));
        database.CreateEntry(0);
    }
    const QByteArray sound = TestSupport::ReadFile(harness.FileName());
    // Bytes 16 and 17 hold the page size, low byte first: 0x00 and 0x10 give 0 | 16 << 8 = 4096.
    // The casts keep a byte above 127 from turning negative.
    const int pageSize = static_cast<unsigned char>(sound.at(16)) | static_cast<unsigned char>(sound.at(17)) << 8;
    // A data page's type byte flipped: damage only the engine's validation sees.
    QByteArray flipped = sound;
    // Walks back from the last page, a page at a time, as a page's first byte is its type. Without
    // a data page it ends at 0, the header page, which the ASSERT below turns down.
    qsizetype last = sound.size() - pageSize;
    while (last > 0 && sound.at(last) != 5) // 5: a data page
        last -= pageSize;
    ASSERT_GT(last, 0);
    flipped[last] = static_cast<char>(~flipped.at(last));
    QByteArray zeroed = sound;
    // Page numbers start at 0, so page 2 begins at offset 2 * pageSize, 8192 for pages of 4096
    // bytes.
    zeroed.replace(2 * pageSize, pageSize, QByteArray(pageSize, '\0'));
    const std::pair<const char *, QByteArray> cases[] = {{"data page type flipped", flipped},
                                                         {"page 2 zeroed", zeroed}};
    for (const auto &[damage, bytes] : cases) {
        // Writes the whole file anew, so the second damage does not add to the first.
        TestSupport::WriteFile(harness.FileName(), bytes);
        OpenResult result = OpenResult::Missing;
        harness.owner->Open(harness.FileName(), harness.Asker(),
                            [&](CatalogueOwner::Answer<OpenResult> answer) { result = answer.result; });
        ASSERT_TRUE(Harness::Until([&] { return harness.owner->Pending() == 0; }));
        EXPECT_EQ(result, OpenResult::Damaged) << damage;
        EXPECT_FALSE(harness.owner->IsOpen()) << damage;
        // Page 0 counts the engine's attachments, the validation's one too.
        EXPECT_TRUE(TestSupport::ReadFile(harness.FileName()).mid(pageSize) == bytes.mid(pageSize)) << damage;
    }
}

} // namespace
