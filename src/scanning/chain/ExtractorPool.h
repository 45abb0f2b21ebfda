#pragma once
// The extractor chain of a walk run on a few worker threads at once, so that a full
// scan keeps every core busy while the walk reads ahead. The walk starts the chain of
// each file as it meets it, before the file's row exists, and later finishes the files
// one by one in its own order on the catalogue's thread: the file's row is made then,
// the archive members the chain recorded are written below it and its fields taken,
// so that the catalogue comes out ID for ID as a one-thread walk leaves it.
//
// Each task owns what its chain touches (a copy of the entry and of the walk's
// choices, a control of its own); members recorded ahead of their turn are held up to
// a byte bound, beyond which the chain waits for its turn. A task given up on
// (RunControl::AbandonReads) leaves its thread behind to end by itself, and a fresh
// thread takes its place. On a drive that reads one file at a time well (an optical
// disc, a spinning disk) the reads are taken one at a time under one gate: a file is
// read through into the system's cache under it and decoded beside the others, and a
// file too big for that has its whole chain run under the gate.

#include "scanning/ScanningParams.h"

#include <deque>
#include <memory>
#include <thread>
#include <vector>

namespace quorbis {

class ExtractorPool {
public:
    enum class DeviceReads {
        Parallel,  // files are read side by side
        OneAtATime // one file's reads at a time (optical discs, spinning disks)
    };
    struct Task;
    using Ticket = std::shared_ptr<Task>;

    // threads at least 1.
    ExtractorPool(ExtractorFunction chain, int threads, DeviceReads reads);
    // Tasks still running are given up (their threads left behind), idle threads joined.
    ~ExtractorPool();
    ExtractorPool(const ExtractorPool &) = delete;
    ExtractorPool &operator=(const ExtractorPool &) = delete;

    // One thread per core the system reports, at least 1 and at most 16.
    static int ThreadsPerCore();
    int Threads() const { return static_cast<int>(m_threads.size()); }

    // Starts the chain on a copy of file (its ID is not yet known, nor used) with the
    // walk's read choices and its quick mode and stop as they are now.
    Ticket Start(const QString &fileName, const TQORBFile &file, const TScanningParams &params);
    // Whether the task's chain has ended (Finish then waits for nothing).
    bool Ended(const Ticket &task) const;
    // As ChainReader::Run, for a task started before: file.ID is the row made for it
    // now; the members recorded go below it into params.ArchiveStore, else
    // params.Database. True when the chain ended (file then holds what it found); false
    // when given up (file as it was).
    bool Finish(const Ticket &task, TQORBFile &file, TScanningParams &params);
    // A task whose file will not be written: its chain is stopped (or never runs).
    void Drop(const Ticket &task);
    // Passes the walk's stop, given-up reads and quick mode on to every open task.
    void Relay(const RunControl &walk);
    // Waits until every dropped chain has ended, giving them up once the walk's reads
    // are abandoned.
    void Settle(const RunControl &walk);

private:
    struct Shared;

    void GiveUp(const Ticket &task);
    // Under shared.lock: the task is given up, its recorded members let go, and it is
    // taken off the waiting list; true when it was still waiting (never started).
    static bool Release(Shared &shared, const Ticket &task);
    void Forget(const Ticket &task);
    static void Serve(const std::shared_ptr<Shared> &shared, std::size_t slot);
    static void Read(Shared &shared, Task &task);
    static void RunChain(Shared &shared, Task &task);

    std::shared_ptr<Shared> m_shared;
    std::vector<std::thread> m_threads;
    std::deque<Ticket> m_open; // started, neither finished nor dropped
    std::vector<Ticket> m_dropped; // dropped; Settle waits for their chains
};

} // namespace quorbis
