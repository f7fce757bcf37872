// The HTTP client never holds its caller for a name server: inside a network
// of its own whose name server takes queries and never answers, and towards
// a listener whose connect never completes, each step returns at once and
// the request can be dropped at any time.
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "net/http_socket.h"
#include "net/http_test_helpers.h"
#include "net/local_server.h"
#include "resources/string_helpers.h"
#include "temp_folder.h"

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSkipped = 77;

// In a child process: a network and a mount namespace of its own, where
// loopback is up and /etc/resolv.conf names 127.0.0.1, on whose port 53 a
// socket takes queries and never reads them. 0 when ready, else kSkipped.
int EnterNetworkWithASilentNameServer(const std::string& folder) {
    if (unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) return kSkipped;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kSkipped;
    const std::string settings = folder + "/resolv.conf";
    const std::string text = "nameserver 127.0.0.1\noptions timeout:3 attempts:1\n";
    const int file = open(settings.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0 || write(file, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return kSkipped;
    close(file);
    if (mount(settings.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) return kSkipped;
    const int control = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::strcpy(request.ifr_name, "lo");
    if (ioctl(control, SIOCGIFFLAGS, &request) != 0) return kSkipped;
    request.ifr_flags |= IFF_UP;
    if (ioctl(control, SIOCSIFFLAGS, &request) != 0) return kSkipped;
    close(control);
    const int silent = socket(AF_INET, SOCK_DGRAM, 0);  // left open, never read
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : kSkipped;
}

// Runs check in a child inside such a network; its exit status (0 passes),
// or -1 when it had not ended within ten seconds.
template <typename Check>
int InNetworkWithASilentNameServer(const std::string& folder, Check check) {
    const pid_t child = fork();
    if (child == 0) {
        const int ready = EnterNetworkWithASilentNameServer(folder);
        _exit(ready != 0 ? ready : check());
    }
    int status = 0;
    for (int i = 0; i < 1000; ++i) {
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

TEST(SilentNamesTest, ANameLookedUpNeverHoldsTheFrameAndMayBeDropped) {
    TempFolder folder;
    const int status = InNetworkWithASilentNameServer(folder.Path(), [] {
        auto socket = CHttpSocket::Create("silent.test", 80);
        socket->SetNonBlocking();
        Clock::duration longest{};
        const auto start = Clock::now();
        bool failed = socket->StartGet("/");
        longest = Clock::now() - start;
        // A second of frames: the request waits for its name, each step at once.
        while (!failed && Clock::now() - start < std::chrono::seconds(1)) {
            const auto step = Clock::now();
            failed = socket->Flush();
            longest = std::max(longest, Clock::now() - step);
            usleep(16000);
        }
        // A lookup that held its caller would hold it the resolver's three
        // seconds; half a second leaves room for a busy machine's delays.
        constexpr auto kHeld = std::chrono::milliseconds(500);
        if (failed || !socket->IsResolving() || longest > kHeld) return 1;
        // The game closes: the request goes at once, its lookup left to end on its own.
        const auto drop = Clock::now();
        socket.reset();
        return Clock::now() - drop < kHeld ? 0 : 2;
    });
    if (status == kSkipped) GTEST_SKIP() << "no network namespace may be made here";
    EXPECT_EQ(status, 0) << "1: a step held its caller or the request failed; 2: dropping it waited; -1: hung";
}

// A listener whose queue is full: the system neither accepts nor refuses
// another connect, which stays under way.
class StuckListener {
public:
    StuckListener() {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_listener, 0);
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        m_filler = socket(AF_INET, SOCK_STREAM, 0);  // takes the one place of the queue
        connect(m_filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~StuckListener() {
        close(m_filler);
        close(m_listener);
    }
    uint16_t Port() const { return m_port; }

private:
    int m_listener;
    int m_filler;
    uint16_t m_port = 0;
};

TEST(SilentNamesTest, ARedirectToAConnectThatNeverEndsIsDrivenFrameByFrame) {
    TempFolder records;
    const test::LocalServer raw(test::LocalServer::RawServer(records.Path()));
    ASSERT_NE(raw.Port(), 0);
    const StuckListener stuck;
    const auto socket = CHttpSocket::Create("127.0.0.1", raw.Port());
    socket->SetNonBlocking();
    socket->SetTimeOuts(600, 0);
    const std::string to = "http://127.0.0.1:" + std::to_string(stuck.Port()) + "/";
    ASSERT_FALSE(socket->StartGet("/redirect?to=" + PercentEncode(to)));
    const test::HttpOutcome outcome = test::Drive(*socket);
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.site, CClientSocket::kSiteStalled) << "the stall limit ends it, over several frames";
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(outcome.longestStep).count(), 250);
}

}  // namespace
}  // namespace velmora
