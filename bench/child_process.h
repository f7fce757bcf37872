// Runs a program as a child process and measures it: CPU seconds (user and
// system, so that other work on a busy machine weighs little), wall seconds
// and the most memory it held resident.
#pragma once
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "paired_timing.h"

namespace velmora::bench {

struct ChildRun {
    double cpu = 0;
    double wall = 0;
    double maxResidentMB = 0;
};

// One run of argv[0] (looked up in PATH) with the given environment (null:
// this process's); false when it cannot start or does not exit with 0.
inline bool RunChild(const std::vector<std::string>& argv, char* const* env, ChildRun& run) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const double start = WallSeconds();
    pid_t pid;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), env ? env : environ) != 0) return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    run.wall = WallSeconds() - start;
    run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    run.maxResidentMB = static_cast<double>(usage.ru_maxrss) / 1024;  // Linux gives kilobytes
    return true;
}

// The best of three runs for the times, the largest for the memory.
inline bool RunChildBestOfThree(const std::vector<std::string>& argv, char* const* env, ChildRun& best) {
    for (int i = 0; i < 3; ++i) {
        ChildRun run;
        if (!RunChild(argv, env, run)) return false;
        best.cpu = i == 0 ? run.cpu : std::min(best.cpu, run.cpu);
        best.wall = i == 0 ? run.wall : std::min(best.wall, run.wall);
        best.maxResidentMB = std::max(best.maxResidentMB, run.maxResidentMB);
    }
    return true;
}

}  // namespace velmora::bench
