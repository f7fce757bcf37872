// Runs a piece of a test in a child process of its own, for what must not
// touch the test program itself: a file-size or address-space limit, a
// signal that ends it, a request to end that cannot be taken back.
#pragma once
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "sanitizers.h"

namespace velmora {

// How a child ended: "exit N" or "signal N".
inline std::string EndOf(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "unknown";
}

// Forks; the child runs body and leaves with its result as the exit code,
// without running the test program's destructors. Returns how it ended.
// The child is a copy of this process as the earlier tests left it: it
// shares this test's files, but what it does must not hang on what they
// left behind (see RunInFreshChild).
template <typename TBody>
std::string RunInChild(TBody body) {
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    return EndOf(status);
}

// True in a child that RunInFreshChild started.
inline bool& InFreshChild() {
    static bool fresh = false;
    return fresh;
}

// As RunInChild, but the child is this test program started again for this
// test alone (a death test of the "threadsafe" style): the test runs from
// its start up to here again, and body then runs in a process that holds
// nothing an earlier test left, neither free heap, nor cached thread stacks,
// nor a library's caches. For a child whose outcome hangs on them, as that
// of one under a limit on its address space does. The child's files are
// its own: body checks what it needs itself, and returns 0 when all is well;
// another end fails the test here too, showing what the child wrote on
// standard error (the child reports no failed expectation of its own). Its
// end runs no destructor: body ends a process the test started (a server),
// which would otherwise hold the child's standard error, and the test with it.
template <typename TBody>
std::string RunInFreshChild(TBody body) {
    std::string end = "not run";
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            InFreshChild() = true;
            _exit(body());
        },
        ([&end](int status) {
            end = EndOf(status);
            return end == "exit 0";
        }),
        "");
    GTEST_FLAG_SET(death_test_style, style);
    return end;
}

// Address space in use now, in bytes.
inline size_t AddressSpaceInUse() {
    size_t pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%zu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Why a child of this process cannot be given a limit on its address space
// (ulimit -v) that a test can reason about, or null when it can.
inline const char* WhyAddressSpaceCannotBeLimited() {
#ifdef VELMORA_SANITIZED
    return "a sanitizer's shadow memory takes more address space than a limit can leave";
#else
    rlimit given{};
    if (getrlimit(RLIMIT_AS, &given) != 0 || given.rlim_max != RLIM_INFINITY)
        return "the address space is limited already";
    return nullptr;
#endif
}

// Lets this process take at most bytes more address space than it holds now
// (ulimit -v). Only in a child of RunInFreshChild, else false: in a process
// that ran other tests, what fits depends on what they left.
inline bool LimitAddressSpaceGrowth(size_t bytes) {
    if (!InFreshChild()) return false;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0) return false;
    limit.rlim_cur = AddressSpaceInUse() + bytes;
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

// Lets this process write files of at most bytes bytes (ulimit -f).
inline bool LimitFileSize(uint64_t bytes) {
    const rlimit limit{bytes, bytes};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

}  // namespace velmora
