// Starting another program without a shell.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::platform {

constexpr int32_t kStillActive = 259;  // the exit code of a process that still runs

// True when name is a program: a path (it holds a '/') to an executable
// regular file, or a bare name found so on PATH.
bool IsProgram(const std::string& name);

// Runs arguments[0], found through PATH, with arguments as its argument list
// exactly (no shell sees them), its standard output going to our standard
// error and no descriptor of ours beyond 0..2 inherited; a child not waited
// for is reaped in the background when it ends, so no zombie stays (when the
// system gives no thread for that, by the first call after its end). With wait
// the call returns when the child ends; the result is its exit code (128 +
// the signal's number when a signal ended it), kStillActive while it runs
// (it is then reaped in the background). True when nothing was started.
[[nodiscard]] bool RunProgram(const std::vector<std::string>& arguments, bool wait, int32_t& exitCode);

}  // namespace velmora::platform
