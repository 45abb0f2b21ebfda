#include "scanning/FileMap.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace quorbis {

namespace {

// One open map as the signal handler sees it. Written under a sequence lock: the
// sequence is odd while Begin and End change, and a handler that sees it change
// while reading them ignores the slot (another thread is opening or closing a
// map, never the one that faulted).
struct GuardSlot {
    std::atomic<bool> Taken{false};
    std::atomic<std::uint32_t> Sequence{0};
    std::atomic<std::uintptr_t> Begin{0};
    std::atomic<std::uintptr_t> End{0}; // rounded up to a whole page
    std::atomic<bool> Cut{false};
};
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free && std::atomic<std::uint32_t>::is_always_lock_free,
              "the signal handler reads these without locks");

// Maps open at the same time: one or two per scanning thread.
constexpr std::size_t kSlots = 64;
std::array<GuardSlot, kSlots> g_slots;
struct sigaction g_previous {};
std::uintptr_t g_pageSize = 4096;
std::once_flag g_installed;

std::uintptr_t PageRoundUp(std::uintptr_t value)
{
    return (value + g_pageSize - 1) & ~(g_pageSize - 1);
}

// What would have happened without this handler.
void Forward(int signal, siginfo_t *info, void *context)
{
    if ((g_previous.sa_flags & SA_SIGINFO) != 0 && g_previous.sa_sigaction) {
        g_previous.sa_sigaction(signal, info, context);
        return;
    }
    if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
        return;
    }
    // Back to the default action: the faulting access repeats and ends the process.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
}

// Whether address lies in the slot's map, read consistently.
bool Holds(const GuardSlot &slot, std::uintptr_t address, std::uintptr_t &end)
{
    const std::uint32_t before = slot.Sequence.load();
    if ((before & 1) != 0)
        return false;
    const std::uintptr_t begin = slot.Begin.load();
    end = slot.End.load();
    return slot.Sequence.load() == before && begin != 0 && address >= begin && address < end;
}

void OnBusError(int signal, siginfo_t *info, void *context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (GuardSlot &slot : g_slots) {
        std::uintptr_t end = 0;
        if (!slot.Taken.load() || !Holds(slot, address, end))
            continue;
        // Zero pages from the faulting one to the end: later reads beyond the cut
        // fault no more. mmap is a plain system call, safe here.
        const std::uintptr_t page = address & ~(g_pageSize - 1);
        void *zeroes = mmap(reinterpret_cast<void *>(page), end - page, PROT_READ,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeroes == MAP_FAILED)
            break;
        slot.Cut.store(true);
        return;
    }
    Forward(signal, info, context);
}

void InstallHandler()
{
    g_pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &g_previous);
}

int TakeSlot(std::uintptr_t begin, std::uintptr_t end)
{
    for (std::size_t i = 0; i < kSlots; ++i) {
        GuardSlot &slot = g_slots[i];
        bool expected = false;
        if (!slot.Taken.compare_exchange_strong(expected, true))
            continue;
        slot.Cut.store(false);
        slot.Sequence.fetch_add(1);
        slot.Begin.store(begin);
        slot.End.store(end);
        slot.Sequence.fetch_add(1);
        return static_cast<int>(i);
    }
    return -1;
}

void FreeSlot(int index)
{
    GuardSlot &slot = g_slots[static_cast<std::size_t>(index)];
    slot.Sequence.fetch_add(1);
    slot.Begin.store(0);
    slot.End.store(0);
    slot.Sequence.fetch_add(1);
    slot.Taken.store(false);
}

} // namespace

FileMap::FileMap(int fd, qint64 size)
{
    if (fd < 0 || size <= 0 || static_cast<quint64>(size) > SIZE_MAX)
        return;
    std::call_once(g_installed, InstallHandler);
    const auto length = static_cast<std::size_t>(size);
    void *address = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    if (address == MAP_FAILED)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(address);
    m_slot = TakeSlot(begin, PageRoundUp(begin + length));
    if (m_slot < 0) {
        munmap(address, length);
        return;
    }
    m_address = address;
    m_size = length;
}

FileMap::~FileMap()
{
    if (m_slot < 0)
        return;
    // Free the slot first: once unmapped, the addresses may belong to another map.
    FreeSlot(m_slot);
    munmap(m_address, m_size);
}

QByteArrayView FileMap::Bytes() const
{
    if (!m_address)
        return {};
    return {static_cast<const char *>(m_address), static_cast<qsizetype>(m_size)};
}

bool FileMap::Intact() const
{
    return m_slot < 0 || !g_slots[static_cast<std::size_t>(m_slot)].Cut.load();
}

} // namespace quorbis
