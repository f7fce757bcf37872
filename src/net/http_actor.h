// An actor that speaks HTTP/1.1 as a server: it parses requests as their
// bytes arrive (split anywhere, several in one block), calls OnGet or OnPost
// for each complete one, and formats responses.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "net/actor.h"

namespace velmora {

class CHttpActor : public CActor {
public:
    using Headers = std::map<std::string, std::string>;
    // A request whose head or body exceeds these is malformed: a client
    // must not make us hold unbounded memory.
    static constexpr size_t kMaxHeadBytes = 64 * 1024;
    static constexpr int64_t kMaxBodyBytes = 16 * 1024 * 1024;

    using CActor::CActor;

    // Feeds the bytes to the parser; true for a malformed request (a method
    // other than GET and POST, a CR without LF, a POST without a plain
    // decimal "content-length", a head or body over its bound).
    [[nodiscard]] bool OnReceive(const char* bytes, size_t length) override;
    [[nodiscard]] bool ParseRequest(const char* bytes, size_t length);

    // Formats one response and queues it: the status line with status, Date,
    // Connection (Keep-Alive or close), Content-Length, then headers in map
    // order and "Content-Type: text/html" unless one of them is a content type.
    void SendResponseWithHeaders(const std::string& status, const char* body, size_t length, bool keepAlive,
                                 const Headers& headers);
    void SendResponse(const std::string& status, const char* body, size_t length, bool keepAlive);
    void SendOk(const char* body, size_t length);  // "200 OK", keep-alive

protected:
    // One complete request; path as received (not decoded). The body of a
    // POST is NUL-terminated after length bytes.
    virtual void OnGet(const std::string& path) = 0;
    virtual void OnPost(const std::string& path, const char* body, size_t length) = 0;
    // The current request's headers, names lower-cased; a later line of a
    // name replaces an earlier one.
    const Headers& GetHeaders() const { return m_headers; }

private:
    enum State { kStart, kMethod, kPath, kVersion, kHeaderLines, kBody };

    void Reset();
    // Takes the byte at the end of a line in the version or header states;
    // true for a CR not followed by LF. *lineEnded is set at the LF.
    [[nodiscard]] bool TakeLineByte(char byte, std::string& text, bool* lineEnded);
    void EndHeaderLine();
    void BuildHeaders();
    // The request's end once its head is read: dispatch a GET, or read the
    // content length of a POST. True for a malformed request.
    [[nodiscard]] bool StartBody();

    State m_state = kStart;
    std::string m_method;
    bool m_post = false;
    std::string m_path;
    std::string m_version;
    bool m_cr = false;
    std::string m_line;
    std::vector<std::string> m_lines;
    Headers m_headers;
    size_t m_headBytes = 0;
    int64_t m_contentLength = -1;  // -1 until a POST's length is read
    std::string m_body;
};

}  // namespace velmora
