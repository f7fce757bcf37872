// The GL driver's thread count within what a cap on threads and an
// address-space limit leave, for the limits players run under.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "child_process.h"
#include "platform/gl/driver_room.h"
#include "private_mount.h"

namespace velmora::platform {
namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kNoLimit = UINT64_MAX;

TEST(DriverRoom, DrawingThreadsFitTheThreadsAndAddressSpaceLeft) {
    // Threads and address space as the engine finds them left at its start,
    // before any thread of its own: 41 MiB of address space are its own.
    const struct { const char* limit; int threadsLeft; uint64_t addressSpaceLeft; int wanted; int count; } kCases[] = {
        {"none", 19, kNoLimit, 8, 8},
        {"none, one core", 3, kNoLimit, 0, 0},
        {"nproc 12", 11, kNoLimit, 8, 4},
        {"nproc 9", 8, kNoLimit, 8, 2},
        {"nproc 8", 7, kNoLimit, 8, 2},
        {"nproc 5", 4, kNoLimit, 8, 0},
        {"no thread at all", 0, kNoLimit, 8, 0},
        {"as 300M", 19, 259 * kMiB, 8, -1},
        {"as 450M", 19, 409 * kMiB, 8, -1},
        {"as 600M", 19, 559 * kMiB, 8, 0},
        {"as 800M", 19, 759 * kMiB, 8, 1},
        {"as 1200M", 19, 1159 * kMiB, 8, 4},
        {"as 800M and nproc 5", 4, 759 * kMiB, 8, 0},
        {"as 300M and nproc 5", 4, 259 * kMiB, 8, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(DrawingThreadsWithin(c.threadsLeft, c.addressSpaceLeft, c.wanted), c.count);
    }
}

// The player's LP_NUM_THREADS is counted as llvmpipe reads it (strtol of
// base 0, its default where no figure is given, a negative count wrapping
// to its bound of 32), so that the threads measured are the ones it starts.
TEST(DriverRoom, ThePlayersSettingCountsAsTheDriverReadsIt) {
    const struct { const char* setting; int count; } kCases[] = {
        {"0", 0},   {"2", 2},     {" 3", 3},   {"2abc", 2},  {"0x2", 2},
        {"010", 8}, {"40", 32},   {"-1", 32},  {"99999999999999999999", 32},
        {"", -1},   {"abc", -1},  {"x2", -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string("\"") + c.setting + "\"");
        EXPECT_EQ(DrawingThreadsOfSetting(c.setting), c.count);
    }
}

// Under an address-space limit, what the game holds already is read from
// /proc/self/statm; where it cannot be (no /proc), the room left is unknown
// and no GPU driver is started on it, however large the limit: a driver
// that finds too little ends the game.
TEST(DriverRoom, RoomThatCannotBeMeasuredIsNotCountedOn) {
    if (const char* why = WhyAddressSpaceCannotBeLimited()) GTEST_SKIP() << why;
    constexpr int kSkipped = 77;
    const std::string end = RunInChild([] {
        unsetenv("LP_NUM_THREADS");
        std::string why;
        if (FitDriverToLimits(&why)) return 2;  // no limit: nothing to say
        const rlimit limit{64ull << 30, RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &limit) != 0) return kSkipped;
        if (FitDriverToLimits(&why)) return 3;  // measured: room for the driver
        if (!MountPrivateFolder("/proc")) return kSkipped;
        if (!FitDriverToLimits(&why)) return 4;
        return why.find("/proc/self/statm cannot be read") == std::string::npos ? 5 : 0;
    });
    if (end == "exit " + std::to_string(kSkipped)) GTEST_SKIP() << "no /proc of a process's own can be had here";
    EXPECT_EQ(end, "exit 0");
}

}  // namespace
}  // namespace velmora::platform
