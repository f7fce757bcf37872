// An actor that speaks HTTP/1.1 as a server: it reads requests as their
// bytes arrive (split anywhere, several in one block), calls OnGet or OnPost
// for each complete one, and formats responses. The reader refuses what it
// does not fully understand before any route sees the request: a request
// that another reader (a proxy, a browser) could take for something else is
// answered with a 4xx and ends the connection.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "net/actor.h"

namespace velmora {

class CHttpActor : public CActor {
public:
    using Headers = std::map<std::string, std::string>;
    // A request whose head or body exceeds these is refused: a client must
    // not make us hold unbounded memory.
    static constexpr size_t kMaxHeadBytes = 64 * 1024;
    static constexpr int64_t kMaxBodyBytes = 16 * 1024 * 1024;

    using CActor::CActor;

    // Feeds the bytes to the request reader. True when the connection ends
    // once what is queued has been sent: a request was refused (its 4xx
    // answer is queued), or it asked for the connection to close. Nothing
    // throws out of it: a failure inside is answered with 400.
    [[nodiscard]] bool OnReceive(const char* bytes, size_t length) override;
    [[nodiscard]] bool ParseRequest(const char* bytes, size_t length);

    // Formats one response and queues it: the status line with status, Date,
    // Connection (Keep-Alive or close), Content-Length, then headers in map
    // order and "Content-Type: text/html" unless one of them is a content type.
    virtual void SendResponseWithHeaders(const std::string& status, const char* body, size_t length, bool keepAlive,
                                         const Headers& headers);
    void SendResponse(const std::string& status, const char* body, size_t length, bool keepAlive);
    void SendOk(const char* body, size_t length);  // "200 OK", keep-alive

protected:
    // One complete request; path as received (not decoded), always
    // beginning with "/". The body of a POST is NUL-terminated after length
    // bytes.
    virtual void OnGet(const std::string& path) = 0;
    virtual void OnPost(const std::string& path, const char* body, size_t length) = 0;
    // The current request's headers, names lower-cased, each name once,
    // values without the blanks around them.
    const Headers& GetHeaders() const { return m_headers; }

private:
    enum State { kStart, kRequestLine, kHeaderLines, kBody };
    // The reason a request is refused: a status with its reason phrase, or
    // kAccepted.
    using Refusal = const char*;
    static constexpr Refusal kAccepted = nullptr;

    void Reset();
    // Queues the refusal's answer and ends the connection; always true.
    bool Refuse(Refusal status) noexcept;
    // The line just ended by CR LF, in the request line or header state.
    [[nodiscard]] Refusal EndLine();
    [[nodiscard]] Refusal ReadRequestLine(const std::string& line);
    [[nodiscard]] Refusal AddHeader(const std::string& line);
    // The empty line after the headers: how the body is framed and whether
    // the connection stays open.
    [[nodiscard]] Refusal EndHead();
    // Calls OnGet or OnPost; true when the connection ends after the answer.
    bool Dispatch();

    State m_state = kStart;
    bool m_ended = false;  // refused or closing: nothing more is read
    std::string m_line;    // the line being read, without its CR LF
    bool m_cr = false;     // a CR has been seen and an LF must follow
    bool m_post = false;
    std::string m_path;
    bool m_closeAfter = false;  // the client asked for the connection to end after this answer
    Headers m_headers;
    size_t m_headBytes = 0;
    int64_t m_contentLength = 0;
    std::string m_body;
};

}  // namespace velmora
