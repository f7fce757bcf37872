// A socket server listening on a free loopback port for tests, and plain
// client connections to it.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>

#include "net/server_socket.h"

namespace velmora::test {

inline sockaddr_storage LocalAddress(int socket) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
    return address;
}

inline uint16_t PortOf(const sockaddr_storage& address) {
    return ntohs(address.ss_family == AF_INET ? reinterpret_cast<const sockaddr_in&>(address).sin_port
                                              : reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
}

// A port that was free a moment ago, and the server's first listener on it.
inline uint16_t FreePort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const uint16_t port = PortOf(LocalAddress(probe));
    close(probe);
    return port;
}

// A server that listens after its first poll; another port is tried when
// a parallel test took the one that was free.
inline std::shared_ptr<CServerSocket> Listening(const std::shared_ptr<CActorFactory>& factory, bool anyAddress) {
    std::shared_ptr<CServerSocket> server;
    for (int attempt = 0; attempt < 10; ++attempt) {
        server = MakeServerSocket(factory, FreePort(), anyAddress);
        EXPECT_TRUE(server->GetListeners().empty()) << "nothing opens before the first poll";
        testing::internal::CaptureStderr();
        server->Poll();
        testing::internal::GetCapturedStderr();
        if (!server->GetListeners().empty()) break;
    }
    return server;
}

// A blocking connection; receiveBuffer, when given, bounds what the system
// takes in for it while the test does not read.
inline int Connect(const char* ip, uint16_t port, int receiveBuffer = 0) {
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer != 0) setsockopt(client, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, ip, &address.sin_addr);
    if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(client);
        return -1;
    }
    return client;
}

// The port the server listens on.
inline uint16_t ServerPort(const CServerSocket& server) { return PortOf(LocalAddress(server.GetListeners()[0])); }

}  // namespace velmora::test
