// Feeds arbitrary bytes as an HTTP response, cut into blocks of random sizes,
// to the client over a real connection on 127.0.0.1. The first byte seeds the
// cuts. The request is a POST, which never follows a redirect, so no input
// can make the client reach another address.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "net/http_socket.h"

namespace {

// A listener on a free port of 127.0.0.1, made once.
int Listener(uint16_t& port) {
    static int listener = -1;
    static uint16_t listenerPort = 0;
    if (listener < 0) {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 4) != 0)
            __builtin_trap();
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        listenerPort = ntohs(address.sin_port);
    }
    port = listenerPort;
    return listener;
}

// One step of the client; true when the response is over (complete or failed).
bool Step(velmora::CHttpSocket& client) {
    std::unique_ptr<char[]> body;
    int64_t length = 0;
    if (client.Receive(body, length)) return true;
    if (body && body[length] != '\0') __builtin_trap();  // a body always ends in a NUL
    return body != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint16_t port = 0;
    const int listener = Listener(port);
    const auto client = velmora::CHttpSocket::Create("127.0.0.1", port);
    client->SetNonBlocking();
    if (client->SendRequest("/", "", 0)) return 0;
    const int peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) return 0;
    for (int i = 0; i < 1000 && client->GetQueuedByteCount() != 0; ++i)
        if (client->Flush()) break;
    uint32_t seed = data[0] * 2654435761u + 1;
    bool over = false;
    for (size_t at = 1; at < size && !over;) {
        seed = seed * 1103515245u + 12345u;
        const size_t piece = std::min<size_t>(size - at, 1 + (seed >> 16) % 64);
        if (send(peer, data + at, piece, MSG_NOSIGNAL) != static_cast<ssize_t>(piece)) break;
        at += piece;
        over = Step(*client);  // loopback hands the piece over at once: one block each
    }
    close(peer);
    for (int i = 0; i < 8 && !over; ++i) over = Step(*client);
    return 0;
}
