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

#include "platform/d3d11.h"

namespace velmora::platform {
namespace {

constexpr int kMostDrawingThreads = 32;    // llvmpipe's own bound
constexpr int kThreadsPerDrawingThread = 2;  // one draws, one runs compute shaders
constexpr int kThreadsKeptForTheGame = 3;    // the watchdog's, the picture loader's and the sound's
constexpr uint64_t kMiB = uint64_t{1} << 20;
// Measured with Mesa 22.3's llvmpipe (a game of 320 x 240 at its first frames):
constexpr uint64_t kDriverAddressSpace = 344 * kMiB;  // with no drawing thread: its libraries, compiler and heap
constexpr uint64_t kThreadAddressSpace = 73 * kMiB;   // a thread's stack (8 MiB) and heap arena (64 MiB)
// What the game's pictures, glyphs and the driver's later shaders take beside:
// a driver that finds no memory for a shader ends the process.
constexpr uint64_t kPlayAddressSpace = 128 * kMiB;
// What the game maps between its start and its driver's: the window system's
// libraries, its window, the watchdog's stack (11 MiB measured).
constexpr uint64_t kStartAddressSpace = 32 * kMiB;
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

// The address space the driver with count drawing threads takes, and the game's play beside it.
uint64_t DriverAddressSpace(int count) {
    return kDriverAddressSpace + kPlayAddressSpace + uint64_t(count) * kThreadsPerDrawingThread * kThreadAddressSpace;
}

// The driver's thread count and what it was fitted to, measured at the
// program's start (the threads the system gives are counted then).
struct DriverFit {
    bool atStart = false;       // set in the environment before any thread started
    std::string setting;        // the player's LP_NUM_THREADS, when it holds a count
    int wanted = 0;             // the player's count, else the driver's own
    int count = 0;              // what the driver will start
    int threadsLeft = 0;
    bool threadsBind = false;   // the threads, not the address space, lowered the count
};
DriverFit g_fit;  // written before any thread starts, read after

DriverFit MeasureDriverFit() {
    DriverFit fit;
    const char* given = std::getenv("LP_NUM_THREADS");
    const int asked = given ? DrawingThreadsOfSetting(given) : -1;
    if (asked >= 0) fit.setting = given;
    fit.wanted = asked >= 0 ? asked : DefaultDrawingThreads();
    fit.threadsLeft = ThreadsLeft(kThreadsPerDrawingThread * fit.wanted + kThreadsKeptForTheGame);
    // The player's count is kept, to be judged when the device is made.
    fit.count = asked >= 0 ? asked
                          : std::max(DrawingThreadsWithin(fit.threadsLeft, AddressSpaceLeft().value_or(0), fit.wanted), 0);
    fit.threadsBind = DrawingThreadsFor(fit.threadsLeft) <= fit.count;
    return fit;
}

std::string ThreadLimit(const DriverFit& fit) {
    return "the system gives the game only " + std::to_string(fit.threadsLeft) +
           " more threads (a cap on threads or processes)";
}

std::string AddressSpaceLimit(uint64_t left) {
    return "the address-space limit (ulimit -v) leaves only " + InMiB(left);
}

}  // namespace

void FitGpuDriverToLimits() {
    g_fit = MeasureDriverFit();
    g_fit.atStart = true;
    // Read by the driver from the environment, which no other thread reads yet.
    if (g_fit.setting.empty() && g_fit.count < g_fit.wanted)
        setenv("LP_NUM_THREADS", std::to_string(g_fit.count).c_str(), 1);
}

int DrawingThreadsOfSetting(const char* setting) {
    char* end = nullptr;
    const long count = std::strtol(setting, &end, 0);
    if (end == setting) return -1;
    return count < 0 || count > kMostDrawingThreads ? kMostDrawingThreads : static_cast<int>(count);
}

int DrawingThreadsWithin(int threadsLeft, uint64_t addressSpaceLeft, int wanted) {
    const uint64_t needed = DriverAddressSpace(0) + kStartAddressSpace;
    if (addressSpaceLeft < needed) return -1;
    const uint64_t byAddressSpace = (addressSpaceLeft - needed) / (kThreadsPerDrawingThread * kThreadAddressSpace);
    return static_cast<int>(std::min<uint64_t>({static_cast<uint64_t>(std::max(wanted, 0)),
                                                static_cast<uint64_t>(DrawingThreadsFor(threadsLeft)), byAddressSpace}));
}

bool FitDriverToLimits(std::string* why) {
    const DriverFit fit = g_fit.atStart ? g_fit : MeasureDriverFit();
    const std::optional<uint64_t> measured = AddressSpaceLeft();
    if (!measured) {
        *why = "what the address-space limit (ulimit -v) leaves cannot be told (/proc/self/statm cannot be read), "
               "and the GPU driver needs " + InMiB(DriverAddressSpace(fit.count)) + " to start and play";
        return true;
    }
    const uint64_t addressSpaceLeft = *measured;
    const bool roomForThreads = DrawingThreadsFor(fit.threadsLeft) >= fit.count;
    const bool roomInAddressSpace = addressSpaceLeft >= DriverAddressSpace(fit.count);
    const std::string limit = !roomForThreads || (roomInAddressSpace && fit.threadsBind)
                                  ? ThreadLimit(fit)
                                  : AddressSpaceLimit(addressSpaceLeft);
    if (!fit.setting.empty() && (!roomForThreads || !roomInAddressSpace)) {
        *why = "LP_NUM_THREADS=" + fit.setting + " asks for " + std::to_string(fit.wanted) +
               " drawing threads, more than fit: " + limit;
        return true;
    }
    if (!roomInAddressSpace) {
        *why = limit + ", and the GPU driver needs " + InMiB(DriverAddressSpace(fit.count)) + " to start and play";
        return true;
    }
    if (fit.count == fit.wanted) return false;
    if (!fit.atStart) {
        *why = limit + ", and the GPU driver's threads can be fitted to it only before the program starts its own";
        return true;
    }
    std::fprintf(stderr, "velmora gl: llvmpipe's drawing threads are %d instead of %d (LP_NUM_THREADS=%d), since %s\n",
                 fit.count, fit.wanted, fit.count, limit.c_str());
    return false;
}

}  // namespace velmora::platform
