// What the system's limits leave the GL driver, looked at before it starts.
// Mesa's llvmpipe, the driver of a machine without a GPU, starts two threads
// for each of its drawing threads (LP_NUM_THREADS, one a core by default)
// and never finishes a frame when the system refuses one of them (a cap on
// threads: ulimit -u, a container's pids.max, a login's TasksMax); it takes
// some 350 MiB of address space beside the game, and each thread 73 MiB more
// (its stack and its heap), and a driver that cannot have them ends the
// process (ulimit -v). With no drawing thread at all it draws on the thread
// that asks, which needs none.
#pragma once
#include <cstdint>
#include <string>

namespace velmora::platform {

// The drawing threads llvmpipe starts for an LP_NUM_THREADS setting, read
// as the driver reads it ("0x10" and "010" are counts too, and a negative
// count wraps to the driver's bound); -1 for a setting without a count,
// which the driver ignores for its own.
int DrawingThreadsOfSetting(const char* setting);

// The drawing threads llvmpipe may start, at most wanted, where the system
// gives a program at its start threadsLeft more threads and addressSpaceLeft
// more bytes (UINT64_MAX without a limit); -1 when even none would leave
// the driver too little address space.
int DrawingThreadsWithin(int threadsLeft, uint64_t addressSpaceLeft, int wanted);

// Before the driver starts (FitGpuDriverToLimits, d3d11.h, having set its
// thread count at the program's start): true, with why, when the limits
// leave it too little now, with the count it has (the player's included).
// Says on standard error when that count is lower than the driver's own.
[[nodiscard]] bool FitDriverToLimits(std::string* why);

}  // namespace velmora::platform
