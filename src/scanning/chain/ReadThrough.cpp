#include "scanning/chain/ReadThrough.h"

#include <QCryptographicHash>
#include <QFile>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quorbis {

namespace {

constexpr std::size_t kBlockSize = 8192;
constexpr auto kPoll = std::chrono::milliseconds(20);

using Clock = std::chrono::steady_clock;

// What the helper and its caller share; the helper holds it alive after a caller
// that gave up has gone.
struct ReadState {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;                  // guarded by lock
    bool complete = false;              // guarded by lock
    std::atomic<bool> stop{false};      // the caller's wish to end between blocks
    std::atomic<Clock::rep> stepStart{0}; // when the pending open or read began; 0: none
    // Only the helper touches it until done; absent when no checksum was asked for.
    std::unique_ptr<QCryptographicHash> hash;
};

void MarkStep(ReadState &state)
{
    state.stepStart = Clock::now().time_since_epoch().count();
}

bool ReadAll(const QByteArray &path, ReadState &state)
{
    MarkStep(state);
    // Regular files only: a FIFO or device has no end to read to.
    struct stat info {};
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    qint64 remaining = ::fstat(fd, &info) == 0 ? static_cast<qint64>(info.st_size) : -1;
    std::vector<char> block(kBlockSize);
    while (remaining > 0 && !state.stop) {
        MarkStep(state);
        const ssize_t got = ::read(fd, block.data(), kBlockSize);
        if (got <= 0)
            break;
        remaining -= got;
        if (state.hash)
            state.hash->addData(QByteArrayView(block.data(), static_cast<qsizetype>(got)));
    }
    ::close(fd);
    return remaining == 0;
}

} // namespace

ReadThroughResult ReadThrough(const QString &fileName, const std::atomic<bool> &interrupted,
                              const std::atomic<bool> &abandoned, int slowMs, QByteArray *sha256)
{
    auto state = std::make_shared<ReadState>();
    state->stop = interrupted.load();
    if (sha256) {
        sha256->clear();
        state->hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
    }
    std::thread helper([state, path = QFile::encodeName(fileName)] {
        const bool complete = ReadAll(path, *state);
        const std::lock_guard<std::mutex> guard(state->lock);
        state->complete = complete;
        state->done = true;
        state->ended.notify_all();
    });
    std::unique_lock<std::mutex> guard(state->lock);
    while (!state->ended.wait_for(guard, kPoll, [&] { return state->done; })) {
        if (interrupted)
            state->stop = true; // between blocks; a blocked read is no reason yet
        const auto blocked = Clock::now() - Clock::time_point(Clock::duration(state->stepStart.load()));
        if (abandoned || blocked > std::chrono::milliseconds(slowMs)) {
            state->stop = true;
            guard.unlock();
            helper.detach(); // it ends when its read returns, if ever
            return ReadThroughResult::GivenUp;
        }
    }
    const bool complete = state->complete;
    guard.unlock();
    helper.join();
    if (complete && sha256)
        *sha256 = state->hash->result().toHex();
    return complete ? ReadThroughResult::Complete : ReadThroughResult::Short;
}

} // namespace quorbis
