#pragma once
// The one owner of the desktop program's open catalogue. The catalogue lives on a
// thread of its own and only that thread ever touches its attachment: every read
// or write is posted there as a request (from the owner's thread, asserted). Nobody
// waits for the catalogue in a nested event loop; a request still pending shows
// the wait indicator.
//
// Requests run one after another in the order they were posted. Every request with
// a callback is answered exactly once, with an Outcome, on its context object's
// thread (asserted there); the answers for one thread come in the order the
// requests were posted:
//   Done   - the step ran with the catalogue the request was posted for;
//   Closed - no catalogue was open, or it was closed (or another one opened, or the
//            owner destroyed) before the answer; a result is not given;
//   Failed - the step threw; the failure was reported and ended only that request.
// One exception: when the context object is gone by then, the callback is not run
// at all (it would touch a destroyed object). A request without a context has no
// callback.
//
// Destroying the owner runs the steps already posted, closes the catalogue (which
// commits) and ends its thread; the requests not answered by then are answered
// Closed afterwards, through their context's event loop, never inside the
// destructor.

#include "catalogue/QORBDatabase.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quorbis {

class CatalogueOwner : public QObject {
    Q_OBJECT
public:
    // What the wait indicator shows while a request is pending.
    enum class Wait { None, Cursor, Box };
    // How a request ended (see above).
    enum class Outcome { Done, Closed, Failed };
    // A request's answer: the outcome, and the step's result when Done (a default
    // value otherwise).
    template <class Result>
    struct Answer {
        Outcome outcome = Outcome::Closed;
        Result result{};
        bool IsDone() const { return outcome == Outcome::Done; }
    };
    // A callback for a caller with nothing to undo when a request is not Done:
    // fn(result) on Done, nothing otherwise. Request(..., IfDone([](Result r) {...})).
    template <class Fn>
    struct DoneOnly {
        Fn fn;
        template <class Result>
        void operator()(Answer<Result> answer) const
        {
            if (answer.IsDone())
                fn(std::move(answer.result));
        }
    };
    template <class Fn>
    static DoneOnly<Fn> IfDone(Fn fn)
    {
        return {std::move(fn)};
    }
    // Why Open failed, as far as the engine and the file system tell.
    using OpenResult = TQORBDatabase::OpenResult;

    explicit CatalogueOwner(QObject *parent = nullptr);
    ~CatalogueOwner() override;
    CatalogueOwner(const CatalogueOwner &) = delete;
    CatalogueOwner &operator=(const CatalogueOwner &) = delete;

    // Closes what is open and opens fileName: a local file, or a catalogue on a server
    // ("host[/port]:path-or-alias", CatalogueAddress) attached with the login that
    // ServerLogins keeps for its server (set it before: ServerLogins::Set). A server's
    // failures come as OpenResult::Server...; OpenResultText and OpenResultKey tell
    // them. A catalogue with a password is opened
    // only with password given: without one the result is PasswordNeeded (nobody
    // is asked on the catalogue's thread: the caller asks and opens again), with a
    // wrong one PasswordRefused. A file that cannot be written is opened for
    // reading only (IsReadOnly).
    void Open(const QString &fileName, QObject *context, std::function<void(Answer<OpenResult>)> done,
              std::optional<QString> password = std::nullopt);
    // Closes (and commits) the open catalogue; requests still pending are answered
    // Closed.
    void Close();
    // Closes the open catalogue on its thread and returns once it is closed. Only
    // for a process that is ending and can no longer run its event loop.
    void CloseNow();
    // result true when fileName may be opened here: it is the catalogue open now,
    // or no process holds it. Asked on the catalogue's thread after everything
    // posted before (a close still on its way included).
    void IsFree(const QString &fileName, QObject *context, std::function<void(Answer<bool>)> done);
    // Makes a new empty catalogue (not left open); result true when it was made.
    void Create(const QString &fileName, QObject *context, std::function<void(Answer<bool>)> done);

    // As the UI thread knows it: set when an Open succeeds, cleared by Close.
    bool IsOpen() const { return !m_fileName.isEmpty(); }
    QString FileName() const { return m_fileName; }
    // As the UI thread knows it: the open catalogue is read through a private copy
    // of a file that cannot be written, and refuses every change.
    bool IsReadOnly() const { return m_readOnly; }
    // Requests posted and not yet answered (an answer that posts the next request
    // keeps this above zero).
    int Pending() const { return m_pending; }

    // Runs work with the open catalogue on the owner thread, then done with its
    // result on context's thread.
    template <class Result>
    void Request(Wait wait, QObject *context, std::function<Result(TQORBDatabase &)> work,
                 std::function<void(Answer<Result>)> done)
    {
        auto result = std::make_shared<Result>();
        RunOnOwner(
            wait, context,
            [this, work = std::move(work), result] {
                if (!m_database)
                    return Outcome::Closed;
                *result = work(*m_database);
                return Outcome::Done;
            },
            {},
            Answering(std::move(done),
                      [result](Outcome outcome) {
                          Answer<Result> answer;
                          answer.outcome = outcome;
                          if (outcome == Outcome::Done)
                              answer.result = std::move(*result);
                          return answer;
                      }),
            false);
    }
    // Runs work with the open catalogue on the owner thread; done (if any) with the
    // outcome on context's thread.
    void Post(Wait wait, QObject *context, std::function<void(TQORBDatabase &)> work,
              std::function<void(Outcome)> done = {});

signals:
    // The open catalogue's server went away: a request met a lost connection and
    // the server no longer answers. The catalogue is detached already (that request
    // and the ones after it are answered Closed); the owner of the window closes it
    // and tells the user once. Not emitted for a catalogue closed meanwhile.
    void ConnectionLost(const QString &fileName);

private:
    // The answer that gives done what make builds from the outcome; none without done.
    template <class Result, class Make>
    static std::function<void(Outcome)> Answering(std::function<void(Answer<Result>)> done, Make make)
    {
        if (!done)
            return {};
        return [done = std::move(done), make = std::move(make)](Outcome outcome) { done(make(outcome)); };
    }

    struct PendingRequest {
        Wait wait = Wait::None;
        int session = 0;
        bool anySession = false;
        QObject *context = nullptr; // only to tell its thread and whether one was given
        QPointer<QObject> alive; // the context, when it lives on this thread
        std::unique_ptr<QObject> box; // the context's stand-in on its own thread otherwise
        std::function<void()> onOwner; // on this thread before a Done answer
        std::function<void(Outcome)> answer;
    };

    // Runs step on the owner thread whatever is open, then (on Done) onOwner here
    // and answer on context's thread; Done becomes Closed when the catalogue is no
    // longer the same one (unless anySession).
    void RunOnOwner(Wait wait, QObject *context, std::function<Outcome()> step, std::function<void()> onOwner,
                    std::function<void(Outcome)> answer, bool anySession);
    // On this thread, when the step's outcome arrives.
    void Settle(std::uint64_t id, Outcome outcome, bool lost);
    // On the owner thread after a step: true when a call met a lost connection since
    // lossesBefore and the open catalogue's server no longer answers.
    bool ServerWentAway(unsigned lossesBefore);
    // On the owner thread: a step's failure, reported (or only logged when lost).
    static void ReportStepFailure(const std::exception_ptr &failure, bool lost);
    // Hands the answer to the context's thread (runs it now when that is this one
    // and now is true; posts it otherwise).
    static void Deliver(PendingRequest request, Outcome outcome, bool now);
    void BeginRequest(Wait wait);
    void EndWaitOf(Wait wait);

    QThread m_thread;
    std::unique_ptr<QObject> m_worker; // lives on m_thread: the target of posted steps
    std::unique_ptr<TQORBDatabase> m_database; // touched only on m_thread
    std::map<std::uint64_t, PendingRequest> m_requests; // not yet settled, by id
    std::uint64_t m_nextId = 0;
    QString m_fileName; // UI thread's view
    bool m_readOnly = false; // UI thread's view
    int m_pending = 0;
    int m_waits = 0; // pending requests that began a wait
    int m_session = 0; // changes with every Open and Close
};

} // namespace quorbis
