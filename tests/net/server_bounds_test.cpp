// What a client may make the HTTP server hold: answers it never reads stop
// the reading of its requests at a bound, a large answer goes out in pieces
// as the client takes it, a head that trickles meets its deadline, clients
// that are neither local nor trusted leave room for those that are, and a
// large body arrives in a few frames.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/heap_use.h"
#include "net/http_actor.h"
#include "net/listening_server.h"

namespace velmora {
namespace {

using test::Connect;
using test::HeapInUse;
using test::Listening;
using test::ServerPort;

constexpr size_t kPageBytes = 8192;
constexpr int64_t kBigBytes = 8 << 20;

// The byte at offset of the large answer.
char BigByte(int64_t offset) { return static_cast<char>(offset % 251); }

// "/page": 8 KiB of 'p'; "/big": 8 MiB in pieces; "/broken": a body in
// pieces whose reading fails after 3 MiB; "/trust": makes the client trusted.
class PagesActor : public CHttpActor {
public:
    PagesActor(platform::SocketHandle socket, const std::string& peer) : CHttpActor(socket, peer) {}
    std::vector<std::string> m_requests;
    int64_t m_lastOffset = -1;  // of the pieces read, to see that they come in order
    bool m_outOfOrder = false;
    size_t m_readSinceLook = 0;  // bytes of pieces read since the test last looked

protected:
    void OnGet(const std::string& path) override {
        m_requests.push_back(path);
        if (path == "/trust") Trust();
        if (path == "/big" || path == "/broken") {
            const int64_t failAt = path == "/broken" ? 3 << 20 : kBigBytes;
            SendResponseInPieces("200 OK", kBigBytes, true, {},
                                 [this, failAt](int64_t offset, size_t count, std::string& bytes) {
                                     m_outOfOrder = m_outOfOrder || (offset != 0 && offset <= m_lastOffset);
                                     m_lastOffset = offset;
                                     m_readSinceLook += count;
                                     if (offset + static_cast<int64_t>(count) > failAt) return false;
                                     for (size_t i = 0; i < count; ++i) bytes += BigByte(offset + i);
                                     return true;
                                 });
            return;
        }
        const std::string page(kPageBytes, 'p');
        SendOk(page.data(), page.size());
    }
    void OnPost(const std::string& path, const char*, size_t length) override {
        m_requests.push_back("POST " + path + " " + std::to_string(length));
        SendOk("", 0);
    }
};

// Keeps a pointer to each actor it makes (the server owns them); peer, when
// set, stands for the client's address, so that loopback clients can play
// those of other machines.
class PagesFactory : public CActorFactory {
public:
    std::unique_ptr<CActor> CreateActor(platform::SocketHandle socket, const std::string& peer) override {
        auto actor = std::make_unique<PagesActor>(socket, m_peer.empty() ? peer : m_peer);
        if (m_headDeadline != 0) actor->SetHeadDeadline(m_headDeadline);
        m_actors.push_back(actor.get());
        return actor;
    }
    std::vector<PagesActor*> m_actors;
    std::string m_peer;
    uint32_t m_headDeadline = 0;
};

// Polls while reading what the client has been sent, until it has want
// bytes (bounded); what came.
std::string ReadWhilePolling(CServerSocket& server, int client, size_t want) {
    std::string got;
    std::vector<char> buffer(1 << 20);
    for (int round = 0; round < 200000 && got.size() < want; ++round) {
        server.Poll();
        const ssize_t count = recv(client, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (count > 0) got.append(buffer.data(), static_cast<size_t>(count));
        if (count == 0) break;
    }
    return got;
}

// The size of one whole answer whose head begins at text.
size_t AnswerSize(const std::string& text, size_t bodyBytes) { return text.find("\r\n\r\n") + 4 + bodyBytes; }

TEST(ServerBoundsTest, AClientThatNeverReadsMakesTheServerStopReadingItsRequests) {
    auto factory = std::make_shared<PagesFactory>();
    auto server = Listening(factory, false);
    ASSERT_FALSE(server->GetListeners().empty());
    const int client = Connect("127.0.0.1", ServerPort(*server), 4096);
    ASSERT_GE(client, 0);
    // 32 MiB of answers asked for in one go, then nothing read for a while.
    constexpr int kRequests = 4000;
    std::string requests;
    for (int i = 0; i < kRequests; ++i) requests += "GET /page HTTP/1.1\r\n\r\n";
    ASSERT_EQ(send(client, requests.data(), requests.size(), 0), static_cast<ssize_t>(requests.size()));
    const size_t heapBefore = HeapInUse();
    size_t mostQueued = 0, mostHeap = heapBefore;
    for (int round = 0; round < 3000; ++round) {
        server->Poll();
        if (!factory->m_actors.empty()) mostQueued = std::max(mostQueued, factory->m_actors[0]->GetQueuedBytes());
        mostHeap = std::max(mostHeap, HeapInUse());
    }
    ASSERT_EQ(factory->m_actors.size(), 1u);
    EXPECT_GT(mostQueued, CActor::kMaximumQueuedBytes / 2) << "the client asked for enough to reach the bound";
    EXPECT_LE(mostQueued, CActor::kMaximumQueuedBytes + kPageBytes + 512);
    EXPECT_LT(mostHeap - heapBefore, size_t{16} << 20);
    EXPECT_LT(factory->m_actors[0]->m_requests.size(), static_cast<size_t>(kRequests)) << "the rest waits unread";
    // Once the client reads, every request is answered, in order.
    char first[512];
    ASSERT_GT(recv(client, first, sizeof first, MSG_PEEK), 0);
    const size_t answer = AnswerSize(std::string(first, sizeof first), kPageBytes);
    const std::string got = ReadWhilePolling(*server, client, answer * kRequests);
    EXPECT_EQ(got.size(), answer * kRequests);
    EXPECT_EQ(factory->m_actors[0]->m_requests.size(), static_cast<size_t>(kRequests));
    close(client);
}

TEST(ServerBoundsTest, ALargeAnswerGoesOutInPiecesAndTheNextRequestWaitsForIt) {
    auto factory = std::make_shared<PagesFactory>();
    auto server = Listening(factory, false);
    ASSERT_FALSE(server->GetListeners().empty());
    const int client = Connect("127.0.0.1", ServerPort(*server), 4096);
    ASSERT_GE(client, 0);
    constexpr int kLarge = 6;
    std::string requests;
    for (int i = 0; i < kLarge; ++i) requests += "GET /big HTTP/1.1\r\n\r\n";
    requests += "GET /page HTTP/1.1\r\n\r\n";
    ASSERT_EQ(send(client, requests.data(), requests.size(), 0), static_cast<ssize_t>(requests.size()));
    const size_t heapBefore = HeapInUse();
    size_t mostQueued = 0, mostHeap = heapBefore, mostRead = 0;
    for (int round = 0; round < 2000; ++round) {
        server->Poll();
        if (factory->m_actors.empty()) continue;
        PagesActor& actor = *factory->m_actors[0];
        mostQueued = std::max(mostQueued, actor.GetQueuedBytes());
        // What a poll reads of the answer is what it may take the frame for.
        mostRead = std::max(mostRead, std::exchange(actor.m_readSinceLook, 0));
        mostHeap = std::max(mostHeap, HeapInUse());
    }
    ASSERT_EQ(factory->m_actors.size(), 1u);
    const PagesActor& actor = *factory->m_actors[0];
    EXPECT_EQ(actor.m_requests, std::vector<std::string>{"/big"}) << "the next requests wait for the first answer";
    EXPECT_LE(mostQueued, CActor::kMaximumQueuedBytes + 512);
    EXPECT_LT(mostHeap - heapBefore, size_t{16} << 20);
    EXPECT_LE(mostRead, CActor::kMaximumQueuedBytes);
    // Read to the end: each answer whole and in order, the small one last.
    char first[512];
    ASSERT_GT(recv(client, first, sizeof first, MSG_PEEK), 0);
    const size_t big = AnswerSize(std::string(first, sizeof first), kBigBytes);
    const std::string got = ReadWhilePolling(*server, client, big * kLarge + 1);
    ASSERT_GT(got.size(), big * kLarge);
    for (int i = 0; i < kLarge; ++i) {
        const size_t body = big * i + (big - kBigBytes);
        bool same = true;
        for (int64_t at = 0; at < kBigBytes && same; at += 4093) same = got[body + at] == BigByte(at);
        EXPECT_TRUE(same) << "answer " << i;
    }
    EXPECT_EQ(got.compare(big * kLarge, 9, "HTTP/1.1 "), 0);
    EXPECT_EQ(actor.m_requests.size(), static_cast<size_t>(kLarge + 1));
    EXPECT_FALSE(actor.m_outOfOrder);
    close(client);
}

TEST(ServerBoundsTest, AnAnswerWhosePiecesCannotBeReadEndsTheConnection) {
    auto factory = std::make_shared<PagesFactory>();
    auto server = Listening(factory, false);
    ASSERT_FALSE(server->GetListeners().empty());
    const int client = Connect("127.0.0.1", ServerPort(*server));
    ASSERT_GE(client, 0);
    const std::string requests = "GET /broken HTTP/1.1\r\n\r\nGET /page HTTP/1.1\r\n\r\n";
    ASSERT_EQ(send(client, requests.data(), requests.size(), 0), static_cast<ssize_t>(requests.size()));
    const std::string got = ReadWhilePolling(*server, client, size_t{64} << 20);
    // The first pieces filled the queue to its bound, head and all; the next could not be read.
    EXPECT_EQ(got.size(), CActor::kMaximumQueuedBytes) << "what was read went out, then the end";
    EXPECT_EQ(factory->m_actors.empty() ? 0u : factory->m_actors[0]->m_requests.size(), 1u);
    close(client);
}

TEST(ServerBoundsTest, AHeadThatTricklesIsDroppedAtItsDeadline) {
    auto factory = std::make_shared<PagesFactory>();
    factory->m_headDeadline = 300;
    auto server = Listening(factory, false);
    ASSERT_FALSE(server->GetListeners().empty());
    const int trickling = Connect("127.0.0.1", ServerPort(*server));
    const int prompt = Connect("127.0.0.1", ServerPort(*server));
    ASSERT_GE(trickling, 0);
    ASSERT_GE(prompt, 0);
    // One byte every 50 ms: never quiet for long, never done.
    const std::string head = "GET / HTTP/1.1\r\nX-Slow: " + std::string(200, 'a');
    bool closed = false;
    for (size_t i = 0; i < head.size() && !closed; ++i) {
        closed = send(trickling, &head[i], 1, MSG_NOSIGNAL) != 1;
        for (int round = 0; round < 50; ++round) {
            server->Poll();
            usleep(1000);
        }
        char byte;
        closed = closed || recv(trickling, &byte, 1, MSG_DONTWAIT) == 0;
    }
    EXPECT_TRUE(closed) << "before the head was whole, long before the idle time-out";
    // A request sent whole is answered as ever.
    const std::string request = "GET /page HTTP/1.1\r\n\r\n";
    ASSERT_EQ(send(prompt, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    EXPECT_GE(ReadWhilePolling(*server, prompt, kPageBytes).size(), kPageBytes);
    close(trickling);
    close(prompt);
}

TEST(ServerBoundsTest, ClientsOfOtherMachinesWithoutTheTokenLeaveRoomForTrustedOnes) {
    auto factory = std::make_shared<PagesFactory>();
    auto server = Listening(factory, false);
    ASSERT_FALSE(server->GetListeners().empty());
    const uint16_t port = ServerPort(*server);
    const auto pollFor = [&server](const std::function<bool()>& done) {
        for (int round = 0; round < 20000 && !done(); ++round) {
            server->Poll();
            usleep(100);
        }
    };
    // One of another machine that has shown the token, then a flood of silent ones.
    factory->m_peer = "192.0.2.7";
    const int shown = Connect("127.0.0.1", port);
    ASSERT_GE(shown, 0);
    const std::string login = "GET /trust HTTP/1.1\r\n\r\n";
    ASSERT_EQ(send(shown, login.data(), login.size(), 0), static_cast<ssize_t>(login.size()));
    EXPECT_GE(ReadWhilePolling(*server, shown, kPageBytes).size(), kPageBytes);
    std::vector<int> flood;
    for (int i = 0; i < 40; ++i) {
        flood.push_back(Connect("127.0.0.1", port));
        pollFor([&] { return factory->m_actors.size() == flood.size() + 1; });
    }
    EXPECT_EQ(factory->m_actors.size(), 41u) << "each was taken, the oldest ending for the newest";
    EXPECT_EQ(server->GetActorCount(), CServerSocket::kMaximumUntrusted + 1);
    // The trusted clients still get in: this machine's, and the one with the token.
    factory->m_peer.clear();
    std::vector<int> local;
    for (size_t i = 0; i < CServerSocket::kMaximumConnections - CServerSocket::kMaximumUntrusted - 1; ++i) {
        local.push_back(Connect("127.0.0.1", port));
        ASSERT_GE(local.back(), 0);
        const std::string request = "GET /page HTTP/1.1\r\n\r\n";
        ASSERT_EQ(send(local.back(), request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
        EXPECT_GE(ReadWhilePolling(*server, local.back(), kPageBytes).size(), kPageBytes) << i;
    }
    const std::string again = "GET /page HTTP/1.1\r\n\r\n";
    ASSERT_EQ(send(shown, again.data(), again.size(), 0), static_cast<ssize_t>(again.size()));
    EXPECT_GE(ReadWhilePolling(*server, shown, kPageBytes).size(), kPageBytes);
    EXPECT_EQ(server->GetActorCount(), CServerSocket::kMaximumConnections);
    for (const int client : flood) close(client);
    for (const int client : local) close(client);
    close(shown);
}

TEST(ServerBoundsTest, ALargeBodyArrivesInAFewFrames) {
    auto factory = std::make_shared<PagesFactory>();
    auto server = Listening(factory, false);
    ASSERT_FALSE(server->GetListeners().empty());
    const int client = Connect("127.0.0.1", ServerPort(*server));
    ASSERT_GE(client, 0);
    constexpr int64_t kSize = CHttpActor::kMaxBodyBytes;
    std::thread sender([client] {
        std::string request = "POST /lua HTTP/1.1\r\nContent-Length: " + std::to_string(kSize) + "\r\n\r\n";
        request.append(static_cast<size_t>(kSize), 'b');
        for (size_t at = 0; at < request.size();) {
            const ssize_t sent = send(client, request.data() + at, request.size() - at, MSG_NOSIGNAL);
            if (sent <= 0) break;
            at += static_cast<size_t>(sent);
        }
    });
    // Polled at the pace of frames, as the game does.
    int frames = 0;
    const auto arrived = [&factory] { return !factory->m_actors.empty() && !factory->m_actors[0]->m_requests.empty(); };
    for (; frames < 1500 && !arrived(); ++frames) {
        server->Poll();
        usleep(16000);
    }
    shutdown(client, SHUT_RDWR);  // a sender still blocked gives up
    sender.join();
    ASSERT_TRUE(arrived());
    EXPECT_EQ(factory->m_actors[0]->m_requests[0], "POST /lua " + std::to_string(kSize));
    EXPECT_LE(frames, 400) << "at most 16 when the client sends at once, 4,097 at 4,095 bytes a frame";
    close(client);
}

}  // namespace
}  // namespace velmora
