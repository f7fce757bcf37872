// The engine's HTTP/1.1 client: writes a GET or POST into the socket's queue
// and reads the response block by block through a state machine, into memory
// or into a download file. Plain HTTP only: any other scheme is refused.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "net/client_socket.h"
#include "resources/replacing_file.h"

namespace velmora {

class CHttpSocket : public CClientSocket {
public:
    using Headers = std::map<std::string, std::string>;

    // Response states.
    enum : int32_t {
        kNotStarted = 0,
        kHeaders = 1,
        kBody = 2,
        kChunkSize = 3,
        kChunkData = 4,
        kChunkEnd = 5,
        kComplete = 6,
    };
    // Failure sites of the request and the response (WinSock error 0).
    enum : int32_t {
        kSiteScheme = 112,          // a scheme other than "http://" (or none); nothing is sent
        kSiteFileName = 114,        // a download name no writer may take (CheckWrittenName); nothing is sent
        kSiteRequestMemory = 115,   // no memory for the request, its body or the files it posts; nothing is sent
        kSitePeerClosed = 165,      // the peer closed before the response was complete
        kSiteTooManyRedirects = 190,
        kSiteStatusLine = 235,
        kSiteHeaderTooLong = 240,
        kSiteHeaderName = 255,
        kSiteHeaderValue = 269,
        kSiteTransferEncoding = 323,  // not "chunked", or a chunk size that is no size
        kSiteLength = 333,            // no length, or a Content-Length that is no length
        kSiteWriteBody = 353,
        kSiteWriteRest = 368,
        kSiteBodyTooLarge = 390,      // past the bound of memory, or of a download
        kSiteDiskFull = 392,          // the download would leave less than the reserve free on its disk
        kSiteFileSizeLimit = 393,     // the download would pass the largest file the process may write
        kSiteBodyMemory = 394,        // no memory for the body kept in memory, or for a copy of it
        kSiteWriteChunk = 426,
        kSiteWriteChunkRest = 441,
        kSiteNoFile = 522,            // a download that wrote nothing, or could not be put in place
    };
    static constexpr int32_t kMaximumRedirects = 10;
    // What one response may make us hold: a peer must not make us allocate without end.
    static constexpr size_t kMaximumHeaderBytes = 64 * 1024;
    static constexpr size_t kMaximumChunkLineBytes = 64 * 1024;
    static constexpr int64_t kMaximumMemoryBody = 64 * 1024 * 1024;
    // A download file: far above any save or asset, so that a server that
    // sends without end stops here; and what it always leaves free on its disk.
    static constexpr int64_t kMaximumDownloadBytes = int64_t{2} << 30;  // no pack or file the engine reads is larger
    static constexpr int64_t kDiskReserve = 64 * 1024 * 1024;

    static std::shared_ptr<CHttpSocket> Create(std::string host, uint16_t port);  // port 0 is 80
    CHttpSocket(std::string host, uint16_t port);
    ~CHttpSocket() override;  // deletes an unfinished download

    virtual int32_t GetCodePage() const { return m_codePage; }  // charset kind of the download name
    virtual void SetCodePage(int32_t kind) { m_codePage = kind; }

    // Blocking requests: send, then receive with 1 ms sleeps until the
    // response is complete. True on failure.
    [[nodiscard]] virtual bool GetWithLength(const std::string& target, std::unique_ptr<char[]>& body,
                                             int64_t& length);
    [[nodiscard]] virtual bool Get(const std::string& target, std::unique_ptr<char[]>& body);
    [[nodiscard]] virtual bool StartGet(const std::string& target);  // SendRequest without a body
    [[nodiscard]] virtual bool Request(const std::string& target, const char* body, size_t bodyLength,
                                       std::unique_ptr<char[]>& out, int64_t* outLength);
    [[nodiscard]] virtual bool Post(const std::string& target, const char* body, size_t length,
                                    std::unique_ptr<char[]>& out);
    // Queues the request and flushes. A non-null body makes it a POST, also
    // of length 0. True on failure (the request stays queued).
    [[nodiscard]] virtual bool SendRequest(const std::string& target, const char* body, size_t length);
    // Moves the response on by one block. True on failure (the response is
    // dropped). On completion in memory mode body receives the whole body
    // and a NUL (never null, even when empty) and length its size; in download
    // mode the file is in place, GetDownloadFile is empty again and length is
    // the file's size. Before completion neither is written.
    [[nodiscard]] virtual bool Receive(std::unique_ptr<char[]>& body, int64_t& length);
    virtual int32_t GetStatusCode() const { return m_statusCode; }
    virtual Headers GetResponseHeaders() const { return m_responseHeaders; }  // cleared on completion
    virtual void SetRequestHeaders(const Headers& headers) { m_requestHeaders = headers; }
    virtual void SetUserAgent(const std::string& agent) { m_userAgent = agent; }
    // A non-empty name sends the next body to that file (written beside it
    // and renamed into place when complete; a name that CheckWrittenName
    // refuses fails the request before it is sent); "" keeps it in memory.
    virtual void SetDownloadFile(const std::string& name) { m_downloadName = name; }
    const std::string& GetDownloadFile() const { return m_downloadName; }
    // The folder a download name is joined to ("" the current folder); the
    // name alone must stay inside it.
    void SetDownloadFolder(const std::string& folder) { m_downloadFolder = folder; }

    // Refuses a scheme other than "http://" or none, before anything is sent;
    // true (with the failure site set) when refused.
    [[nodiscard]] bool CheckScheme(const std::string& scheme);
    // What the last failure means, in words, for a log or a script: the
    // client's own sites are explained, else the system's text of the error.
    std::string DescribeFailure() const;
    // "(site,error)" and, when there are words for it, a blank and DescribeFailure.
    std::string GetFailureText() const;

private:
    [[nodiscard]] bool SendRequestText(const std::string& target, const char* body, size_t length);
    void Reset(bool keepCurrentBlock);
    // Memory mode keeps the bytes, download mode writes them; 0, or the
    // failure site (writeSite when the file cannot be opened or written).
    [[nodiscard]] int32_t WriteBody(const char* bytes, size_t length, int32_t writeSite);
    // 0 when the download may grow by length bytes, else the site of the bound it would pass.
    int32_t CheckDownloadRoom(size_t length) const;
    // Steps of Receive; each returns true on failure.
    [[nodiscard]] bool ParseHeaders(bool& redirected);
    [[nodiscard]] bool ParseHeaderLines(size_t start);
    [[nodiscard]] bool Redirect(const std::string& location);
    [[nodiscard]] bool TakeLength();
    [[nodiscard]] bool TakeBodyBytes(int64_t total, int32_t site, int32_t restSite);
    [[nodiscard]] bool TakeChunkSize();
    [[nodiscard]] bool Complete(std::unique_ptr<char[]>& body, int64_t& length);
    bool FailResponse(int32_t site);  // resets; always true
    bool MatchLine(char c);           // moves the CR LF matcher; true when it reaches 0

    int32_t m_codePage;
    Headers m_requestHeaders;
    std::string m_userAgent = "CHttpSocket/1.0 (Windows) Velmora Framework";
    bool m_post = false;
    int32_t m_redirects = 0;  // followed for the current request
    int32_t m_state = kNotStarted;
    bool m_needMore = true;
    const char* m_current = nullptr;  // unparsed received bytes
    size_t m_remaining = 0;
    std::unique_ptr<char[]> m_block;  // the block being parsed: m_current points into it
    std::string m_headerText;
    int32_t m_matcher = 0;  // CR LF matcher: 4 -> 3 (CR) -> 2 (LF) -> 1 (CR) -> 0 (LF)
    int32_t m_statusCode = 0;
    Headers m_responseHeaders;
    bool m_lengthConflict = false;  // two Content-Length headers that differ
    int64_t m_contentLength = 0;
    int64_t m_receivedCount = 0;
    std::string m_memoryBody;  // the body so far in memory mode
    int64_t m_downloadTotal = 0;  // bytes written to the download file
    int32_t m_chunkSize = 0;
    std::string m_chunkLine;
    std::string m_downloadName;
    std::string m_downloadFolder;
    std::string m_nameRefusal;  // why the download name was refused
    CReplacingFile m_download;
};

}  // namespace velmora
