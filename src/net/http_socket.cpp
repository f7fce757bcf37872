// The HTTP/1.1 client: request text, redirects and the response state machine.
#include "net/http_socket.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "net/url.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "resources/globals.h"
#include "resources/number_parsing.h"
#include "resources/string_helpers.h"

namespace velmora {
namespace {

constexpr uint16_t kDefaultPort = 80;

// Only these four codes count as redirects; any other status, 308 included, has its body read like
// a 200.
bool IsRedirectStatus(int32_t status) { return status == 301 || status == 302 || status == 303 || status == 307; }

// Only a is lowered, so b must already be lower case: ("Close", "close") match, ("close", "Close")
// never do.
bool EqualsIgnoringCase(const std::string& a, const char* b) {
    return ToLowerMultibyte(a, kCharsetUtf8) == b;
}

// A plain non-negative decimal number that fits 63 bits; true when it is not one.
[[nodiscard]] bool ParseLength(const std::string& text, int64_t& value) {
    // True means refused, so an empty text is no length.
    if (text.empty()) return true;
    value = 0;
    for (const char c : text) {
        // The overflow test runs before the multiply. With value 922337203685477580 and digit 8,
        // (INT64_MAX - 8) / 10 is 922337203685477579, so the digit is refused; with digit 7 the
        // result is exactly INT64_MAX. A sign, a blank or any other non-digit is refused too.
        if (c < '0' || c > '9' || value > (INT64_MAX - (c - '0')) / 10) return true;
        value = value * 10 + (c - '0');
    }
    return false;
}

// The first byte equal to c from text on, stepping over UTF-8 sequences; null at the NUL.
const char* FindSkippingUtf8(const char* text, char c) {
    // Advances one whole character at a time, as MultibyteLength measures it in UTF-8, so c is
    // compared only with lead bytes.
    for (; *text; text += MultibyteLength(text, kCharsetUtf8))
        if (*text == c) return text;
    return nullptr;
}

}  // namespace

std::shared_ptr<CHttpSocket> CHttpSocket::Create(std::string host, uint16_t port) {
    return std::make_shared<CHttpSocket>(std::move(host), port);
}

// Port 0 becomes 80 here as well. The download name's charset kind starts as g_charset and can be
// changed by SetCodePage.
CHttpSocket::CHttpSocket(std::string host, uint16_t port)
    : CClientSocket(std::move(host), port == 0 ? kDefaultPort : port), m_codePage(g_charset) {}

// Reset(false) discards an unfinished download copy, so it does not outlive the socket.
CHttpSocket::~CHttpSocket() { Reset(false); }

bool CHttpSocket::CheckScheme(const std::string& scheme) {
    // Nothing here speaks TLS: an "https" request must not go out in plain text.
    if (scheme.empty() || EqualsIgnoringCase(scheme, "http://")) return false;
    return Fail(kSiteScheme, 0);
}

std::string CHttpSocket::DescribeFailure() const {
    // Whole seconds print as seconds, else as milliseconds: 30000 gives "30 s" and 1500 gives
    // "1500 ms".
    const auto seconds = [](uint32_t milliseconds) {
        return milliseconds % 1000 == 0 ? std::to_string(milliseconds / 1000) + " s"
                                        : std::to_string(milliseconds) + " ms";
    };
    // Whole mebibytes only, rounded down: kMaximumDownloadBytes prints as "2048 MiB".
    const auto mebibytes = [](int64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; };
    switch (GetFailureSite()) {
    case kSiteStalled: return "no data moved for " + seconds(GetStallLimit());
    case kSiteDeadline: return "not done within " + seconds(GetDeadline());
    case kSiteScheme: return "only http:// is spoken here";
    case kSiteFileName: return "the download file name is refused, since " + m_nameRefusal;
    case kSiteBodyTooLarge:
        // The bound named follows the mode at the time of asking: memory mode reports 64 MiB, a
        // download 2048 MiB.
        return "the body is larger than " + mebibytes(m_downloadName.empty() ? kMaximumMemoryBody : kMaximumDownloadBytes);
    case kSiteDiskFull: return "the download would leave less than " + mebibytes(kDiskReserve) + " free on its disk";
    case kSiteFileSizeLimit: return "the download would pass the largest file this process may write";
    case kSiteRequestMemory: return "there is not enough memory for the request";
    case kSiteBodyMemory: return "there is not enough memory for the body";
    case kSiteReceiveMemory: return "there is not enough memory to read the answer";
    case kSiteWriteBody:
    case kSiteWriteRest:
    case kSiteWriteChunk:
    // All four write sites mean the file writer failed; its own text gives the cause.
    case kSiteWriteChunkRest: return "the download file was not written, since " + m_download.GetFailure();
    case kSiteNoFile:
        // Both causes share kSiteNoFile, so the writer's failure text picks the wording.
        return m_download.GetFailure().empty() ? "the response had no body to write"
                                               : "the download file was not put in place, since " + m_download.GetFailure();
    // Sites with no case here, such as kSiteStatusLine or kSiteTooManyRedirects, fall back to the
    // system's text for the stored WinSock error.
    default: return platform::DescribeWinSockError(GetWinSockError());
    }
}

std::string CHttpSocket::GetFailureText() const {
    const std::string meaning = DescribeFailure();
    // A too-large memory body, for example, gives "(390,0) the body is larger than 64 MiB".
    return "(" + std::to_string(GetFailureSite()) + "," + std::to_string(GetWinSockError()) + ")" +
           (meaning.empty() ? "" : " " + meaning);
}

bool CHttpSocket::SendRequest(const std::string& target, const char* body, size_t length) {
    // Redirect sends through SendRequestText, so only this entry resets the count. A chain of
    // redirects keeps adding to it up to kMaximumRedirects.
    m_redirects = 0;  // a new request
    return SendRequestText(target, body, length);
}

bool CHttpSocket::StartGet(const std::string& target) { return SendRequest(target, nullptr, 0); }

// The name is checked before any text is built, so a refused name costs no send. m_nameRefusal
// keeps the reason for DescribeFailure.
bool CHttpSocket::SendRequestText(const std::string& target, const char* body, size_t length) {
    // A name no writer may take is refused before anything is sent.
    m_nameRefusal = m_downloadName.empty()
                        ? ""
                        : CheckWrittenName(m_downloadFolder, m_downloadName, m_codePage, WrittenBytes::kFromOutside);
    if (!m_nameRefusal.empty()) return Fail(kSiteFileName, 0);
    std::string text = body != nullptr ? "POST " : "GET ";
    // A target without a leading slash gets one: "a/b?x=1" goes out as "GET /a/b?x=1 HTTP/1.1".
    text += (!target.empty() && target[0] == '/' ? "" : "/") + target + " HTTP/1.1\r\nHost: " + GetHost() +
            "\r\nUser-Agent: " + m_userAgent + "\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n";
    // Only a POST carries Content-Length, including "Content-Length: 0" for an empty body.
    if (body != nullptr) text += "Content-Length: " + std::to_string(length) + "\r\n";
    // The caller's headers follow the fixed ones, in the map's key order.
    for (const auto& [name, value] : m_requestHeaders) text += name + ": " + value + "\r\n";
    text += "\r\n";
    // Header text and body go into one buffer, so Send queues the whole request as a single unit
    // of total bytes.
    const size_t total = text.size() + (body != nullptr ? length : 0);
    std::unique_ptr<char[]> bytes(new (std::nothrow) char[total]);  // the body's size is the caller's
    if (!bytes) return Fail(kSiteRequestMemory, 0);
    std::memcpy(bytes.get(), text.data(), text.size());
    if (body != nullptr && length != 0) std::memcpy(bytes.get() + text.size(), body, length);
    // Send takes ownership of the buffer; true from it is a failure.
    if (Send(std::move(bytes), total)) return true;
    // ParseHeaders reads this flag to decide that a redirect of a POST is not followed.
    m_post = body != nullptr;
    return false;
}

bool CHttpSocket::Request(const std::string& target, const char* body, size_t bodyLength,
                          std::unique_ptr<char[]>& out, int64_t* outLength) {
    // Complete always gives a non-null body in memory mode, so a null out means the response is
    // not done yet.
    out.reset();  // completion is seen by the body appearing
    if (SendRequest(target, body, bodyLength)) return true;
    // The whole request must leave the queue before reading starts; true from Flush is a failure.
    while (GetQueuedByteCount() != 0) {
        platform::Sleep(1);
        if (Flush()) return true;
    }
    const bool download = !m_downloadName.empty();
    int64_t length = 0;
    // Each Receive takes at most one new block, plus any bytes left over from the last one.
    for (;;) {
        platform::Sleep(1);
        if (Receive(out, length)) return true;
        // Completion shows differently in each mode: a download clears m_downloadName in Complete,
        // while a memory body sets out.
        if (download ? m_downloadName.empty() : out != nullptr) break;
    }
    // The length is written only on success.
    if (outLength != nullptr) *outLength = length;
    return false;
}

bool CHttpSocket::GetWithLength(const std::string& target, std::unique_ptr<char[]>& body, int64_t& length) {
    return Request(target, nullptr, 0, body, &length);
}

bool CHttpSocket::Get(const std::string& target, std::unique_ptr<char[]>& body) {
    return Request(target, nullptr, 0, body, nullptr);
}

bool CHttpSocket::Post(const std::string& target, const char* body, size_t length, std::unique_ptr<char[]>& out) {
    return Request(target, body, length, out, nullptr);
}

// Returning true lets each step end with return FailResponse(...). The response so far, a partial
// download included, is dropped.
bool CHttpSocket::FailResponse(int32_t site) {
    Fail(site, 0);
    Reset(false);
    return true;
}

bool CHttpSocket::MatchLine(char c) {
    // CR is looked for at the even states and LF at the odd ones; a wrong
    // byte starts the header matcher over at 4, the chunk matcher at 2.
    const int32_t restart = m_state == kHeaders ? 4 : 2;
    // For the header matcher, after "OK" a '\r' takes 4 to 3, '\n' takes 3 to 2, '\r' takes 2 to 1
    // and '\n' takes 1 to 0, which ends the headers at the blank line. A stray byte in between
    // sends the matcher back to 4. The chunk matcher starts at 2 and needs only one CR LF.
    m_matcher = c == (m_matcher % 2 == 0 ? '\r' : '\n') ? m_matcher - 1 : restart;
    return m_matcher == 0;
}

bool CHttpSocket::Receive(std::unique_ptr<char[]>& body, int64_t& length) {
    // kNotStarted follows a full Reset after a failure or a redirect, or a new socket; the first
    // call moves it to reading headers.
    if (m_state == kNotStarted) {
        Reset(false);
        m_state = kHeaders;
    }
    // m_needMore is set once the last block is used up. Completion clears it while bytes of a
    // following response remain, so those are parsed before more is read.
    if (m_needMore) {
        m_current = nullptr;
        m_remaining = 0;
        std::unique_ptr<char[]> block;
        size_t blockLength = 0;
        // True from ReceiveChunk is a failure; a null block with no failure means nothing has
        // arrived yet.
        if (ReceiveChunk(block, blockLength)) {
            Reset(false);
            return true;
        }
        // A body cut short is no body, whatever its framing promised.
        if (GetConnectionState() == kNotConnected) return FailResponse(kSitePeerClosed);
        if (!block) return false;
        // What the last block held is parsed or copied: only this one is kept.
        m_block = std::move(block);
        m_current = m_block.get();
        m_remaining = blockLength;
        m_needMore = false;
    }
    // Each pass handles one state. The loop goes on while unparsed bytes remain or the state has
    // reached kComplete, which the next pass finishes.
    for (;;) {
        switch (m_state) {
        case kHeaders: {
            bool redirected = false;
            if (ParseHeaders(redirected)) return true;
            if (redirected) return false;  // later calls read the new response
            break;
        }
        case kBody:
            if (TakeBodyBytes(m_contentLength, kSiteWriteBody, kSiteWriteRest)) return true;
            // Equality ends the body: TakeBodyBytes never takes more than total minus received, so
            // the count cannot pass it.
            if (m_receivedCount == m_contentLength) m_state = kComplete;
            break;
        case kChunkSize:
            if (TakeChunkSize()) return true;
            break;
        case kChunkData:
            if (TakeBodyBytes(m_chunkSize, kSiteWriteChunk, kSiteWriteChunkRest)) return true;
            // The CR LF that closes the chunk follows its data and is matched in kChunkEnd,
            // starting from 2.
            if (m_receivedCount == m_chunkSize) {
                m_matcher = 2;
                m_state = kChunkEnd;
            }
            break;
        case kChunkEnd:
            while (m_remaining > 0) {
                --m_remaining;
                if (!MatchLine(*m_current++)) continue;
                if (m_chunkSize == 0) {  // the empty last chunk
                    m_state = kComplete;
                } else {
                    // These are reset for the next size line; m_chunkLine was already cleared when
                    // the size was read.
                    m_receivedCount = 0;
                    m_chunkSize = 0;
                    m_matcher = 2;
                    m_state = kChunkSize;
                }
                break;
            }
            break;
        default:
            // With m_needMore false, m_current and the rest of the block are kept for the next
            // call, so two responses in one block are delivered one per call.
            m_needMore = m_remaining == 0;  // left-over bytes may start the next response
            return Complete(body, length);
        }
        // After kComplete the loop goes round once more, to reach the default case with the same
        // bytes.
        if (m_state != kComplete && m_remaining == 0) {
            m_needMore = true;
            return false;
        }
    }
}

bool CHttpSocket::ParseHeaders(bool& redirected) {
    // The matcher starts only with a fresh header text, so a header section split across blocks
    // carries it on.
    if (m_headerText.empty()) m_matcher = 4;
    bool ended = false;
    while (m_remaining > 0 && !ended) {
        m_headerText += *m_current;
        ended = MatchLine(*m_current++);
        --m_remaining;
        // The bound is checked for each byte, so at most one byte past kMaximumHeaderBytes is held
        // before the response fails.
        if (m_headerText.size() > kMaximumHeaderBytes) return FailResponse(kSiteHeaderTooLong);
    }
    if (!ended) return false;

    const char* text = m_headerText.c_str();
    const char* space = FindSkippingUtf8(text, ' ');
    if (space == nullptr) return FailResponse(kSiteStatusLine);  // also an empty text or a NUL first
    // The status code is read right after the first space: "HTTP/1.1 404 Not Found" gives 404.
    m_statusCode = Atoi32(space + 1);
    const char* cr = std::strchr(space, '\r');
    // The status line must end in CR LF; the header lines start right after it.
    if (cr == nullptr || cr[1] != '\n') return FailResponse(kSiteStatusLine);
    if (ParseHeaderLines(static_cast<size_t>(cr + 2 - text))) return true;

    const auto location = m_responseHeaders.find("location");
    // A POST is never redirected. A redirect status without a Location header is read as a normal
    // response with its body.
    if (!m_post && IsRedirectStatus(m_statusCode) && location != m_responseHeaders.end()) {
        redirected = true;
        // The value is copied, so the string Redirect gets does not live in m_responseHeaders,
        // which its Reset clears.
        return Redirect(std::string(location->second));
    }
    return TakeLength();
}

bool CHttpSocket::ParseHeaderLines(size_t start) {
    // m_headerText ends with the blank line, so the last search finds no colon and ends the loop.
    const char* line = m_headerText.c_str() + start;
    for (;;) {
        // The search for ":" goes on across line ends: no further ":" ends the headers.
        const char* colon = FindSkippingUtf8(line, ':');
        if (colon == nullptr) return false;
        // Names are lowered, so lookups such as "content-length" match whatever case the server
        // sends.
        const std::string name = ToLowerMultibyte(std::string(line, colon), kCharsetUtf8);
        if (name.empty()) return FailResponse(kSiteHeaderName);
        const char* value = colon + 1;
        // Leading blanks and tabs are skipped; trailing ones stay in the value.
        value += std::strspn(value, " \t");
        // A following line that starts with a blank or a tab continues this value, and its text is
        // appended under the same name.
        for (bool continued = false;; continued = true) {
            const char* cr = value + std::strcspn(value, "\r");
            // Each value line must end in CR LF; a bare LF fails with kSiteHeaderValue.
            if (*cr != '\r' || cr[1] != '\n') return FailResponse(kSiteHeaderValue);
            const std::string text(value, cr);
            auto found = m_responseHeaders.find(name);
            if (found == m_responseHeaders.end()) {
                m_responseHeaders.emplace(name, text);
            } else if (name == "content-length" && !continued) {
                // A repeated length counts once; two different lengths make no length.
                if (found->second != text) m_lengthConflict = true;
            } else {
                // "Set-Cookie: a=1" followed by "Set-Cookie: b=2", for example, is stored as
                // "a=1b=2".
                found->second += text;  // repeated values are joined with nothing between
            }
            line = cr + 2;
            // Any other first byte ends the value, the blank line's CR included.
            if (*line != ' ' && *line != '\t') break;
            value = line + std::strspn(line, " \t");
        }
    }
}

bool CHttpSocket::Redirect(const std::string& location) {
    // SendRequest set the count to 0, so the eleventh redirect of one request fails.
    if (++m_redirects > kMaximumRedirects) return FailResponse(kSiteTooManyRedirects);
    // A location that begins with one "/" stays on this host and port; "//" names another host.
    const bool sameServer = location.size() >= 1 && location[0] == '/' && (location.size() < 2 || location[1] != '/');
    const CUrl url(sameServer ? "http://" + GetHost() + location
                              : location.compare(0, 2, "//") == 0 ? "http:" + location : location);
    // The new scheme is checked before anything is torn down. A refused one drops the response,
    // with the site set by CheckScheme.
    if (CheckScheme(url.GetScheme())) {
        Reset(false);
        return true;
    }
    std::string host = sameServer ? GetHost() : url.GetHost();
    const int32_t port = sameServer ? GetPort() : url.GetPort();
    // A port of 0 from the URL means 80.
    const uint16_t nextPort = port == 0 ? kDefaultPort : static_cast<uint16_t>(port);
    // Only a change of host or port strips credentials; another path on the same server keeps
    // them.
    if (host != GetHost() || nextPort != GetPort()) {
        // Credentials given for one server are not handed to another.
        for (auto header = m_requestHeaders.begin(); header != m_requestHeaders.end();) {
            const bool secret = EqualsIgnoringCase(header->first, "authorization") ||
                                EqualsIgnoringCase(header->first, "cookie");
            // erase returns the next position, so the walk stays valid while it removes entries.
            header = secret ? m_requestHeaders.erase(header) : std::next(header);
        }
    }
    // The old response is dropped and the connection closed even for the same server, so the new
    // request starts on a fresh connection.
    Reset(false);
    Close();
    SetTarget(std::move(host), nextPort);
    // Queued as a first request is: the caller's next flushes resolve,
    // connect and send it, in a non-blocking request one frame at a time.
    return SendRequestText(url.GetRequestTarget(), nullptr, 0);
}

bool CHttpSocket::TakeLength() {
    // Content-Length wins when both it and Transfer-Encoding are present.
    const auto length = m_responseHeaders.find("content-length");
    if (length != m_responseHeaders.end()) {
        // A conflict, or a text that is no decimal number, fails. Two headers of "12" are fine;
        // "12" and "13" are not.
        if (m_lengthConflict || ParseLength(length->second, m_contentLength)) return FailResponse(kSiteLength);
        // The bound is checked before any byte is kept, so an announced 100 MiB fails here in
        // memory mode.
        if (m_contentLength > (m_downloadName.empty() ? kMaximumMemoryBody : kMaximumDownloadBytes))
            return FailResponse(kSiteBodyTooLarge);
        // A length of 0 completes at once, and the loop then reaches Complete without a body byte.
        m_state = m_contentLength == 0 ? kComplete : kBody;
        return false;
    }
    const auto encoding = m_responseHeaders.find("transfer-encoding");
    // With neither header, a body that runs until the connection closes is not read: the response
    // fails.
    if (encoding == m_responseHeaders.end()) return FailResponse(kSiteLength);
    // The value must equal "chunked" exactly.
    if (encoding->second != "chunked") return FailResponse(kSiteTransferEncoding);
    m_state = kChunkSize;
    m_matcher = 2;
    return false;
}

bool CHttpSocket::TakeBodyBytes(int64_t total, int32_t site, int32_t restSite) {
    const int64_t missing = total - m_receivedCount;
    // Take total 100, 60 received and 50 in the block: 40 are taken under site, and the last 10
    // stay for the next state. With 30 in the block, all 30 are taken under restSite.
    const bool rest = static_cast<int64_t>(m_remaining) <= missing;  // the whole block belongs to the body
    const size_t count = rest ? m_remaining : static_cast<size_t>(missing);
    // A zero-size chunk, or a block already used up, writes nothing, so no download file is opened
    // for it.
    if (count == 0) return false;
    // A nonzero result from WriteBody is the site to fail with.
    if (const int32_t failure = WriteBody(m_current, count, rest ? restSite : site)) return FailResponse(failure);
    m_current += count;
    m_remaining -= count;
    m_receivedCount += static_cast<int64_t>(count);
    return false;
}

bool CHttpSocket::TakeChunkSize() {
    while (m_remaining > 0) {
        --m_remaining;
        m_chunkLine += *m_current;
        // Checked before the line is matched, so a size line that never ends fails after 64 KiB
        // instead of growing.
        if (m_chunkLine.size() > kMaximumChunkLineBytes) return FailResponse(kSiteTransferEncoding);
        if (!MatchLine(*m_current++)) continue;
        // Hexadecimal digits; an extension after them (";name=value") is ignored.
        const char* digits = m_chunkLine.c_str();
        const char* end = digits;
        // The digits are read in base 16, so "1a" gives 26. end must move past at least one
        // character; negative sizes and INT32_MAX are refused.
        const int32_t size = Strtol32(digits, &end, 16);
        if (end == digits || size < 0 || size == INT32_MAX) return FailResponse(kSiteTransferEncoding);
        // A size of 0 is the last chunk: kChunkData then takes nothing, and kChunkEnd completes
        // the response.
        m_chunkSize = size;
        m_chunkLine.clear();
        m_receivedCount = 0;
        m_state = kChunkData;
        return false;
    }
    return false;
}

int32_t CHttpSocket::WriteBody(const char* bytes, size_t length, int32_t writeSite) {
    if (m_downloadName.empty()) {
        // The check runs before appending: a body of exactly 64 MiB is kept, and one byte more
        // fails.
        if (static_cast<int64_t>(m_memoryBody.size() + length) > kMaximumMemoryBody) return kSiteBodyTooLarge;
        try {
            m_memoryBody.append(bytes, length);
        } catch (const std::bad_alloc&) {  // a body within the bound may still find no memory
            return kSiteBodyMemory;
        }
        return 0;
    }
    // The file opens on the first body bytes, not when the headers arrive. Open and Write return
    // true on failure, which is reported under writeSite.
    if (m_download.GetStream() == nullptr &&
        m_download.Open(m_downloadFolder, m_downloadName, m_codePage, WrittenBytes::kFromOutside))
        return writeSite;
    // Room is checked before each write, so the bounds hold while the file grows.
    if (const int32_t site = CheckDownloadRoom(length)) return site;
    if (m_download.Write(bytes, length)) return writeSite;
    // Counted only after a successful write; CheckDownloadRoom builds on this total.
    m_downloadTotal += static_cast<int64_t>(length);
    return 0;
}

int32_t CHttpSocket::CheckDownloadRoom(size_t length) const {
    // A server may announce or send without end: the whole body, when its
    // length is known, else what has come so far, is held to the bounds.
    const int64_t total = std::max(m_downloadTotal + static_cast<int64_t>(length), m_state == kBody ? m_contentLength : 0);
    if (total > kMaximumDownloadBytes) return kSiteBodyTooLarge;
    if (total > platform::FileSizeLimit()) return kSiteFileSizeLimit;
    const int64_t free = platform::FreeDiskBytes(m_download.GetStream());
    // A negative free count is taken as unknown and skips the disk check.
    if (free >= 0 && free - (total - m_downloadTotal) < kDiskReserve) return kSiteDiskFull;
    return 0;
}

bool CHttpSocket::Complete(std::unique_ptr<char[]>& body, int64_t& length) {
    if (!m_downloadName.empty()) {
        std::FILE* stream = m_download.GetStream();
        // A download with Content-Length 0 reaches here without a file and fails too.
        if (stream == nullptr) return FailResponse(kSiteNoFile);  // nothing was ever written
        // The size is read before Commit puts the file in place.
        const int64_t size = std::ftell(stream);
        if (m_download.Commit()) return FailResponse(kSiteNoFile);
        // Clearing the name ends Request's loop in download mode. The next request then runs in
        // memory mode unless a name is set again.
        m_downloadName.clear();
        length = size;
    } else {
        // One byte more holds the NUL from c_str, so an empty body is a one-byte buffer that holds
        // only the NUL.
        std::unique_ptr<char[]> joined(new (std::nothrow) char[m_memoryBody.size() + 1]);
        if (!joined) return FailResponse(kSiteBodyMemory);
        std::memcpy(joined.get(), m_memoryBody.c_str(), m_memoryBody.size() + 1);
        body = std::move(joined);
        length = static_cast<int64_t>(m_memoryBody.size());
    }
    const auto connection = m_responseHeaders.find("connection");
    // The server asked to close after this response, so the next request reconnects.
    if (connection != m_responseHeaders.end() && EqualsIgnoringCase(connection->second, "close")) Close();
    // Reset(true) keeps the current block and position for a following response and goes back to
    // reading headers.
    Reset(true);
    return false;
}

void CHttpSocket::Reset(bool keepCurrentBlock) {
    // After completion m_block must stay, since m_current may still point into it.
    if (!keepCurrentBlock) m_block.reset();
    m_download.Discard();  // the old file stays whole: only the unfinished copy goes
    // kNotStarted follows a failure; kHeaders follows a completion, so left-over bytes are parsed
    // at once.
    m_state = keepCurrentBlock ? kHeaders : kNotStarted;
    m_headerText.clear();
    m_responseHeaders.clear();
    m_lengthConflict = false;
    m_contentLength = 0;
    m_receivedCount = 0;
    m_memoryBody.clear();
    // Releases the body's memory, which may have reached 64 MiB.
    m_memoryBody.shrink_to_fit();
    m_downloadTotal = 0;
    m_chunkSize = 0;
    m_chunkLine.clear();
    // Only a full reset forgets the unparsed bytes; after completion they may belong to the next
    // response.
    if (!keepCurrentBlock) {
        m_needMore = true;
        m_current = nullptr;
        m_remaining = 0;
    }
}

}  // namespace velmora
