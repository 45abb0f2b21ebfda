#pragma once
// The extractor chain of a walk, run on a reader thread so that a read that blocks
// for good (a file on a dead network mount) never holds the catalogue's thread. The
// chain works on copies the thread owns (the entry, the walk's parameters, a control
// of its own mirrored to and from the walk's) and records archive members instead of
// writing them; the calling thread writes the members into the catalogue as they
// come, in their order, and takes the entry's fields once the chain has ended, so the
// catalogue ends exactly as if the chain had run in place. One thread takes file
// after file; one given up on (RunControl::AbandonReads) is left to end by itself,
// touching only what it owns, and the next file gets a fresh one.

#include "scanning/ScanningParams.h"

#include <memory>

namespace quorbis {

class ChainReader {
public:
    enum class Place {
        ReaderThread, // the chain may block for good: it runs on the reader thread
        CallerThread  // the chain runs in place (one that reads the catalogue itself)
    };

    explicit ChainReader(ExtractorFunction chain, Place place = Place::ReaderThread);
    ~ChainReader();
    ChainReader(const ChainReader &) = delete;
    ChainReader &operator=(const ChainReader &) = delete;

    // Runs the chain on fileName for file, whose row (file.ID) exists. Archive members
    // go into params.ArchiveStore, else into params.Database, below the row, before
    // this returns. True when the chain ended: file then holds what it found, and a
    // failure inside the chain is passed on here. False when it was given up: file is
    // as it was; the members written before stay.
    bool Run(const QString &fileName, TQORBFile &file, TScanningParams &params);

private:
    struct Worker;
    struct Task;

    bool RunOnReader(const QString &fileName, TQORBFile &file, TScanningParams &params);
    // The walk walks away from the task in hand; its thread ends once the task does.
    void GiveUp(Task &task);
    // The reader thread's side.
    static void Serve(const std::shared_ptr<Worker> &worker, ExtractorFunction chain);
    static void Read(Worker &worker, Task &task, ExtractorFunction chain);

    ExtractorFunction m_chain;
    Place m_place;
    std::shared_ptr<Worker> m_worker; // null until the first file, and after one given up
};

} // namespace quorbis
