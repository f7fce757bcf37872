// The socket server over real loopback connections: it listens on loopback
// unless asked otherwise, serves every connection however many come while
// holding a bounded number, closes quiet ones, keeps descriptors for the
// game, echoes through the base actor, says a port it cannot bind once, and
// ends a connection after its answer when the actor asks.
#include "net/server_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/listening_server.h"
#include "net/process_limit.h"

namespace velmora {
namespace {

using test::Connect;
using test::Listening;
using test::LocalAddress;
using test::PortOf;

class EchoFactory : public CActorFactory {
public:
    std::unique_ptr<CActor> CreateActor(platform::SocketHandle socket, const std::string& peer) override {
        m_peers.push_back(peer);
        return std::make_unique<CActor>(socket, peer);
    }
    std::vector<std::string> m_peers;
};

// Polls the server until every client has read its echo back (bounded): the
// client at i sent "ping" and first + i. A client that has its echo closes at
// once when asked, making room for others.
bool AllEchoed(CServerSocket& server, std::vector<int> clients, bool closeWhenEchoed = false, size_t first = 0) {
    std::vector<std::string> got(clients.size());
    for (int round = 0; round < 20000; ++round) {
        server.Poll();
        bool done = true;
        for (size_t i = 0; i < clients.size(); ++i) {
            char bytes[64];
            const ssize_t count = clients[i] < 0 ? 0 : recv(clients[i], bytes, sizeof bytes, MSG_DONTWAIT);
            if (count > 0) got[i].append(bytes, static_cast<size_t>(count));
            const bool echoed = got[i] == "ping" + std::to_string(first + i);
            if (echoed && closeWhenEchoed && clients[i] >= 0) {
                close(clients[i]);
                clients[i] = -1;
            }
            done = done && echoed;
        }
        if (done) return true;
        usleep(200);
    }
    return false;
}

TEST(ServerSocketTest, ListensOnLoopbackAndServesEveryReadyConnection) {
    auto factory = std::make_shared<EchoFactory>();
    std::shared_ptr<CServerSocket> server = Listening(factory, false);
    ASSERT_FALSE(server->GetListeners().empty()) << server->GetFailureSite() << " " << server->GetError();
    uint16_t port = 0;
    for (const int listener : server->GetListeners()) {
        const sockaddr_storage address = LocalAddress(listener);
        char text[INET6_ADDRSTRLEN] = "";
        if (address.ss_family == AF_INET)
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
        else
            inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
        EXPECT_TRUE(std::string(text) == "127.0.0.1" || std::string(text) == "::1") << text;
        port = PortOf(address);
    }
    // More clients than a select set holds, all ready at once: none is
    // refused, and the first few are served together.
    std::vector<int> clients;
    for (int i = 0; i < 70; ++i) clients.push_back(Connect("127.0.0.1", port));
    for (size_t i = 0; i < clients.size(); ++i) {
        ASSERT_GE(clients[i], 0);
        const std::string text = "ping" + std::to_string(i);
        ASSERT_EQ(send(clients[i], text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    }
    EXPECT_TRUE(AllEchoed(*server, std::vector<int>(clients.begin(), clients.begin() + 8)));
    for (int i = 0; i < 8; ++i) close(clients[i]);
    // No more than the bound are held at once: the others wait their turn.
    for (int round = 0; round < 2000 && server->GetActorCount() < CServerSocket::kMaximumConnections; ++round) {
        server->Poll();
        usleep(100);
    }
    for (int round = 0; round < 100; ++round) server->Poll();
    EXPECT_EQ(server->GetActorCount(), CServerSocket::kMaximumConnections);
    EXPECT_TRUE(AllEchoed(*server, std::vector<int>(clients.begin() + 8, clients.end()), true, 8));  // each leaves once echoed
    EXPECT_EQ(factory->m_peers.size(), 70u);
    EXPECT_EQ(factory->m_peers[0], "127.0.0.1");
    // A client that closes is dropped.
    for (int round = 0; round < 20000 && server->GetActorCount() > 0; ++round) {
        server->Poll();
        usleep(100);
    }
    EXPECT_EQ(server->GetActorCount(), 0u);
}

// Reads until the server ends the connection (or a bound of polls); what came.
std::string ReadToTheEnd(CServerSocket& server, int client, bool* ended) {
    std::string got;
    *ended = false;
    for (int round = 0; round < 20000 && !*ended; ++round) {
        server.Poll();
        char bytes[64];
        const ssize_t count = recv(client, bytes, sizeof bytes, MSG_DONTWAIT);
        if (count > 0) got.append(bytes, static_cast<size_t>(count));
        *ended = count == 0;
        usleep(100);
    }
    return got;
}

// Whether the server closes the connection (within a bound of polls).
bool ClosedByServer(CServerSocket& server, int client) {
    bool ended = false;
    ReadToTheEnd(server, client, &ended);
    return ended;
}

TEST(ServerSocketTest, AConnectionThatStaysQuietIsClosed) {
    auto server = Listening(std::make_shared<EchoFactory>(), false);
    ASSERT_FALSE(server->GetListeners().empty());
    server->SetIdleTimeout(150);
    const uint16_t port = PortOf(LocalAddress(server->GetListeners()[0]));
    const int quiet = Connect("127.0.0.1", port);
    const int talking = Connect("127.0.0.1", port);
    ASSERT_GE(quiet, 0);
    ASSERT_GE(talking, 0);
    // The talking one keeps its connection by speaking more often than the time-out.
    for (int i = 0; i < 6; ++i) {
        const std::string text = "ping0";
        ASSERT_EQ(send(talking, text.data(), text.size(), 0), 5);
        EXPECT_TRUE(AllEchoed(*server, {talking}));
        usleep(60000);
    }
    EXPECT_TRUE(ClosedByServer(*server, quiet));
    EXPECT_EQ(server->GetActorCount(), 1u);
    close(quiet);
    close(talking);
}

// Lowers the process's descriptor limit for one test and undoes it, closing
// the descriptors the test used up.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t soft) : m_limit(RLIMIT_NOFILE, soft) {}
    ~DescriptorLimit() {
        for (const int descriptor : m_taken) close(descriptor);
    }
    // Opens descriptors until the system refuses one.
    void TakeAll() {
        for (int descriptor; (descriptor = open("/dev/null", O_RDONLY)) >= 0;) m_taken.push_back(descriptor);
    }

private:
    test::ProcessLimit m_limit;
    std::vector<int> m_taken;
};

rlim_t OpenDescriptorCount() {
    rlim_t count = 0;
    for (int descriptor = 0; descriptor < 65536; ++descriptor)
        if (fcntl(descriptor, F_GETFD) != -1) ++count;
    return count;
}

TEST(ServerSocketTest, ConnectionsNeverTakeTheDescriptorsTheGameKeeps) {
    auto server = Listening(std::make_shared<EchoFactory>(), false);
    ASSERT_FALSE(server->GetListeners().empty());
    const uint16_t port = PortOf(LocalAddress(server->GetListeners()[0]));
    std::vector<int> clients;
    for (int i = 0; i < 10; ++i) {
        clients.push_back(Connect("127.0.0.1", port));
        ASSERT_GE(clients.back(), 0);
    }
    {
        // Room for three connections above the reserve.
        DescriptorLimit limit(OpenDescriptorCount() + CServerSocket::kReservedDescriptors + 3);
        for (int round = 0; round < 2000; ++round) server->Poll();
        EXPECT_EQ(server->GetActorCount(), 3u);
        // The reserve is still there for the game's files.
        std::vector<int> files;
        for (int64_t i = 0; i < CServerSocket::kReservedDescriptors; ++i) files.push_back(open("/dev/null", O_RDONLY));
        EXPECT_GE(*std::min_element(files.begin(), files.end()), 0);
        for (const int file : files) close(file);

        // With no descriptor left at all the held connections are still
        // served, and closed when their clients go.
        limit.TakeAll();
        ASSERT_EQ(send(clients[0], "ping0", 5, 0), 5);
        EXPECT_TRUE(AllEchoed(*server, {clients[0]}));
        close(clients[1]);
        clients[1] = -1;
        for (int round = 0; round < 20000 && server->GetActorCount() != 2; ++round) {
            server->Poll();
            usleep(100);
        }
        EXPECT_EQ(server->GetActorCount(), 2u);
    }
    for (const int client : clients)
        if (client >= 0) close(client);
}

TEST(ServerSocketTest, TheRemoteModeTakesIpv4ClientsOnTheWildcard) {
    auto server = Listening(std::make_shared<EchoFactory>(), true);
    ASSERT_EQ(server->GetListeners().size(), 1u);
    const sockaddr_storage address = LocalAddress(server->GetListeners()[0]);
    if (address.ss_family == AF_INET6)
        EXPECT_TRUE(IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<const sockaddr_in6&>(address).sin6_addr));
    else
        EXPECT_EQ(reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr, htonl(INADDR_ANY));
    const int client = Connect("127.0.0.1", PortOf(address));
    ASSERT_GE(client, 0);
    ASSERT_EQ(send(client, "ping0", 5, 0), 5);
    EXPECT_TRUE(AllEchoed(*server, {client}));
    close(client);
}

TEST(ServerSocketTest, APortInUseIsSaidOnceAndNotTriedAgain) {
    const struct {
        const char* name;
        in_addr_t otherAddress;  // where another program listens on the port
        bool anyAddress;
    } kCases[] = {
        {"every interface, remote mode", INADDR_ANY, true},
        {"every interface, loopback mode", INADDR_ANY, false},
        // ::1 would still be free: IPv4 clients would reach the other program.
        {"127.0.0.1 only, loopback mode", INADDR_LOOPBACK, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const int other = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(c.otherAddress);
        ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(listen(other, 1), 0);
        const uint16_t port = PortOf(LocalAddress(other));

        auto server = MakeServerSocket(std::make_shared<EchoFactory>(), port, c.anyAddress);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(server->Listen());
        EXPECT_TRUE(server->Poll());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(server->HasGivenUp());
        EXPECT_EQ(server->GetFailureSite(), 246);
        EXPECT_EQ(server->GetError(), platform::WSAEADDRINUSE);
        EXPECT_EQ(server->DescribeFailure(), "bind failed: Address already in use");
        EXPECT_EQ(said, "debug server: cannot listen on port " + std::to_string(port) +
                            " (bind failed: Address already in use)\n");
        EXPECT_TRUE(server->GetListeners().empty());
        close(other);
    }
}

// Answers "bye" to whatever it gets and ends the connection.
class EndingActor : public CActor {
public:
    using CActor::CActor;
    bool OnReceive(const char*, size_t) override {
        QueueSend("bye");
        return true;
    }
};

class EndingFactory : public CActorFactory {
public:
    std::unique_ptr<CActor> CreateActor(platform::SocketHandle socket, const std::string& peer) override {
        return std::make_unique<EndingActor>(socket, peer);
    }
};

TEST(ServerSocketTest, AnEndingConnectionSendsItsAnswerThenItsEnd) {
    auto server = Listening(std::make_shared<EndingFactory>(), false);
    ASSERT_FALSE(server->GetListeners().empty());
    server->SetIdleTimeout(300);
    const uint16_t port = PortOf(LocalAddress(server->GetListeners()[0]));
    for (const bool clientCloses : {true, false}) {
        SCOPED_TRACE(clientCloses ? "the client closes" : "the client stays");
        const int client = Connect("127.0.0.1", port);
        ASSERT_GE(client, 0);
        ASSERT_EQ(send(client, "hello", 5, 0), 5);
        bool ended = false;
        EXPECT_EQ(ReadToTheEnd(*server, client, &ended), "bye");
        EXPECT_TRUE(ended);
        // What the client still sends is read and dropped; the answer is not sent again.
        ASSERT_EQ(send(client, "more", 4, 0), 4);
        EXPECT_EQ(ReadToTheEnd(*server, client, &ended), "");
        if (clientCloses) close(client);
        for (int round = 0; round < 20000 && server->GetActorCount() > 0; ++round) {
            server->Poll();
            usleep(100);
        }
        EXPECT_EQ(server->GetActorCount(), 0u) << "dropped when the client closes, or after the linger time";
        if (!clientCloses) close(client);
    }
}

}  // namespace
}  // namespace velmora
