// Runs a piece of a test in a child process of its own, for what must not
// touch the test program itself: a file-size or address-space limit, a
// signal that ends it.
#pragma once
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace velmora {

// How a child ended: "exit N" or "signal N".
inline std::string EndOf(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "unknown";
}

// Forks; the child runs body and leaves with its result as the exit code,
// without running the test program's destructors. Returns how it ended.
template <typename TBody>
std::string RunInChild(TBody body) {
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    return EndOf(status);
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

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELMORA_SANITIZED_ADDRESS_SPACE 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELMORA_SANITIZED_ADDRESS_SPACE 1
#endif

// Why a child of this process cannot be given a limit on its address space
// (ulimit -v) that a test can reason about, or null when it can.
inline const char* WhyAddressSpaceCannotBeLimited() {
#ifdef VELMORA_SANITIZED_ADDRESS_SPACE
    return "a sanitizer's shadow memory takes more address space than a limit can leave";
#else
    rlimit given{};
    if (getrlimit(RLIMIT_AS, &given) != 0 || given.rlim_max != RLIM_INFINITY)
        return "the address space is limited already";
    return nullptr;
#endif
}

// Lets this process take at most bytes more address space than it holds now (ulimit -v).
inline bool LimitAddressSpaceGrowth(size_t bytes) {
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
