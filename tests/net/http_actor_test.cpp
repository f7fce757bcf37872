// The HTTP server actor: requests parsed whatever way their bytes arrive, the
// malformed ones refused, and the response head byte for byte.
#include "net/http_actor.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Records each request as "GET path" or "POST path length:body".
class RecordingActor : public CHttpActor {
public:
    using CHttpActor::CHttpActor;
    using CHttpActor::GetHeaders;
    std::vector<std::string> m_requests;
    Headers m_lastHeaders;

protected:
    void OnGet(const std::string& path) override {
        m_requests.push_back("GET " + path);
        m_lastHeaders = GetHeaders();
    }
    void OnPost(const std::string& path, const char* body, size_t length) override {
        EXPECT_EQ(body[length], '\0');
        m_requests.push_back("POST " + path + " " + std::to_string(length) + ":" + std::string(body, length));
        m_lastHeaders = GetHeaders();
    }
};

// Feeds bytes in pieces of the given size (0: all at once); true when malformed.
bool Feed(RecordingActor& actor, const std::string& bytes, size_t piece = 0) {
    if (piece == 0) piece = bytes.size();
    for (size_t at = 0; at < bytes.size(); at += piece) {
        const std::string block = bytes.substr(at, piece);
        if (actor.OnReceive(block.c_str(), block.size())) return true;
    }
    return false;
}

TEST(HttpActorTest, RequestsParseTheSameHoweverTheyAreSplit) {
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> requests;
    } kCases[] = {
        {"get", "GET /var HTTP/1.1\r\nHost: x\r\n\r\n", {"GET /var"}},
        {"lower-case method", "get /a%20b HTTP/1.1\r\n\r\n", {"GET /a%20b"}},
        {"pipelined", "GET /1 HTTP/1.1\r\n\r\nPOST /2 HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcGET /3 HTTP/1.1\r\n\r\n",
         {"GET /1", "POST /2 3:abc", "GET /3"}},
        {"empty post", "POST /lua/f HTTP/1.1\r\ncontent-length: 0\r\n\r\n", {"POST /lua/f 0:"}},
        {"body with a NUL", std::string("POST /p HTTP/1.1\r\nContent-Length: 3\r\n\r\na\0b", 43), {}},
        {"continuation", "GET / HTTP/1.1\r\nX-A: one\r\n \t two\r\n\r\n", {"GET /"}},
    };
    for (const auto& c : kCases) {
        const size_t pieces[] = {0, 1, 2, 7};
        for (const size_t piece : pieces) {
            SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
            RecordingActor actor(platform::kInvalidSocket, "127.0.0.1");
            EXPECT_FALSE(Feed(actor, c.bytes, piece));
            if (std::string(c.name) == "body with a NUL") {
                ASSERT_EQ(actor.m_requests.size(), 1u);
                EXPECT_EQ(actor.m_requests[0], std::string("POST /p 3:a\0b", 13));
                continue;
            }
            EXPECT_EQ(actor.m_requests, c.requests);
        }
    }
}

TEST(HttpActorTest, HeadersAreLowerCasedJoinedAndTheLaterOneWins) {
    RecordingActor fresh(platform::kInvalidSocket, "");
    ASSERT_FALSE(Feed(fresh,
                      "GET / HTTP/1.1\r\n\tlost: nothing to continue\r\nHoSt: a\r\nX-Long: one\r\n  two\r\n"
                      "host:   b\r\nNoColon\r\n\r\n"));
    const CHttpActor::Headers expected = {{"host", "b"}, {"x-long", "onetwo"}, {"nocolon", "NoColon"}};
    EXPECT_EQ(fresh.m_lastHeaders, expected);
}

TEST(HttpActorTest, MalformedRequestsCloseTheConnection) {
    const std::string bigHead = "GET / HTTP/1.1\r\nX: " + std::string(CHttpActor::kMaxHeadBytes, 'a') + "\r\n\r\n";
    const struct {
        const char* name;
        std::string bytes;
    } kCases[] = {
        {"PUT", "PUT / HTTP/1.1\r\n\r\n"},
        {"CR without LF", "GET / HTTP/1.1\rX\n\r\n"},
        {"post without length", "POST /lua HTTP/1.1\r\n\r\nx=1"},
        {"negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n"},
        {"signed length", "POST / HTTP/1.1\r\nContent-Length: +1\r\n\r\nx"},
        {"length with letters", "POST / HTTP/1.1\r\nContent-Length: 12ab\r\n\r\n"},
        {"body over the bound", "POST / HTTP/1.1\r\nContent-Length: 16777217\r\n\r\n"},
        {"huge length", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n"},
        {"head over the bound", bigHead},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingActor actor(platform::kInvalidSocket, "");
        EXPECT_TRUE(Feed(actor, c.bytes));
        EXPECT_TRUE(actor.m_requests.empty());
    }
    RecordingActor actor(platform::kInvalidSocket, "");
    EXPECT_FALSE(Feed(actor, "POST / HTTP/1.1\r\nContent-Length:  16777216 \r\n\r\n")) << "the bound itself is fine";
}

TEST(HttpActorTest, ANulDropsTheRestOfItsBlockOnly) {
    RecordingActor actor(platform::kInvalidSocket, "");
    const std::string first("GET /a HTTP/1.1\r\n\r\nGET /b\0 junk", 30);
    EXPECT_FALSE(Feed(actor, first));
    EXPECT_EQ(actor.m_requests, std::vector<std::string>{"GET /a"});
    // The second request goes on where its bytes stopped.
    EXPECT_FALSE(Feed(actor, " HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(actor.m_requests, (std::vector<std::string>{"GET /a", "GET /b"}));
}

// What an actor queued, read from the other end of a connected pair.
std::string Sent(const std::function<void(RecordingActor&)>& respond) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return "no socket pair";
    std::string bytes(65536, '\0');
    {
        RecordingActor actor(ends[0], "");  // closes its end
        respond(actor);
        EXPECT_FALSE(actor.FlushSend());
    }
    const ssize_t count = read(ends[1], bytes.data(), bytes.size());
    close(ends[1]);
    bytes.resize(count > 0 ? static_cast<size_t>(count) : 0);
    return bytes;
}

TEST(HttpResponseTest, TheHeadIsWrittenByteForByte) {
    const std::string response = Sent([](RecordingActor& actor) { actor.SendOk("hi", 2); });
    const std::regex head(
        "HTTP/1\\.1 200 OK\r\nDate: (Sun|Mon|Tue|Wed|Thu|Fri|Sat), [0-3][0-9] "
        "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-6][0-9] GMT\r\n"
        "Connection: Keep-Alive\r\nContent-Length: 2\r\nContent-Type: text/html\r\n\r\nhi");
    EXPECT_TRUE(std::regex_match(response, head)) << response;
}

TEST(HttpResponseTest, AGivenContentTypeReplacesTheDefault) {
    const struct {
        CHttpActor::Headers headers;
        const char* lines;
    } kCases[] = {
        {{{"Content-Type", "image/png"}}, "Content-Type: image/png\r\n\r\n"},
        {{{"content-type", "text/css"}}, "content-type: text/css\r\n\r\n"},
        {{{"X-A", "1"}}, "X-A: 1\r\nContent-Type: text/html\r\n\r\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.lines);
        const std::string response = Sent([&c](RecordingActor& actor) {
            actor.SendResponseWithHeaders("404", "", 0, false, c.headers);
        });
        EXPECT_NE(response.find("\r\nConnection: close\r\nContent-Length: 0\r\n" + std::string(c.lines)),
                  std::string::npos)
            << response;
        EXPECT_EQ(response.substr(0, 13), "HTTP/1.1 404\r");
    }
}

}  // namespace
}  // namespace velmora
