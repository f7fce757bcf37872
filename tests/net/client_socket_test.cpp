// The client socket's failure sites, modes and receive sizes, against peers on 127.0.0.1.
#include "net/client_socket.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/local_server.h"
#include "temp_folder.h"

namespace velmora {
namespace {

using test::ClosedPort;
using test::LocalServer;

// Send takes ownership of a byte array, so each request is copied into a fresh one of exactly its
// length, with no terminating NUL.
std::unique_ptr<char[]> Copy(const std::string& text) {
    auto bytes = std::make_unique<char[]>(text.size());
    std::memcpy(bytes.get(), text.data(), text.size());
    return bytes;
}

TEST(ClientSocketTest, AHostThatDoesNotResolveKeepsTheRequestQueued) {
    CClientSocket socket("", 80);  // fails inside the resolver, with no query sent anywhere
    // Send returns true on failure, and the three bytes stay queued for a later try.
    EXPECT_TRUE(socket.Send(Copy("GET"), 3));
    EXPECT_EQ(socket.GetFailureSite(), CClientSocket::kSiteResolve);
    EXPECT_EQ(socket.GetWinSockError(), platform::WSAHOST_NOT_FOUND);
    EXPECT_EQ(socket.GetQueuedByteCount(), 3u);
    EXPECT_EQ(socket.GetConnectionState(), CClientSocket::kNotConnected);
}

TEST(ClientSocketTest, ARefusedConnectionFailsWithTheRefusal) {
    // ClosedPort gives a port with nothing listening, so connecting to it is refused.
    const uint16_t port = ClosedPort();
    CClientSocket nonBlocking("127.0.0.1", port);
    nonBlocking.SetNonBlocking();
    // The first flush only starts connecting; a later one finds the refusal.
    EXPECT_FALSE(nonBlocking.Send(Copy("GET"), 3));
    EXPECT_EQ(nonBlocking.GetConnectionState(), CClientSocket::kConnecting);
    bool failed = false;
    // Flush is retried up to 5000 times a millisecond apart, about five seconds, until it reports
    // the refusal.
    for (int step = 0; step < 5000 && !failed; ++step) {
        failed = nonBlocking.Flush();
        usleep(1000);
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(nonBlocking.GetFailureSite(), CClientSocket::kSiteConnectRefused);
    EXPECT_EQ(nonBlocking.GetWinSockError(), platform::WSAECONNREFUSED);
    EXPECT_EQ(nonBlocking.GetConnectionState(), CClientSocket::kNotConnected);
    // The request survives the failed connection, as in the resolver case.
    EXPECT_EQ(nonBlocking.GetQueuedByteCount(), 3u);

    CClientSocket blocking("127.0.0.1", port);
    // In the default blocking mode the connect happens inside Send. The refusal is reported at
    // once, under kSiteConnect rather than kSiteConnectRefused.
    EXPECT_TRUE(blocking.Send(Copy("GET"), 3));
    EXPECT_EQ(blocking.GetFailureSite(), CClientSocket::kSiteConnect);
    EXPECT_EQ(blocking.GetWinSockError(), platform::WSAECONNREFUSED);
}

class ClientSocketPeerTest : public testing::Test {
protected:
    TempFolder m_records;
    // The raw peer is a python3 server keeping its records in m_records. A port of 0 means it did
    // not start.
    LocalServer m_raw{LocalServer::RawServer(m_records.Path())};
    void SetUp() override { ASSERT_NE(m_raw.Port(), 0) << "python3 did not start the raw peer"; }
};

TEST_F(ClientSocketPeerTest, AFullReadDoublesTheNextOneAndAClosedPeerEndsTheConnection) {
    CClientSocket socket("127.0.0.1", m_raw.Port());
    const std::string request = "GET /exact HTTP/1.1\r\n\r\n";
    ASSERT_FALSE(socket.Send(Copy(request), request.size()));
    std::unique_ptr<char[]> block;
    size_t length = 0;
    ASSERT_FALSE(socket.ReceiveChunk(block, length));  // the peer sends 4095 bytes, then waits
    ASSERT_EQ(length, 4095u);
    // The block holds one byte beyond length, set to NUL.
    EXPECT_EQ(block[length], '\0');
    // A read that fills the whole buffer doubles the next receive size, 4095 to 8190.
    EXPECT_EQ(socket.GetReceiveSize(), 8190u);
    size_t total = length;
    // Reads go on until ReceiveChunk returns no block, which is how the closed peer shows. No
    // single read exceeds the doubled size.
    for (int read = 0; read < 1000; ++read) {
        ASSERT_FALSE(socket.ReceiveChunk(block, length));
        if (!block) break;
        EXPECT_LE(length, 8190u);
        total += length;
    }
    // After the first 4095 bytes the peer sends 10000 more, then closes.
    EXPECT_EQ(total, 4095u + 10000u);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(socket.GetConnectionState(), CClientSocket::kNotConnected);
    // Once the connection has ended, a read fails at kSiteNotConnected with no WinSock error.
    EXPECT_TRUE(socket.ReceiveChunk(block, length));
    EXPECT_EQ(socket.GetFailureSite(), CClientSocket::kSiteNotConnected);
    EXPECT_EQ(socket.GetWinSockError(), 0);
}

TEST_F(ClientSocketPeerTest, NothingToReadYetIsNoFailure) {
    CClientSocket socket("127.0.0.1", m_raw.Port());
    socket.SetNonBlocking();
    const std::string partial = "GET / HT";  // the peer waits for the rest
    EXPECT_FALSE(socket.Send(Copy(partial), partial.size()));
    // Flushing repeats until the partial request has left the queue, which also means the
    // connection is up.
    for (int step = 0; step < 5000 && socket.GetQueuedByteCount() != 0; ++step) {
        ASSERT_FALSE(socket.Flush());
        usleep(1000);
    }
    ASSERT_EQ(socket.GetConnectionState(), CClientSocket::kConnected);
    std::unique_ptr<char[]> block;
    // length starts at 7 to show that a read finding nothing leaves it unchanged.
    size_t length = 7;
    EXPECT_FALSE(socket.ReceiveChunk(block, length));
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(socket.GetConnectionState(), CClientSocket::kConnected);
    // The empty non-blocking read records WSAEWOULDBLOCK but returns false, so the connection
    // stays open.
    EXPECT_EQ(socket.GetFailureSite(), CClientSocket::kSiteNoDataYet);
    EXPECT_EQ(socket.GetWinSockError(), platform::WSAEWOULDBLOCK);
}

TEST_F(ClientSocketPeerTest, APeerResettingUnderALargeSendIsAFailureNotADeath) {
    CClientSocket socket("127.0.0.1", m_raw.Port());
    // 32 MiB, so Send must still be writing when the peer resets.
    const size_t size = 32u << 20;  // far more than the socket buffers hold
    const std::string head = "POST /drop HTTP/1.1\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n";
    auto bytes = std::make_unique<char[]>(head.size() + size);
    std::memcpy(bytes.get(), head.data(), head.size());
    EXPECT_TRUE(socket.Send(std::move(bytes), head.size() + size));  // no SIGPIPE ends the test
    EXPECT_EQ(socket.GetFailureSite(), CClientSocket::kSiteSend);
    EXPECT_EQ(socket.GetWinSockError(), platform::WSAECONNRESET);
    EXPECT_EQ(socket.GetConnectionState(), CClientSocket::kNotConnected);
}

}  // namespace
}  // namespace velmora
