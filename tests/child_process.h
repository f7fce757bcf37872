// Runs a piece of a test in a child process of its own, for what must not
// touch the test program itself: a file-size limit, a signal that ends it.
#pragma once
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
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

// Lets this process write files of at most bytes bytes (ulimit -f).
inline bool LimitFileSize(uint64_t bytes) {
    const rlimit limit{bytes, bytes};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

}  // namespace velmora
