#include "scanning/chain/ExtractorPool.h"

#include "scanning/chain/CatalogueEntryStore.h"
#include "scanning/chain/ControlMirror.h"
#include "scanning/chain/MemberRecorder.h"
#include "scanning/chain/MemberReplay.h"
#include "scanning/chain/ReadThrough.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>

namespace quorbis {

namespace {

constexpr auto kPoll = std::chrono::milliseconds(20);
// Batches of the file being written that wait for the catalogue's thread, as with
// ChainReader: what bounds the memory of an archive in its turn.
constexpr std::size_t kQueuedBatches = 2;
// Members recorded by files ahead of their turn, all together; beyond it their chains
// wait for their turn.
constexpr std::size_t kPendingMemberBytes = std::size_t{32} << 20;
// Files up to this size are read through into the system's cache under the gate and
// decoded beside the others; the chain of a bigger one (whose extractor may read only
// its head) runs whole under the gate.
constexpr std::int64_t kCachedReadBytes = std::int64_t{32} << 20;
constexpr int kSlowReadMs = 5000;
// The ID the chain sees for a file whose row is not made yet: the members it records
// are numbered above it and placed below the real row when written.
constexpr std::int32_t kRecordedArchiveId = 1;
constexpr std::size_t kNoSlot = std::numeric_limits<std::size_t>::max();

std::size_t BatchBytes(const MemberBatch &batch)
{
    std::size_t bytes = 0;
    for (const MemberOperation &operation : batch) {
        const TQORBFile &entry = *operation.Entry;
        bytes += sizeof(TQORBFile) + sizeof(MemberOperation) + static_cast<std::size_t>(entry.AttachSize())
                 + 2 * static_cast<std::size_t>(entry.Name.size() + entry.Comment.size() + entry.Properties.size());
    }
    return bytes;
}

// What the chain found for a file, into the walk's record of it, which keeps its row.
void TakeFound(const TQORBFile &found, TQORBFile &file)
{
    const std::int32_t id = file.ID;
    const std::int32_t parentId = file.ParentID;
    const bool inUse = file.InUse;
    file = found;
    file.ID = id;
    file.ParentID = parentId;
    file.InUse = inUse;
}

// The audio-CD tracks the chain found, after the walk's, numbered with the file's row.
void AddTracks(const TScanningParams &found, std::int32_t id, TScanningParams &walk)
{
    for (std::int32_t track = 0; track < found.TrackCount; ++track) {
        if (walk.TrackCount < 0 || walk.TrackCount >= static_cast<std::int32_t>(walk.TrackStart.size()))
            return;
        const auto from = static_cast<std::size_t>(track);
        const auto to = static_cast<std::size_t>(walk.TrackCount++);
        walk.TrackStart[to] = found.TrackStart[from];
        walk.TrackLength[to] = found.TrackLength[from];
        walk.TrackEntry[to] = found.TrackEntry[from] == kRecordedArchiveId ? id : found.TrackEntry[from];
    }
}

struct PendingBatch {
    MemberBatch batch;
    std::size_t bytes = 0;
};

} // namespace

// One file as a worker thread works on it; it owns all the chain touches.
struct ExtractorPool::Task {
    QString fileName;
    // A record of its own, not the shared pool's: a thread left behind may release
    // it while the program ends.
    std::unique_ptr<TQORBFile> file = std::make_unique<TQORBFile>();
    TScanningParams params; // its Control is its own
    std::exception_ptr failure;
    // Guarded by Shared::lock.
    std::deque<PendingBatch> batches; // recorded, not yet written
    std::size_t slot = kNoSlot;       // the thread that took it
    bool ended = false;
    bool front = false;      // being written: its members pass straight on
    bool givenUp = false;    // nobody writes what it finds
    bool leftBehind = false; // its thread ends with it
};

struct ExtractorPool::Shared {
    Shared(ExtractorFunction chainFunction, DeviceReads deviceReads, std::size_t threads)
        : chain(chainFunction), reads(deviceReads), current(threads)
    {
    }
    const ExtractorFunction chain;
    const DeviceReads reads;
    std::mutex lock;
    std::condition_variable changed; // any field below, or a task's, either way
    std::deque<Ticket> waiting;      // started, not yet taken by a thread
    std::vector<Ticket> current;     // by slot: the task its thread works on
    std::size_t pendingBytes = 0;    // of every task's batches
    bool gateBusy = false;           // a thread reads under the gate
    bool quit = false;
};

namespace {

// The read gate of a drive that reads one file at a time, held by one thread.
class ReadGate {
public:
    ReadGate(std::mutex &lock, std::condition_variable &changed, bool &busy)
        : m_lock(lock), m_changed(changed), m_busy(busy)
    {
    }
    ~ReadGate() { Leave(); }
    ReadGate(const ReadGate &) = delete;
    ReadGate &operator=(const ReadGate &) = delete;

    // Waits until the gate is free and ready() holds (both under the lock); false when
    // giveUp() came true first.
    template <typename Ready, typename GiveUp> bool Enter(Ready ready, GiveUp giveUp)
    {
        std::unique_lock guard(m_lock);
        while (m_busy || !ready()) {
            if (giveUp())
                return false;
            m_changed.wait_for(guard, kPoll);
        }
        m_busy = m_held = true;
        return true;
    }
    void Leave()
    {
        if (!m_held)
            return;
        {
            const std::lock_guard guard(m_lock);
            m_busy = m_held = false;
        }
        m_changed.notify_all();
    }

private:
    std::mutex &m_lock;
    std::condition_variable &m_changed;
    bool &m_busy;
    bool m_held = false;
};

} // namespace

ExtractorPool::ExtractorPool(ExtractorFunction chain, int threads, DeviceReads reads)
    : m_shared(std::make_shared<Shared>(chain, reads, static_cast<std::size_t>(std::max(threads, 1))))
{
    m_threads.reserve(m_shared->current.size());
    for (std::size_t slot = 0; slot < m_shared->current.size(); ++slot)
        m_threads.emplace_back([shared = m_shared, slot] { Serve(shared, slot); });
}

ExtractorPool::~ExtractorPool()
{
    std::vector<bool> left(m_threads.size(), false);
    {
        const std::lock_guard guard(m_shared->lock);
        m_shared->quit = true;
        m_shared->waiting.clear();
        for (std::size_t slot = 0; slot < m_shared->current.size(); ++slot) {
            const Ticket &task = m_shared->current[slot];
            if (!task || task->ended)
                continue;
            task->givenUp = task->leftBehind = true;
            task->params.Control->AbandonReads(); // a read-through inside gives up too
            left[slot] = true;
        }
    }
    m_shared->changed.notify_all();
    for (std::size_t slot = 0; slot < m_threads.size(); ++slot) {
        if (left[slot])
            m_threads[slot].detach(); // it ends when its chain returns, if ever
        else
            m_threads[slot].join();
    }
}

int ExtractorPool::ThreadsPerCore()
{
    // At most 16: the file maps the extractors guard (FileMap) are a fixed few per
    // thread, and a walk's single writer keeps no more busy.
    constexpr unsigned kMostThreads = 16;
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads));
}

ExtractorPool::Ticket ExtractorPool::Start(const QString &fileName, const TQORBFile &file,
                                           const TScanningParams &params)
{
    const auto task = std::make_shared<Task>();
    task->fileName = fileName;
    *task->file = file;
    task->file->ID = kRecordedArchiveId;
    CopyReadChoices(params, task->params);
    // Tracks found are added to the walk's when the file is written, in its order.
    task->params.TrackCount = 0;
    task->params.Control->SetQuickMode(params.QuickMode());
    if (params.Stopped())
        task->params.Control->RequestStop();
    {
        const std::lock_guard guard(m_shared->lock);
        m_shared->waiting.push_back(task);
    }
    m_shared->changed.notify_all();
    m_open.push_back(task);
    return task;
}

bool ExtractorPool::Ended(const Ticket &task) const
{
    const std::lock_guard guard(m_shared->lock);
    return task->ended;
}

bool ExtractorPool::Finish(const Ticket &task, TQORBFile &file, TScanningParams &params)
{
    Forget(task);
    ControlMirror mirror(*params.Control, *task->params.Control);
    ArchiveEntryStore *store = params.ArchiveStore;
    std::optional<CatalogueEntryStore> catalogue;
    if (store == nullptr && params.Database != nullptr)
        store = &catalogue.emplace(*params.Database);
    MemberReplay replay(store, file.ID, kRecordedArchiveId);

    Shared &shared = *m_shared;
    std::unique_lock guard(shared.lock);
    task->front = true;
    shared.changed.notify_all();
    try {
        for (;;) {
            shared.changed.wait_for(guard, kPoll, [&] { return task->ended || !task->batches.empty(); });
            std::deque<PendingBatch> arrived;
            arrived.swap(task->batches);
            for (const PendingBatch &batch : arrived)
                shared.pendingBytes -= batch.bytes;
            const bool ended = task->ended;
            guard.unlock();
            shared.changed.notify_all(); // room for the next batches
            for (PendingBatch &batch : arrived)
                replay.Replay(batch.batch);
            mirror.Sync();
            Relay(*params.Control);
            if (ended)
                break;
            if (params.Control->ReadsAbandoned()) {
                GiveUp(task);
                return false;
            }
            guard.lock();
        }
    } catch (...) { // the catalogue failed: the chain is not waited for either
        if (guard.owns_lock())
            guard.unlock();
        GiveUp(task);
        throw;
    }
    TakeFound(*task->file, file);
    AddTracks(task->params, file.ID, params);
    if (task->failure)
        std::rethrow_exception(task->failure);
    return true;
}

bool ExtractorPool::Release(Shared &shared, const Ticket &task)
{
    task->givenUp = true;
    for (const PendingBatch &batch : task->batches)
        shared.pendingBytes -= batch.bytes;
    task->batches.clear();
    const auto found = std::find(shared.waiting.begin(), shared.waiting.end(), task);
    if (found == shared.waiting.end())
        return false;
    shared.waiting.erase(found);
    task->ended = true;
    return true;
}

void ExtractorPool::Drop(const Ticket &task)
{
    task->params.Control->RequestStop();
    {
        const std::lock_guard guard(m_shared->lock);
        Release(*m_shared, task); // one never taken has nothing to wait for
    }
    m_shared->changed.notify_all();
    Forget(task);
    m_dropped.push_back(task);
}

void ExtractorPool::Relay(const RunControl &walk)
{
    for (const Ticket &task : m_open) {
        RunControl &control = *task->params.Control;
        if (walk.ReadsAbandoned())
            control.AbandonReads();
        else if (walk.StopRequested())
            control.RequestStop();
        control.SetQuickMode(walk.QuickMode());
    }
}

void ExtractorPool::Settle(const RunControl &walk)
{
    std::unique_lock guard(m_shared->lock);
    for (;;) {
        const bool running = std::any_of(m_dropped.begin(), m_dropped.end(), [](const Ticket &task) { return !task->ended; });
        if (!running)
            break;
        if (walk.ReadsAbandoned()) {
            guard.unlock();
            for (const Ticket &task : m_dropped)
                GiveUp(task);
            guard.lock();
            break;
        }
        m_shared->changed.wait_for(guard, kPoll);
    }
    m_dropped.clear();
}

void ExtractorPool::GiveUp(const Ticket &task)
{
    task->params.Control->AbandonReads(); // a read-through inside gives up too
    std::size_t slot = kNoSlot;
    {
        const std::lock_guard guard(m_shared->lock);
        if (!Release(*m_shared, task) && !task->ended && task->slot != kNoSlot) {
            task->leftBehind = true;
            slot = task->slot;
            m_shared->current[slot].reset();
        }
    }
    m_shared->changed.notify_all();
    Forget(task);
    if (slot == kNoSlot)
        return;
    m_threads[slot].detach(); // it ends when its chain returns, if ever
    m_threads[slot] = std::thread([shared = m_shared, slot] { Serve(shared, slot); });
}

void ExtractorPool::Forget(const Ticket &task)
{
    const auto found = std::find(m_open.begin(), m_open.end(), task);
    if (found != m_open.end())
        m_open.erase(found);
}

void ExtractorPool::Serve(const std::shared_ptr<Shared> &shared, std::size_t slot)
{
    std::unique_lock guard(shared->lock);
    for (;;) {
        shared->changed.wait(guard, [&] { return shared->quit || !shared->waiting.empty(); });
        if (shared->quit)
            return;
        const Ticket task = shared->waiting.front();
        shared->waiting.pop_front();
        task->slot = slot;
        shared->current[slot] = task;
        guard.unlock();
        Read(*shared, *task);
        guard.lock();
        task->ended = true;
        shared->changed.notify_all();
        if (task->leftBehind)
            return; // the slot has a fresh thread
        shared->current[slot].reset();
    }
}

void ExtractorPool::Read(Shared &shared, Task &task)
{
    MemberRecorder recorder(kRecordedArchiveId, [&shared, &task](MemberBatch &&batch) {
        const std::size_t bytes = BatchBytes(batch);
        std::unique_lock guard(shared.lock);
        shared.changed.wait(guard, [&] {
            return task.givenUp || (task.front ? task.batches.size() < kQueuedBatches
                                               : shared.pendingBytes + bytes <= kPendingMemberBytes);
        });
        if (task.givenUp)
            return false; // nobody writes them now
        shared.pendingBytes += bytes;
        task.batches.push_back({std::move(batch), bytes});
        shared.changed.notify_all();
        return true;
    });
    task.params.ArchiveStore = &recorder;
    // Quick mode or a stop before its turn: the file is written as the walk found it.
    if (!task.params.Stopped() && !task.params.QuickMode()) {
        try {
            RunChain(shared, task);
        } catch (...) { // reported where it happened; passed on to the walk
            task.failure = std::current_exception();
        }
    }
    recorder.Finish();
    task.params.ArchiveStore = nullptr;
}

void ExtractorPool::RunChain(Shared &shared, Task &task)
{
    if (shared.reads == DeviceReads::Parallel) {
        shared.chain(task.fileName, *task.file, task.params);
        return;
    }
    ReadGate gate(shared.lock, shared.changed, shared.gateBusy);
    const RunControl &control = *task.params.Control;
    const auto stopped = [&] { return control.StopRequested(); };
    if (task.file->FileSize <= kCachedReadBytes) {
        // One sequential read now; the extractors then read from memory.
        if (!gate.Enter([] { return true; }, stopped))
            return;
        ReadThrough(task.fileName, control.StopFlag(), control.AbandonFlag(), kSlowReadMs);
        gate.Leave();
    } else {
        // Held for a whole chain only in the file's turn: a chain that waits for its
        // turn to hand over members never holds the gate the file in turn waits for.
        if (!gate.Enter([&] { return task.front; }, stopped))
            return;
    }
    shared.chain(task.fileName, *task.file, task.params);
}

} // namespace quorbis
