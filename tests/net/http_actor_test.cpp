// The HTTP server actor: requests read whatever way their bytes arrive, the
// malformed and ambiguous ones refused with an answer that ends the
// connection, and the response head byte for byte.
#include "net/http_actor.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Records each request as "GET path" or "POST path length:body", and the
// status of each answer. The path "/throw" throws, as a failing page would.
class RecordingActor : public CHttpActor {
public:
    using CHttpActor::CHttpActor;
    using CHttpActor::GetHeaders;
    // Handled requests, in order, in the form given above.
    std::vector<std::string> m_requests;
    // The status of every answer the actor sends, its own error answers included, since they too
    // pass through the override below.
    std::vector<std::string> m_statuses;
    // The headers as the most recent handler saw them.
    Headers m_lastHeaders;

    // Records, then forwards, so the response bytes are still queued; Sent reads them from the
    // other end.
    void SendResponseWithHeaders(const std::string& status, const char* body, size_t length, bool keepAlive,
                                 const Headers& headers) override {
        m_statuses.push_back(status);
        CHttpActor::SendResponseWithHeaders(status, body, length, keepAlive, headers);
    }

protected:
    void OnGet(const std::string& path) override {
        // Throws before recording, so a failing page leaves m_requests empty and the actor's
        // answer is the only status.
        if (path == "/throw") throw std::runtime_error("a page failed");
        m_requests.push_back("GET " + path);
        m_lastHeaders = GetHeaders();
        SendOk("", 0);
    }
    void OnPost(const std::string& path, const char* body, size_t length) override {
        // The actor keeps a NUL after the body; "empty post" checks this at length 0.
        EXPECT_EQ(body[length], '\0');
        // Built from pointer and length so a NUL inside the body is kept.
        m_requests.push_back("POST " + path + " " + std::to_string(length) + ":" + std::string(body, length));
        m_lastHeaders = GetHeaders();
        SendOk("", 0);
    }
};

// Feeds bytes in pieces of the given size (0: all at once), as the server
// does: nothing more once the actor says the connection ends. True then.
bool Feed(RecordingActor& actor, const std::string& bytes, size_t piece = 0) {
    if (piece == 0) piece = bytes.size();
    // The last block may be shorter: substr stops at the end.
    for (size_t at = 0; at < bytes.size(); at += piece) {
        const std::string block = bytes.substr(at, piece);
        // OnReceive returns true once the connection ends, and the server sends nothing more then.
        if (actor.OnReceive(block.c_str(), block.size())) return true;
    }
    // False: every byte was taken and the connection stays open.
    return false;
}

// Each case is fed whole and in pieces of 1, 2 and 7 bytes; each request must be handled once and
// answered 200 OK.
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
        {"body with a NUL", std::string("POST /p HTTP/1.1\r\nContent-Length: 3\r\n\r\na\0b", 42),
         {std::string("POST /p 3:a\0b", 13)}},
        // A proxy takes the body of a GET as its body, never as the next request.
        {"get with a body", "GET /1 HTTP/1.1\r\nContent-Length: 6\r\n\r\nGET /xGET /3 HTTP/1.0\r\n\r\n",
         {"GET /1", "GET /3"}},
        {"obsolete bytes in a value", "GET / HTTP/1.1\r\nX-A: caf\xc3\xa9\tau lait\r\n\r\n", {"GET /"}},
    };
    for (const auto& c : kCases) {
        const size_t pieces[] = {0, 1, 2, 7};
        for (const size_t piece : pieces) {
            SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
            // No real socket: only what the override records is checked.
            RecordingActor actor(platform::kInvalidSocket, "127.0.0.1");
            Feed(actor, c.bytes, piece);
            EXPECT_EQ(actor.m_requests, c.requests);
            EXPECT_EQ(actor.m_statuses, std::vector<std::string>(c.requests.size(), "200 OK"));
        }
    }
}

// Names are lower-cased, blanks and tabs around a value are dropped, a blank inside is kept, and
// an empty value stays as "".
TEST(HttpActorTest, HeadersAreLowerCasedAndTrimmed) {
    RecordingActor actor(platform::kInvalidSocket, "");
    ASSERT_FALSE(Feed(actor, "GET / HTTP/1.1\r\nHoSt: \t a b \t\r\nX-Empty:\r\nX-A: 1\r\n\r\n"));
    const CHttpActor::Headers expected = {{"host", "a b"}, {"x-empty", ""}, {"x-a", "1"}};
    EXPECT_EQ(actor.m_lastHeaders, expected);
}

// One line of tests/fixtures/net/malformed/requests.txt.
struct MalformedRequest {
    // The expected three-digit status, compared with the first four bytes of the answer after a
    // blank is added.
    std::string status;
    std::string name;
    std::string bytes;
};

// The bytes of a line's escaped request text.
std::string Unescaped(const std::string& text) {
    // {HEAD} stands for kMaxHeadBytes letters; a backslash starts an escape of \r, \n, \t, \0, \x
    // with two hex digits, or any other byte for itself; a backslash at the very end is kept.
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 6, "{HEAD}") == 0) {
            bytes.append(CHttpActor::kMaxHeadBytes, 'a');
            // Together with the loop's ++i this skips all six bytes of {HEAD}.
            i += 5;
        } else if (text[i] != '\\' || i + 1 == text.size()) {
            bytes += text[i];
        } else {
            const char kind = text[++i];
            if (kind == 'x') {
                bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                // Skips the two hex digits; the loop's ++i moves past the second.
                i += 2;
            } else {
                bytes += kind == 'r' ? '\r' : kind == 'n' ? '\n' : kind == 't' ? '\t' : kind == '0' ? '\0' : kind;
            }
        }
    }
    return bytes;
}

std::vector<MalformedRequest> MalformedRequests() {
    std::vector<MalformedRequest> requests;
    std::ifstream file(VELMORA_FIXTURES "/net/malformed/requests.txt");
    // Each line holds status, a tab, name, a tab and the escaped bytes; blank lines and lines
    // starting with # are skipped.
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t first = line.find('\t'), second = line.find('\t', first + 1);
        // second - first - 1 is the name's length between the two tabs.
        requests.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1),
                            Unescaped(line.substr(second + 1))});
    }
    return requests;
}

// Each bad request is fed with a good one behind it, whole, byte by byte and in pieces of 7: the
// feed must end the connection with exactly one answer and no handler run.
TEST(HttpActorTest, AMalformedOrAmbiguousRequestGetsItsAnswerAndEndsTheConnection) {
    const std::vector<MalformedRequest> requests = MalformedRequests();
    // An unread fixture file would give no cases and pass; at least 20 must be read.
    ASSERT_GE(requests.size(), 20u);
    for (const MalformedRequest& request : requests) {
        for (const size_t piece : {size_t{0}, size_t{1}, size_t{7}}) {
            SCOPED_TRACE(request.name + " in pieces of " + std::to_string(piece));
            RecordingActor actor(platform::kInvalidSocket, "");
            // A good request after it is not read: the connection has ended.
            EXPECT_TRUE(Feed(actor, request.bytes + "GET /next HTTP/1.1\r\n\r\n", piece));
            // m_requests[0] is read only when the check fails, so the list is not empty then.
            EXPECT_TRUE(actor.m_requests.empty()) << actor.m_requests[0];
            // For "400 Bad Request" the first four bytes are "400 ", equal to status "400" with a
            // blank.
            EXPECT_EQ(actor.m_statuses.empty() ? "no answer" : actor.m_statuses[0].substr(0, 4), request.status + " ");
            EXPECT_EQ(actor.m_statuses.size(), 1u);
            // After the end, more bytes are not parsed: OnReceive answers true at once (18 is the
            // request's length).
            EXPECT_TRUE(actor.OnReceive("GET / HTTP/1.1\r\n\r\n", 18));
            EXPECT_TRUE(actor.m_requests.empty());
        }
    }
    RecordingActor actor(platform::kInvalidSocket, "");
    // A length exactly at the bound, with blanks around it, is accepted; no body follows, so the
    // actor waits and Feed returns false.
    EXPECT_FALSE(Feed(actor, "POST / HTTP/1.1\r\nContent-Length:  16777216 \r\n\r\n")) << "the bound itself is fine";
}

TEST(HttpActorTest, AFailureInsideIsAnsweredWith400) {
    RecordingActor actor(platform::kInvalidSocket, "");
    // The second request is never handled: the 400 answer ends the connection.
    EXPECT_TRUE(Feed(actor, "GET /throw HTTP/1.1\r\n\r\nGET /next HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(actor.m_statuses, std::vector<std::string>{"400 Bad Request"});
    EXPECT_TRUE(actor.m_requests.empty());
}

// HTTP/1.1 keeps the connection unless Connection holds close in any case among comma-separated
// options; HTTP/1.0 ends it unless keep-alive is given; the trailing GET is handled only while it
// stays.
TEST(HttpActorTest, TheConnectionEndsAfterTheAnswerWhenTheClientAsks) {
    const struct {
        const char* name;
        const char* request;
        bool ends;
    } kCases[] = {
        {"HTTP/1.1", "GET /1 HTTP/1.1\r\n\r\n", false},
        {"HTTP/1.1, close", "GET /1 HTTP/1.1\r\nConnection: close\r\n\r\n", true},
        {"close among options", "GET /1 HTTP/1.1\r\nConnection: Keep-Alive , CLOSE\r\n\r\n", true},
        {"HTTP/1.0", "GET /1 HTTP/1.0\r\n\r\n", true},
        {"HTTP/1.0, keep-alive", "GET /1 HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", false},
        {"post, close", "POST /1 HTTP/1.1\r\nConnection: close\r\nContent-Length: 1\r\n\r\nx", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingActor actor(platform::kInvalidSocket, "");
        EXPECT_EQ(Feed(actor, std::string(c.request) + "GET /2 HTTP/1.1\r\n\r\n"), c.ends);
        EXPECT_EQ(actor.m_requests.size(), c.ends ? 1u : 2u);
        EXPECT_EQ(actor.m_statuses.size(), actor.m_requests.size());
    }
}

// What an actor queued, read from the other end of a connected pair.
std::string Sent(const std::function<void(RecordingActor&)>& respond) {
    int ends[2];
    // A connected pair stands in for a client connection.
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return "no socket pair";
    std::string bytes(65536, '\0');
    {
        RecordingActor actor(ends[0], "");  // closes its end
        respond(actor);
        // FlushSend returns false once everything queued has gone out; it must run before the
        // actor closes its end.
        EXPECT_FALSE(actor.FlushSend());
    }
    const ssize_t count = read(ends[1], bytes.data(), bytes.size());
    close(ends[1]);
    // A failed read (-1) or an end at once gives an empty string.
    bytes.resize(count > 0 ? static_cast<size_t>(count) : 0);
    return bytes;
}

TEST(HttpResponseTest, TheHeadIsWrittenByteForByte) {
    const std::string response = Sent([](RecordingActor& actor) { actor.SendOk("hi", 2); });
    // regex_match needs the whole response: status line, Date, Connection Keep-Alive,
    // Content-Length, the default text/html type, blank line, then the body.
    const std::regex head(
        "HTTP/1\\.1 200 OK\r\nDate: (Sun|Mon|Tue|Wed|Thu|Fri|Sat), [0-3][0-9] "
        "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-6][0-9] GMT\r\n"
        "Connection: Keep-Alive\r\nContent-Length: 2\r\nContent-Type: text/html\r\n\r\nhi");
    EXPECT_TRUE(std::regex_match(response, head)) << response;
}

// A given Content-Type in any case takes the default's place; other given headers come between
// Content-Length and the default type.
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
            // keepAlive false is what writes Connection: close.
            actor.SendResponseWithHeaders("404", "", 0, false, c.headers);
        });
        EXPECT_NE(response.find("\r\nConnection: close\r\nContent-Length: 0\r\n" + std::string(c.lines)),
                  std::string::npos)
            << response;
        // The status goes out as given, "404" without a reason phrase, so byte 13 is the line's
        // CR.
        EXPECT_EQ(response.substr(0, 13), "HTTP/1.1 404\r");
    }
}

}  // namespace
}  // namespace velmora
