#include "scanning/chain/ChainReader.h"

#include "scanning/chain/CatalogueEntryStore.h"
#include "scanning/chain/ControlMirror.h"
#include "scanning/chain/MemberRecorder.h"
#include "scanning/chain/MemberReplay.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace quorbis {

namespace {

constexpr auto kPoll = std::chrono::milliseconds(20);
// Batches of members waiting for the catalogue's thread before the reader waits for
// room: what bounds the memory an archive takes, however many members it has.
constexpr std::size_t kQueuedBatches = 2;
// How long each side looks for the other's answer before it sleeps: most files are
// read in less time than a sleeping thread takes to be woken, on a busy machine most
// of all, and the walk hands over the next file about as soon.
constexpr auto kSpin = std::chrono::microseconds(200);

// Spins (yielding the processor) until flag is set or kSpin has passed.
void SpinFor(const std::atomic<bool> &flag)
{
    const auto until = std::chrono::steady_clock::now() + kSpin;
    while (!flag.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

} // namespace

// One file as the reader thread works on it; it owns all the chain touches.
struct ChainReader::Task {
    QString fileName;
    FilePtr file = TQORBFile::Acquire();
    TScanningParams params; // its Control is its own
    std::exception_ptr failure;
};

struct ChainReader::Worker {
    std::mutex lock;
    std::condition_variable changed; // any field below, either way
    std::shared_ptr<Task> task;      // guarded by lock: the file in hand
    // Set and cleared under lock; read without it only to spin on.
    std::atomic<bool> taskEnded{false};
    std::atomic<bool> taskPending{false}; // posted, not yet taken by the thread
    std::deque<MemberBatch> batches; // guarded by lock: recorded, not yet written
    bool givenUp = false;            // guarded by lock: nobody waits for the task any more
    bool quit = false;               // guarded by lock
    std::thread thread;              // the walk's thread alone touches it
};

ChainReader::ChainReader(ExtractorFunction chain, Place place) : m_chain(chain), m_place(place) {}

ChainReader::~ChainReader()
{
    if (!m_worker)
        return;
    {
        const std::lock_guard guard(m_worker->lock);
        m_worker->quit = true;
    }
    m_worker->changed.notify_all();
    m_worker->thread.join(); // idle: every task it had was waited for or given up
}

bool ChainReader::Run(const QString &fileName, TQORBFile &file, TScanningParams &params)
{
    if (m_place == Place::CallerThread) {
        m_chain(fileName, file, params);
        return true;
    }
    return RunOnReader(fileName, file, params);
}

bool ChainReader::RunOnReader(const QString &fileName, TQORBFile &file, TScanningParams &params)
{
    if (!m_worker) {
        m_worker = std::make_shared<Worker>();
        m_worker->thread = std::thread([worker = m_worker, chain = m_chain] { Serve(worker, chain); });
    }
    const auto task = std::make_shared<Task>();
    task->fileName = fileName;
    *task->file = file;
    CopyReadChoices(params, task->params);
    ControlMirror mirror(*params.Control, *task->params.Control);
    // Members go where the chain in place would have put them.
    ArchiveEntryStore *store = params.ArchiveStore;
    std::optional<CatalogueEntryStore> catalogue;
    if (store == nullptr && params.Database != nullptr)
        store = &catalogue.emplace(*params.Database);
    MemberReplay replay(store, file.ID);

    Worker &worker = *m_worker;
    std::unique_lock guard(worker.lock);
    worker.task = task;
    worker.taskEnded = false;
    worker.taskPending = true;
    worker.changed.notify_all();
    guard.unlock();
    SpinFor(worker.taskEnded);
    guard.lock();
    try {
        for (;;) {
            worker.changed.wait_for(guard, kPoll, [&] { return worker.taskEnded || !worker.batches.empty(); });
            std::deque<MemberBatch> arrived;
            arrived.swap(worker.batches);
            const bool ended = worker.taskEnded;
            if (ended)
                worker.task.reset();
            guard.unlock();
            worker.changed.notify_all(); // room for the next batch
            for (MemberBatch &batch : arrived)
                replay.Replay(batch);
            mirror.Sync();
            if (ended)
                break;
            if (params.Control->ReadsAbandoned()) {
                GiveUp(*task);
                return false;
            }
            guard.lock();
        }
    } catch (...) { // the catalogue failed: the reader is not waited for either
        if (guard.owns_lock())
            guard.unlock();
        GiveUp(*task);
        throw;
    }
    file = *task->file;
    params.TrackCount = task->params.TrackCount;
    params.TrackStart = task->params.TrackStart;
    params.TrackLength = task->params.TrackLength;
    params.TrackEntry = task->params.TrackEntry;
    if (task->failure)
        std::rethrow_exception(task->failure);
    return true;
}

void ChainReader::GiveUp(Task &task)
{
    task.params.Control->AbandonReads(); // a read-through inside gives up too
    {
        const std::lock_guard guard(m_worker->lock);
        m_worker->givenUp = true;
    }
    m_worker->changed.notify_all();
    m_worker->thread.detach(); // it ends when its chain returns, if ever
    m_worker.reset();
}

void ChainReader::Serve(const std::shared_ptr<Worker> &worker, ExtractorFunction chain)
{
    std::unique_lock guard(worker->lock);
    for (;;) {
        guard.unlock();
        SpinFor(worker->taskPending);
        guard.lock();
        worker->changed.wait(guard, [&] { return worker->quit || worker->taskPending; });
        if (worker->quit)
            return;
        worker->taskPending = false;
        const std::shared_ptr<Task> task = worker->task;
        guard.unlock();
        Read(*worker, *task, chain);
        guard.lock();
        worker->taskEnded = true;
        worker->changed.notify_all();
        if (worker->givenUp)
            return;
    }
}

void ChainReader::Read(Worker &worker, Task &task, ExtractorFunction chain)
{
    MemberRecorder recorder(task.file->ID, [&worker](MemberBatch &&batch) {
        std::unique_lock guard(worker.lock);
        worker.changed.wait(guard, [&] { return worker.givenUp || worker.batches.size() < kQueuedBatches; });
        if (worker.givenUp)
            return false; // nobody writes them now
        worker.batches.push_back(std::move(batch));
        worker.changed.notify_all();
        return true;
    });
    task.params.ArchiveStore = &recorder;
    try {
        chain(task.fileName, *task.file, task.params);
    } catch (...) { // reported where it happened; passed on to the walk
        task.failure = std::current_exception();
    }
    recorder.Finish();
    task.params.ArchiveStore = nullptr;
}

} // namespace quorbis
