// posix_spawnp, and a detached thread that waits for a child the caller does
// not, so that no zombie stays (without a thread, the next call reaps it).
#include "platform/spawn.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/thread_start.h"

extern char** environ;

namespace velmora::platform {
namespace {

std::vector<char*> ArgumentVector(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Children that no thread could be had to wait for: a later call reaps them.
std::mutex g_unreapedLock;
std::vector<pid_t> g_unreaped;

void ReapEnded() {
    std::lock_guard<std::mutex> lock(g_unreapedLock);
    g_unreaped.erase(std::remove_if(g_unreaped.begin(), g_unreaped.end(),
                                    [](pid_t child) {
                                        int status = 0;
                                        return waitpid(child, &status, WNOHANG) != 0;
                                    }),
                     g_unreaped.end());
}

void ReapLater(pid_t child) {
    const bool noThread = StartDetachedThread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    });
    if (!noThread) return;
    std::lock_guard<std::mutex> lock(g_unreapedLock);
    g_unreaped.push_back(child);
}

int32_t ExitCodeOf(int status) {
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    // The mode bits as well: access lets root "execute" anything.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0 &&
           access(path.c_str(), X_OK) == 0;
}

}  // namespace

bool IsProgram(const std::string& name) {
    if (name.empty()) return false;
    if (name.find('/') != std::string::npos) return IsExecutableFile(name);
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        if (IsExecutableFile(folder + "/" + name)) return true;
        start = end + 1;
    }
    return false;
}

bool RunProgram(const std::vector<std::string>& arguments, bool wait, int32_t& exitCode) {
    ReapEnded();
    if (arguments.empty()) return true;
    std::vector<char*> argv = ArgumentVector(arguments);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return true;
    // Our standard output carries only log lines; the engine's files, sockets and pipes stay ours.
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    pid_t child = 0;
    const int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return true;
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, wait ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    if (ended == child) {
        exitCode = ExitCodeOf(status);
    } else {
        exitCode = kStillActive;
        ReapLater(child);
    }
    return false;
}

}  // namespace velmora::platform
