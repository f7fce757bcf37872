// Driving HTTP requests to their end in tests, and reading what a peer recorded.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "net/http_socket.h"
#include "resources/digest.h"

namespace velmora::test {

struct HttpOutcome {
    bool failed = false;
    bool complete = false;
    int32_t site = 0;
    int32_t error = 0;
    int32_t status = 0;
    std::string body;
    int64_t length = -1;
    std::chrono::steady_clock::duration longestStep{};  // the longest a step held its caller
};

// Runs a request as the per-frame update does, one step per millisecond, for
// at most ten seconds.
inline HttpOutcome Drive(CHttpSocket& socket) {
    HttpOutcome outcome;
    const bool download = !socket.GetDownloadFile().empty();
    for (int step = 0; step < 10000 && !outcome.failed && !outcome.complete; ++step) {
        std::unique_ptr<char[]> body;
        int64_t length = 0;
        const auto start = std::chrono::steady_clock::now();
        outcome.failed = socket.GetQueuedByteCount() != 0 ? socket.Flush() : socket.Receive(body, length);
        outcome.longestStep = std::max(outcome.longestStep, std::chrono::steady_clock::now() - start);
        outcome.complete = body != nullptr || (download && socket.GetDownloadFile().empty());
        if (outcome.complete) {
            outcome.length = length;
            if (body) outcome.body.assign(body.get(), static_cast<size_t>(length));
        }
        usleep(1000);
    }
    outcome.site = socket.GetFailureSite();
    outcome.error = socket.GetWinSockError();
    outcome.status = socket.GetStatusCode();
    return outcome;
}

// A non-blocking GET of path on 127.0.0.1:port, driven to its end.
inline HttpOutcome Fetch(uint16_t port, const std::string& path, const std::string& download = "") {
    const auto socket = CHttpSocket::Create("127.0.0.1", port);
    socket->SetNonBlocking();
    socket->SetDownloadFile(download);
    HttpOutcome outcome;
    if (socket->StartGet(path)) {
        outcome.failed = true;
        outcome.site = socket->GetFailureSite();
        outcome.error = socket->GetWinSockError();
        return outcome;
    }
    return Drive(*socket);
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string Sha1Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const uint8_t byte : Sha1(bytes.data(), bytes.size())) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

}  // namespace velmora::test
