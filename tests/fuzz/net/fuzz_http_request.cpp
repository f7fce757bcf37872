// Feeds arbitrary bytes as requests to the HTTP server actor, cut into blocks
// of sizes taken from the first byte, and answers each request so the
// response formatting runs too. No socket: the actor's queue is only filled.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string>

#include "net/http_actor.h"

namespace {

class Actor : public velmora::CHttpActor {
public:
    using CHttpActor::CHttpActor;

protected:
    void OnGet(const std::string& path) override { SendOk(path.data(), path.size()); }
    void OnPost(const std::string& path, const char* body, size_t length) override {
        if (body[length] != '\0') __builtin_trap();  // a body always ends in a NUL
        SendResponseWithHeaders("200", body, length, false, GetHeaders());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = data[0] % 17 + 1;
    Actor actor(velmora::platform::kInvalidSocket, "127.0.0.1");
    for (size_t at = 1; at < size; at += piece) {
        const std::string block(reinterpret_cast<const char*>(data) + at, std::min(piece, size - at));
        if (actor.OnReceive(block.c_str(), block.size())) break;  // malformed: the connection goes
    }
    return 0;
}
