// posix_spawnp, and a detached thread that waits for the child so that no zombie stays.
#include "platform/posix/spawn.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace velmora::platform {

bool SpawnDetached(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return true;
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return true;
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return false;
}

}  // namespace velmora::platform
