// The HTTP server actor: the incremental request parser and the response head.
#include "net/http_actor.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace velmora {

namespace {

bool IsBlank(char byte) { return byte == ' ' || byte == '\t'; }

std::string Lowered(std::string text) {
    for (char& byte : text)  // multi-byte characters stay as they are
        if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
    return text;
}

// A plain non-negative decimal number, blanks around it allowed; -1 otherwise.
int64_t ReadContentLength(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    if (begin == end) return -1;
    int64_t value = 0;
    for (size_t i = begin; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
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

bool CHttpActor::OnReceive(const char* bytes, size_t length) { return ParseRequest(bytes, length); }

void CHttpActor::Reset() {
    m_method.clear();
    m_post = false;
    m_path.clear();
    m_version.clear();
    m_cr = false;
    m_line.clear();
    m_lines.clear();
    m_headers.clear();
    m_headBytes = 0;
    m_contentLength = -1;
    m_body.clear();
    m_state = kMethod;
}

bool CHttpActor::TakeLineByte(char byte, std::string& text, bool* lineEnded) {
    *lineEnded = false;
    if (m_cr) {
        if (byte != '\n') return true;
        m_cr = false;
        *lineEnded = true;
    } else if (byte == '\r') {
        m_cr = true;
    } else {
        text += byte;
    }
    return false;
}

void CHttpActor::EndHeaderLine() {
    if (!IsBlank(m_line[0])) {
        m_lines.push_back(std::move(m_line));
    } else if (!m_lines.empty()) {  // a continuation joins the line before, with nothing between
        size_t start = 0;
        while (start < m_line.size() && IsBlank(m_line[start])) ++start;
        m_lines.back() += m_line.substr(start);
    }  // a continuation before any header line has nothing to continue: dropped
    m_line.clear();
}

void CHttpActor::BuildHeaders() {
    for (const std::string& line : m_lines) {
        const size_t colon = line.find(':');
        std::string value;
        size_t start = colon == std::string::npos ? 0 : colon + 1;
        while (start < line.size() && IsBlank(line[start])) ++start;
        value = line.substr(start);
        m_headers[Lowered(line.substr(0, colon))] = value;  // a later line of the name wins
    }
}

bool CHttpActor::StartBody() {
    if (!m_post) {
        OnGet(m_path);
        m_state = kStart;
        return false;
    }
    const auto length = m_headers.find("content-length");
    if (length == m_headers.end()) return true;
    m_contentLength = ReadContentLength(length->second);
    if (m_contentLength < 0 || m_contentLength > kMaxBodyBytes) return true;
    if (m_contentLength == 0) {
        OnPost(m_path, "", 0);
        m_state = kStart;
    }
    return false;
}

bool CHttpActor::ParseRequest(const char* bytes, size_t length) {
    size_t i = 0;
    while (i < length) {
        if (m_state == kStart) Reset();
        if (m_state == kBody) {
            const size_t take = std::min(static_cast<size_t>(m_contentLength) - m_body.size(), length - i);
            m_body.append(bytes + i, take);
            i += take;
            if (m_body.size() < static_cast<size_t>(m_contentLength)) return false;
            OnPost(m_path, m_body.c_str(), m_body.size());
            m_state = kStart;
            continue;
        }
        const char byte = bytes[i++];
        if (byte == '\0') return false;  // the rest of the block is dropped
        if (++m_headBytes > kMaxHeadBytes) return true;
        bool lineEnded = false;
        switch (m_state) {
        case kMethod:
            if (byte != ' ') {
                m_method += byte;
                break;
            }
            for (char& c : m_method)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (m_method != "GET" && m_method != "POST") return true;
            m_post = m_method == "POST";
            m_state = kPath;
            break;
        case kPath:
            if (byte == ' ')
                m_state = kVersion;
            else
                m_path += byte;
            break;
        case kVersion:
            if (TakeLineByte(byte, m_version, &lineEnded)) return true;
            if (lineEnded) m_state = kHeaderLines;
            break;
        case kHeaderLines:
            if (TakeLineByte(byte, m_line, &lineEnded)) return true;
            if (!lineEnded) break;
            if (!m_line.empty()) {
                EndHeaderLine();
                break;
            }
            BuildHeaders();
            m_state = kBody;
            if (StartBody()) return true;
            break;
        default:
            break;
        }
    }
    return false;
}

void CHttpActor::SendResponseWithHeaders(const std::string& status, const char* body, size_t length, bool keepAlive,
                                         const Headers& headers) {
    std::string lines;
    bool typed = false;
    for (const auto& [name, value] : headers) {
        lines += name + ": " + value + "\r\n";
        typed = typed || Lowered(name) == "content-type";
    }
    if (!typed) lines += "Content-Type: text/html\r\n";
    std::string response = "HTTP/1.1 " + status + "\r\nDate: " + HttpDate() +
                           "\r\nConnection: " + (keepAlive ? "Keep-Alive" : "close") +
                           "\r\nContent-Length: " + std::to_string(length) + "\r\n" + lines + "\r\n";
    response.append(body, length);
    QueueSend(std::move(response));
}

void CHttpActor::SendResponse(const std::string& status, const char* body, size_t length, bool keepAlive) {
    SendResponseWithHeaders(status, body, length, keepAlive, {});
}

void CHttpActor::SendOk(const char* body, size_t length) { SendResponse("200 OK", body, length, true); }

}  // namespace velmora
