// Feeds arbitrary bytes as requests to the HTTP server actor, which answers
// each request that it lets through as the debug web server does: by its
// access rules. The first byte gives the size of the blocks the bytes arrive
// in, the second the client's address and whether the server has a token.
// Checked: no request reaches a route unless it is whole and well formed,
// every answer starts with a status, nothing is read once the connection
// ends, and the same bytes in one block get the same answers. No socket:
// the actor's queue is only filled.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/debug_access.h"
#include "net/http_actor.h"

namespace {

constexpr char kToken[] = "0123456789abcdef-token";

bool IsControl(char byte) { return static_cast<unsigned char>(byte) < 0x20 || byte == 0x7f; }

class Actor : public velmora::CHttpActor {
public:
    Actor(const std::string& peer, std::string token)
        : CHttpActor(velmora::platform::kInvalidSocket, peer), m_token(std::move(token)) {}

    std::string m_log;  // each answer's status and each end, in order

    void SendResponseWithHeaders(const std::string& status, const char* body, size_t length, bool keepAlive,
                                 const Headers& headers) override {
        if (status.size() < 3 || !std::all_of(status.begin(), status.begin() + 3, [](char c) { return c >= '0' && c <= '9'; }))
            __builtin_trap();
        m_log += status.substr(0, 3) + " ";
        CHttpActor::SendResponseWithHeaders(status, body, length, keepAlive, headers);
    }

protected:
    void OnGet(const std::string& path) override { Answer(path, path == "/font_cache"); }
    void OnPost(const std::string& path, const char* body, size_t length) override {
        if (body[length] != '\0') __builtin_trap();  // a body always ends in a NUL
        Answer(path, true);
    }

private:
    // A request that reached a route was read whole and well formed.
    void CheckRequest(const std::string& path) const {
        if (path.empty() || path[0] != '/' || std::any_of(path.begin(), path.end(), [](char c) { return c == ' ' || IsControl(c); }))
            __builtin_trap();
        for (const auto& [name, value] : GetHeaders()) {
            if (name.empty() || std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; }) ||
                std::any_of(value.begin(), value.end(), [](char c) { return c != '\t' && IsControl(c); }) ||
                (!value.empty() && (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' || value.back() == '\t')))
                __builtin_trap();
        }
        if (GetHeaders().count("transfer-encoding") != 0) __builtin_trap();
    }

    void Answer(const std::string& path, bool changes) {
        CheckRequest(path);
        switch (velmora::CheckDebugAccess(GetHeaders(), GetPeer(), m_token, changes)) {
        case velmora::DebugAccess::kAllowed: return SendResponse("200", path.data(), path.size(), false);
        case velmora::DebugAccess::kNeedsToken: return SendResponse("401", "", 0, false);
        case velmora::DebugAccess::kForeign: return SendResponse("403", "", 0, false);
        }
    }

    std::string m_token;
};

// The answers to the bytes arriving in blocks of piece bytes. Between blocks
// the actor goes on with the requests it holds, as at the server's polls;
// the queue is never sent, so a backed-up actor holds the rest for good.
std::string Answers(const uint8_t* data, size_t size, size_t piece, const std::string& peer, const std::string& token) {
    Actor actor(peer, token);
    const auto ended = [&actor] {
        actor.m_log += "end";
        if (!actor.OnReceive("GET / HTTP/1.1\r\n\r\n", 18) || actor.m_log.back() != 'd') __builtin_trap();
        return true;
    };
    const auto resume = [&actor, &ended] {
        while (actor.IsHoldingInput() && !actor.IsBackedUp())
            if (actor.Resume()) return ended();
        return false;
    };
    for (size_t at = 0; at < size; at += piece) {
        const std::string block(reinterpret_cast<const char*>(data) + at, std::min(piece, size - at));
        if (resume() || (actor.OnReceive(block.c_str(), block.size()) && ended())) return actor.m_log;
    }
    resume();
    return actor.m_log;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t piece = data[0] % 17 + 1;
    const std::string peer = (data[1] & 1) != 0 ? "192.0.2.7" : "127.0.0.1";
    const std::string token = (data[1] & 2) != 0 ? kToken : "";
    if (Answers(data + 2, size - 2, piece, peer, token) != Answers(data + 2, size - 2, size, peer, token))
        __builtin_trap();
    return 0;
}
