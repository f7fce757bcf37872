// The HTTP server actor: the strict incremental request reader and the
// response head.
#include "net/http_actor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "resources/clock.h"

namespace velmora {

namespace {

constexpr char kBadRequest[] = "400 Bad Request";
constexpr char kMethodNotAllowed[] = "405 Method Not Allowed";
constexpr char kLengthRequired[] = "411 Length Required";
constexpr char kContentTooLarge[] = "413 Content Too Large";
constexpr char kHeadTooLarge[] = "431 Request Header Fields Too Large";

bool IsBlank(char byte) { return byte == ' ' || byte == '\t'; }

// NUL, the other C0 bytes and DEL: they end or split a field for one reader
// and not for another. HT is a blank and handled apart.
bool IsControl(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return value < 0x20 || value == 0x7f;
}

// A character of a header name (RFC 9110 token).
bool IsTokenCharacter(char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           (byte != '\0' && std::strchr("!#$%&'*+-.^_`|~", byte) != nullptr);
}

std::string Lowered(std::string text) {
    for (char& byte : text)  // multi-byte characters stay as they are
        if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
    return text;
}

std::string Trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// A plain non-negative decimal number; -1 otherwise, and no more than one
// past the bound for a larger one.
int64_t ReadContentLength(const std::string& text) {
    if (text.empty()) return -1;
    int64_t value = 0;
    for (const char byte : text) {
        if (byte < '0' || byte > '9') return -1;
        value = value * 10 + (byte - '0');
        if (value > CHttpActor::kMaxBodyBytes) return CHttpActor::kMaxBodyBytes + 1;  // no overflow
    }
    return value;
}

// The current time as an HTTP date, English whatever the locale.
std::string HttpDate() {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday], utc.tm_mday,
                  kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

}  // namespace

bool CHttpActor::OnReceive(const char* bytes, size_t length) {
    try {
        // Bytes that come while requests wait go after them, in order.
        if (!m_ended && IsHoldingInput()) {
            m_held.append(bytes, length);
            return false;
        }
        return ParseRequest(bytes, length);
    } catch (...) {  // no memory, or a page that failed: the client gets an answer all the same
        return Refuse(kBadRequest);
    }
}

bool CHttpActor::IsFinished() const {
    const bool inHead = m_state == kRequestLine || m_state == kHeaderLines;
    return inHead && GetTickMilliseconds() - m_headStart >= m_headDeadline;
}

bool CHttpActor::Resume() {
    m_answered = 0;  // a new poll
    try {
        if (m_pieceReader && SendPieces()) return End();
        if (IsBusy() || m_held.empty()) return false;
        const std::string held = std::move(m_held);
        m_held.clear();
        return ParseRequest(held.data(), held.size());
    } catch (...) {
        return Refuse(kBadRequest);
    }
}

bool CHttpActor::SendPieces() {
    while (m_pieceOffset < m_pieceLength && !IsBackedUp()) {
        const size_t count = static_cast<size_t>(std::min<int64_t>(
            m_pieceLength - m_pieceOffset, static_cast<int64_t>(kMaximumQueuedBytes - GetQueuedBytes())));
        std::string piece;
        if (!m_pieceReader(m_pieceOffset, count, piece) || piece.size() != count) {
            m_pieceReader = nullptr;
            return true;
        }
        m_pieceOffset += static_cast<int64_t>(count);
        QueueSend(std::move(piece));
    }
    if (m_pieceOffset >= m_pieceLength) m_pieceReader = nullptr;
    return false;
}

void CHttpActor::Reset() {
    m_line.clear();
    m_cr = false;
    m_post = false;
    m_path.clear();
    m_closeAfter = false;
    m_headers.clear();
    m_headBytes = 0;
    m_contentLength = 0;
    m_body.clear();
    m_state = kRequestLine;
}

bool CHttpActor::End() noexcept {
    m_ended = true;
    m_held.clear();
    return true;
}

bool CHttpActor::Refuse(Refusal status) noexcept {
    End();
    try {
        const Headers allow = {{"Allow", "GET, POST"}};  // what a 405 must say
        SendResponseWithHeaders(status, status, std::strlen(status), false,
                                status == kMethodNotAllowed ? allow : Headers{});
    } catch (...) {  // no memory for the answer: the connection ends without it
    }
    return true;
}

CHttpActor::Refusal CHttpActor::ReadRequestLine(const std::string& line) {
    // Method, target and version, one SP between each (a blank more spoils
    // the target or the version); a tab is no separator here.
    const size_t first = line.find(' ');
    const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (second == std::string::npos || line.find('\t') != std::string::npos) return kBadRequest;
    std::string method = line.substr(0, first);
    for (char& byte : method)
        if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
    if (method != "GET" && method != "POST") return kMethodNotAllowed;
    m_post = method == "POST";
    m_path = line.substr(first + 1, second - first - 1);
    const std::string version = line.substr(second + 1);
    // A target in another form ("http://host/path", "*") names its host
    // apart from Host, which the access rules read.
    if (m_path.empty() || m_path[0] != '/') return kBadRequest;
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return kBadRequest;
    m_closeAfter = version == "HTTP/1.0";  // unless it asks to keep the connection
    return kAccepted;
}

CHttpActor::Refusal CHttpActor::AddHeader(const std::string& line) {
    // A name is a token: a blank before the colon, or one that begins a
    // folded line (which another reader joins to the line before), is refused.
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0 ||
        !std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon), IsTokenCharacter))
        return kBadRequest;
    // Which of two lines of one name counts differs from reader to reader.
    if (!m_headers.emplace(Lowered(line.substr(0, colon)), Trimmed(line.substr(colon + 1))).second) return kBadRequest;
    return kAccepted;
}

CHttpActor::Refusal CHttpActor::EndHead() {
    // No transfer coding is read here: a chunked body would be taken for the next request.
    if (m_headers.count("transfer-encoding") != 0) return kBadRequest;
    const auto connection = m_headers.find("connection");
    if (connection != m_headers.end()) {
        bool close = false, keepAlive = false;
        size_t start = 0;
        for (size_t comma; start <= connection->second.size(); start = comma + 1) {
            comma = std::min(connection->second.find(',', start), connection->second.size());
            const std::string option = Lowered(Trimmed(connection->second.substr(start, comma - start)));
            close = close || option == "close";
            keepAlive = keepAlive || option == "keep-alive";
        }
        m_closeAfter = close || (m_closeAfter && !keepAlive);
    }
    const auto length = m_headers.find("content-length");
    if (length == m_headers.end()) {
        if (m_post) return kLengthRequired;
        m_contentLength = 0;
    } else {
        m_contentLength = ReadContentLength(length->second);
        if (m_contentLength < 0) return kBadRequest;
        if (m_contentLength > kMaxBodyBytes) return kContentTooLarge;
    }
    m_state = kBody;
    return kAccepted;
}

CHttpActor::Refusal CHttpActor::EndLine() {
    const std::string line = std::move(m_line);
    m_line.clear();
    if (m_state == kRequestLine) {
        m_state = kHeaderLines;
        return ReadRequestLine(line);
    }
    return line.empty() ? EndHead() : AddHeader(line);
}

bool CHttpActor::Dispatch() {
    if (m_post)
        OnPost(m_path, m_body.c_str(), m_body.size());
    else
        OnGet(m_path);  // a body sent with a GET is read and dropped
    m_state = kStart;
    ++m_answered;
    m_ended = m_ended || m_closeAfter;  // an answer in pieces may have failed at once
    return m_ended;
}

bool CHttpActor::ParseRequest(const char* bytes, size_t length) {
    if (m_ended) return true;
    size_t i = 0;
    for (;;) {
        if (m_state == kBody) {
            const size_t take = std::min(static_cast<size_t>(m_contentLength) - m_body.size(), length - i);
            m_body.append(bytes + i, take);
            i += take;
            if (m_body.size() < static_cast<size_t>(m_contentLength)) return false;
            if (Dispatch()) return true;  // what follows the request is not read
            if (IsBusy()) {  // the rest waits until this answer is on its way
                m_held.assign(bytes + i, length - i);
                return false;
            }
        }
        if (i == length) return false;  // the state carries over to the next block
        if (m_state == kStart) {
            Reset();
            m_headStart = GetTickMilliseconds();
        }
        const char byte = bytes[i++];
        if (++m_headBytes > kMaxHeadBytes) return Refuse(kHeadTooLarge);
        if (m_cr) {
            if (byte != '\n') return Refuse(kBadRequest);
            m_cr = false;
            if (const Refusal refusal = EndLine()) return Refuse(refusal);
        } else if (byte == '\r') {
            m_cr = true;
        } else if (IsControl(byte) && byte != '\t') {  // NUL and a bare LF among them
            return Refuse(kBadRequest);
        } else {
            m_line += byte;
        }
    }
}

std::string CHttpActor::FormatHead(const std::string& status, int64_t length, bool keepAlive,
                                   const Headers& headers) const {
    std::string lines;
    bool typed = false;
    for (const auto& [name, value] : headers) {
        lines += name + ": " + value + "\r\n";
        typed = typed || Lowered(name) == "content-type";
    }
    if (!typed) lines += "Content-Type: text/html\r\n";
    return "HTTP/1.1 " + status + "\r\nDate: " + HttpDate() + "\r\nConnection: " + (keepAlive ? "Keep-Alive" : "close") +
           "\r\nContent-Length: " + std::to_string(length) + "\r\n" + lines + "\r\n";
}

void CHttpActor::SendResponseWithHeaders(const std::string& status, const char* body, size_t length, bool keepAlive,
                                         const Headers& headers) {
    std::string response = FormatHead(status, static_cast<int64_t>(length), keepAlive, headers);
    response.append(body, length);
    QueueSend(std::move(response));
}

void CHttpActor::SendResponseInPieces(const std::string& status, int64_t length, bool keepAlive,
                                      const Headers& headers, PieceReader reader) {
    QueueSend(FormatHead(status, length, keepAlive, headers));
    m_pieceReader = std::move(reader);
    m_pieceOffset = 0;
    m_pieceLength = length;
    if (SendPieces()) End();
}

void CHttpActor::SendResponse(const std::string& status, const char* body, size_t length, bool keepAlive) {
    SendResponseWithHeaders(status, body, length, keepAlive, {});
}

void CHttpActor::SendOk(const char* body, size_t length) { SendResponse("200 OK", body, length, true); }

}  // namespace velmora
