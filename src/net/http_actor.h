// An actor that speaks HTTP/1.1 as a server: it reads requests as their
// bytes arrive (split anywhere, several in one block), calls OnGet or OnPost
// for each complete one, and formats responses. The reader refuses what it
// does not fully understand before any route sees the request: a request
// that another reader (a proxy, a browser) could take for something else is
// answered with a 4xx and ends the connection. Requests are answered in
// order: while an answer is sent in pieces, or the answers queued exceed
// their bound, the requests after it wait unread.
#pragma once
#include <cstdint>
#include <functional>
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
    // Milliseconds from the first byte of a request to the end of its head:
    // a client that trickles its head is dropped then, however often it sends.
    static constexpr uint32_t kHeadDeadline = 5000;
    // Requests answered in one poll at most: pipelined ones wait for the
    // next, so that many clients asking for little cannot hold a frame long.
    static constexpr int32_t kRequestsPerPoll = 32;
    // The bytes of a body sent in pieces: count bytes from offset on into
    // bytes; false when they cannot be had (the connection then ends).
    using PieceReader = std::function<bool(int64_t offset, size_t count, std::string& bytes)>;

    using CActor::CActor;

    // Feeds the bytes to the request reader. True when the connection ends
    // once what is queued has been sent: a request was refused (its 4xx
    // answer is queued), or it asked for the connection to close. Nothing
    // throws out of it: a failure inside is answered with 400.
    [[nodiscard]] bool OnReceive(const char* bytes, size_t length) override;
    [[nodiscard]] bool ParseRequest(const char* bytes, size_t length);
    bool IsFinished() const override;  // the head's deadline is past
    bool IsHoldingInput() const override { return IsBusy() || !m_held.empty(); }
    [[nodiscard]] bool Resume() override;
    void SetHeadDeadline(uint32_t milliseconds) { m_headDeadline = milliseconds; }

    // Formats one response and queues it: the status line with status, Date,
    // Connection (Keep-Alive or close), Content-Length, then headers in map
    // order and "Content-Type: text/html" unless one of them is a content type.
    virtual void SendResponseWithHeaders(const std::string& status, const char* body, size_t length, bool keepAlive,
                                         const Headers& headers);
    void SendResponse(const std::string& status, const char* body, size_t length, bool keepAlive);
    void SendOk(const char* body, size_t length);  // "200 OK", keep-alive
    // Queues the head of a response of length bytes, which reader gives in
    // pieces as the client takes them, at most the queue's bound a poll.
    void SendResponseInPieces(const std::string& status, int64_t length, bool keepAlive, const Headers& headers,
                              PieceReader reader);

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
    // An answer in pieces goes on, the queue is over its bound, or this
    // poll has answered its share of requests.
    bool IsBusy() const { return m_pieceReader != nullptr || IsBackedUp() || m_answered >= kRequestsPerPoll; }
    // Queues the next pieces while the queue has room; true when they could
    // not be read (the connection then ends).
    bool SendPieces();
    std::string FormatHead(const std::string& status, int64_t length, bool keepAlive, const Headers& headers) const;
    // Nothing more is read or answered: the connection ends once what is
    // queued is sent (an answer in pieces cut short shows the client its
    // end); always true.
    bool End() noexcept;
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
    uint32_t m_headStart = 0;  // the tick of the request's first byte
    uint32_t m_headDeadline = kHeadDeadline;
    std::string m_held;  // received after a request that is still being answered
    int32_t m_answered = 0;  // requests dispatched since the last poll
    PieceReader m_pieceReader;  // null unless a body goes out in pieces
    int64_t m_pieceOffset = 0;
    int64_t m_pieceLength = 0;
};

}  // namespace velmora
