// The threads and the address space the GL driver is given, measured where
// the system keeps them: threads by starting them (every cap counts, whoever
// set it), address space from its limit and what the process holds.
#include "platform/gl/driver_room.h"

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

namespace velmora::platform {
namespace {

constexpr int kMostDrawingThreads = 32;    // llvmpipe's own bound
constexpr int kThreadsPerDrawingThread = 2;  // one draws, one runs compute shaders
constexpr int kThreadsKeptForTheGame = 2;    // the picture loader's and the sound's
constexpr uint64_t kMiB = uint64_t{1} << 20;
// Measured with Mesa 22.3's llvmpipe (a game of 320 x 240 at its first frames):
constexpr uint64_t kDriverAddressSpace = 344 * kMiB;  // with no drawing thread: its libraries, compiler and heap
constexpr uint64_t kThreadAddressSpace = 73 * kMiB;   // a thread's stack (8 MiB) and heap arena (64 MiB)
// What the game's pictures, glyphs and the driver's later shaders take beside:
// a driver that finds no memory for a shader ends the process.
constexpr uint64_t kPlayAddressSpace = 128 * kMiB;
constexpr size_t kProbeStack = 64 * 1024;  // the probe's stacks take no address space to speak of

// llvmpipe's own count: a thread a core, none on a single core.
int DefaultDrawingThreads() {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return cores > 1 ? std::min(cores, kMostDrawingThreads) : 0;
}

void* WaitForRelease(void* release) {
    while (sem_wait(static_cast<sem_t*>(release)) != 0) {
    }
    return nullptr;
}

// How many more threads the system gives the process now, up to most. Each
// waits until all are started, so that they hold their places at once, as
// the driver's threads will.
int ThreadsLeft(int most) {
    sem_t release;
    if (sem_init(&release, 0, 0) != 0) return 0;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kProbeStack);
    pthread_t started[kThreadsPerDrawingThread * kMostDrawingThreads + kThreadsKeptForTheGame];
    int count = 0;
    while (count < most && count < static_cast<int>(std::size(started)) &&
           pthread_create(&started[count], &attributes, &WaitForRelease, &release) == 0)
        ++count;
    for (int i = 0; i < count; ++i) sem_post(&release);
    for (int i = 0; i < count; ++i) pthread_join(started[i], nullptr);
    pthread_attr_destroy(&attributes);
    sem_destroy(&release);
    return count;
}

// What the address-space limit (ulimit -v) leaves, UINT64_MAX without one;
// nothing under a limit when what the process holds cannot be read.
std::optional<uint64_t> AddressSpaceLeft() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
    char statm[64] = {};  // the pages mapped, first
    ssize_t got = -1;
    if (const int file = open("/proc/self/statm", O_RDONLY | O_CLOEXEC); file >= 0) {
        got = read(file, statm, sizeof statm - 1);
        close(file);
    }
    char* end = statm;
    const uint64_t pages = got > 0 ? std::strtoull(statm, &end, 10) : 0;
    if (end == statm) return std::nullopt;  // unknown is no room to count on
    const uint64_t used = pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

std::string InMiB(uint64_t bytes) { return std::to_string(bytes / kMiB) + " MiB"; }

// The drawing threads that threads left beside the game's own can start.
int DrawingThreadsFor(int threadsLeft) {
    return std::max(0, threadsLeft - kThreadsKeptForTheGame) / kThreadsPerDrawingThread;
}

}  // namespace

int DrawingThreadsOfSetting(const char* setting) {
    char* end = nullptr;
    const long count = std::strtol(setting, &end, 0);
    if (end == setting) return -1;
    return count < 0 || count > kMostDrawingThreads ? kMostDrawingThreads : static_cast<int>(count);
}

int DrawingThreadsWithin(int threadsLeft, uint64_t addressSpaceLeft, int wanted) {
    const uint64_t needed = kDriverAddressSpace + kPlayAddressSpace;
    if (addressSpaceLeft < needed) return -1;
    const uint64_t byAddressSpace = (addressSpaceLeft - needed) / (kThreadsPerDrawingThread * kThreadAddressSpace);
    return static_cast<int>(std::min<uint64_t>({static_cast<uint64_t>(std::max(wanted, 0)),
                                                static_cast<uint64_t>(DrawingThreadsFor(threadsLeft)), byAddressSpace}));
}

bool FitDriverToLimits(std::string* why) {
    const char* given = std::getenv("LP_NUM_THREADS");
    const int asked = given ? DrawingThreadsOfSetting(given) : -1;
    const bool playersCount = asked >= 0;
    const int wanted = playersCount ? asked : DefaultDrawingThreads();
    const int threadsLeft = ThreadsLeft(kThreadsPerDrawingThread * wanted + kThreadsKeptForTheGame);
    const std::optional<uint64_t> measured = AddressSpaceLeft();
    if (!measured) {
        *why = "what the address-space limit (ulimit -v) leaves cannot be told (/proc/self/statm cannot be read), "
               "and the GPU driver needs " + InMiB(kDriverAddressSpace + kPlayAddressSpace) + " to start and play";
        return true;
    }
    const uint64_t addressSpaceLeft = *measured;
    const int count = DrawingThreadsWithin(threadsLeft, addressSpaceLeft, wanted);
    if (count == wanted) return false;
    const bool threadsBind = count >= 0 && DrawingThreadsFor(threadsLeft) == count;
    const std::string limit = threadsBind ? "the system gives the game only " + std::to_string(threadsLeft) +
                                                " more threads (a cap on threads or processes)"
                                          : "the address-space limit (ulimit -v) leaves only " +
                                                InMiB(addressSpaceLeft);
    if (count < 0) {
        *why = limit + ", and the GPU driver needs " + InMiB(kDriverAddressSpace + kPlayAddressSpace) +
               " to start and play";
        return true;
    }
    if (playersCount) {
        *why = "LP_NUM_THREADS=" + std::string(given) + " asks for " + std::to_string(wanted) +
               " drawing threads, more than fit: " + limit;
        return true;
    }
    setenv("LP_NUM_THREADS", std::to_string(count).c_str(), 1);
    std::fprintf(stderr, "velmora gl: llvmpipe's drawing threads are %d instead of %d (LP_NUM_THREADS=%d), since %s\n",
                 count, wanted, count, limit.c_str());
    return false;
}

}  // namespace velmora::platform
