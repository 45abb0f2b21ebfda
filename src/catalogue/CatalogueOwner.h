#pragma once
// The one owner of the desktop program's open catalogue. The catalogue lives on a
// thread of its own and only that thread ever touches its attachment: every read
// or write is posted there as a request, and its result comes back to the asking
// object's thread as a queued call. Nobody waits for the catalogue in a nested
// event loop; a request still pending shows the wait indicator.
//
// Requests run one after another in the order they were posted. A result that
// arrives after its catalogue was closed (or another one opened) is dropped, and
// so is one whose context object is gone.

#include "catalogue/QORBDatabase.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>

namespace quorbis {

class CatalogueOwner : public QObject {
    Q_OBJECT
public:
    // What the wait indicator shows while a request is pending.
    enum class Wait { None, Cursor, Box };
    // Why Open failed, as far as the engine and the file system tell.
    using OpenResult = TQORBDatabase::OpenResult;

    explicit CatalogueOwner(QObject *parent = nullptr);
    // Closes the open catalogue (which commits) on its thread and ends the thread.
    ~CatalogueOwner() override;
    CatalogueOwner(const CatalogueOwner &) = delete;
    CatalogueOwner &operator=(const CatalogueOwner &) = delete;

    // Closes what is open and opens fileName; done gets the outcome on context's
    // thread. A password request of the catalogue is asked by the process-wide one.
    // A file that cannot be written is opened for reading only (IsReadOnly).
    void Open(const QString &fileName, QObject *context, std::function<void(OpenResult)> done);
    // Closes (and commits) the open catalogue; results still on their way are dropped.
    void Close();
    // Closes the open catalogue on its thread and returns once it is closed. Only
    // for a process that is ending and can no longer run its event loop.
    void CloseNow();
    // done(true) on context's thread when fileName may be opened here: it is the
    // catalogue open now, or no process holds it. Asked on the catalogue's thread
    // after everything posted before (a close still on its way included).
    void IsFree(const QString &fileName, QObject *context, std::function<void(bool)> done);
    // Makes a new empty catalogue (not left open); done(true) when it was made.
    void Create(const QString &fileName, QObject *context, std::function<void(bool)> done);

    // As the UI thread knows it: set when an Open succeeds, cleared by Close.
    bool IsOpen() const { return !m_fileName.isEmpty(); }
    QString FileName() const { return m_fileName; }
    // As the UI thread knows it: the open catalogue is read through a private copy
    // of a file that cannot be written, and refuses every change.
    bool IsReadOnly() const { return m_readOnly; }
    // Requests posted and not yet answered.
    int Pending() const { return m_pending; }

    // Runs work with the open catalogue on the owner thread (not at all when none is
    // open), then done(result) on context's thread.
    template <class Result>
    void Request(Wait wait, QObject *context, std::function<Result(TQORBDatabase &)> work,
                 std::function<void(Result)> done)
    {
        auto result = std::make_shared<std::optional<Result>>();
        Post(
            wait, context,
            [work = std::move(work), result](TQORBDatabase &database) { *result = work(database); },
            [done = std::move(done), result] {
                if (*result && done)
                    done(std::move(**result));
            });
    }
    // Runs work with the open catalogue on the owner thread; done (if any) on
    // context's thread afterwards.
    void Post(Wait wait, QObject *context, std::function<void(TQORBDatabase &)> work,
              std::function<void()> done = {});

private:
    // Runs step on the owner thread whatever is open, then answer on context's
    // thread when the catalogue is still the same one (or anySession).
    void RunOnOwner(Wait wait, QObject *context, std::function<void()> step,
                    std::function<void()> answer, bool anySession);
    void BeginRequest(Wait wait);
    void EndWaitOf(Wait wait);

    QThread m_thread;
    std::unique_ptr<QObject> m_worker; // lives on m_thread: the target of posted steps
    std::unique_ptr<TQORBDatabase> m_database; // touched only on m_thread
    QString m_fileName; // UI thread's view
    bool m_readOnly = false; // UI thread's view
    int m_pending = 0;
    int m_waits = 0; // pending requests that began a wait
    int m_session = 0; // changes with every Open and Close
};

} // namespace quorbis
