// A python3 HTTP peer on 127.0.0.1, started by a test and killed when it ends:
// the standard library's http.server over a folder, or tests/fixtures/net/
// raw_server.py recording requests into a folder.
#pragma once
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace velmora::test {

// A port on 127.0.0.1 that nothing listens on: bound for a moment, never listened on.
inline uint16_t ClosedPort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    close(probe);
    return ntohs(address.sin_port);
}

class LocalServer {
public:
    // Serves the files of folder with `python3 -m http.server`.
    static std::vector<std::string> FileServer(const std::string& folder) {
        return {"python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory", folder, "0"};
    }
    // The raw peer, recording requests as request-N.bin in folder.
    static std::vector<std::string> RawServer(const std::string& folder) {
        return {"python3", "-u", VELMORA_FIXTURES "/net/raw_server.py", folder};
    }

    explicit LocalServer(const std::vector<std::string>& command) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (m_pid > 0) m_port = ReadPort(out[0]);
        close(out[0]);
    }
    ~LocalServer() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    uint16_t Port() const { return m_port; }  // 0 when the server did not start
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    // The first number after "port " in the first line (http.server), or the
    // line itself (the raw peer). Waits at most thirty seconds: a loaded
    // machine can take that long to start python.
    static uint16_t ReadPort(int fd) {
        std::string line;
        for (char c = 0; c != '\n';) {
            pollfd entry{fd, POLLIN, 0};
            if (poll(&entry, 1, 30000) <= 0 || read(fd, &c, 1) != 1) return 0;
            line += c;
        }
        const size_t at = line.find("port ");
        return static_cast<uint16_t>(std::atoi(line.c_str() + (at == std::string::npos ? 0 : at + 5)));
    }

    pid_t m_pid = -1;
    uint16_t m_port = 0;
};

}  // namespace velmora::test
