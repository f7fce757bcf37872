// The HTTP client against peers started by the test on 127.0.0.1: python's
// own file server and a raw peer that records requests and answers with
// fixed, sometimes broken, responses.
#include "net/http_socket.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "net/heap_use.h"
#include "net/http_test_helpers.h"
#include "net/local_server.h"
#include "net/process_limit.h"
#include "resources/string_helpers.h"
#include "allocation_refusal.h"
#include "temp_folder.h"

namespace velmora {
namespace {

using test::Fetch;
using test::LocalServer;
using test::ReadFile;

// A PNG from a Debian package (gdk-pixbuf-tests), 2.5 MB: many reads, each
// size doubling up to the cap.
constexpr char kPicture[] = "/usr/libexec/installed-tests/gdk-pixbuf/large.png";

std::string RecordedRequest(const TempFolder& records, int number) {
    return records.Read("request-" + std::to_string(number) + ".bin");
}

int RecordedCount(const TempFolder& records) {
    int count = 0;
    while (records.Exists("request-" + std::to_string(count + 1) + ".bin")) ++count;
    return count;
}

class HttpSocketTest : public testing::Test {
protected:
    TempFolder m_records;
    TempFolder m_files;
    LocalServer m_raw{LocalServer::RawServer(m_records.Path())};
    std::string m_oldFolder = std::filesystem::current_path().string();
    // Download names are relative, as a game's are: the files folder is the game folder.
    void SetUp() override {
        ASSERT_NE(m_raw.Port(), 0) << "python3 did not start the raw peer";
        std::filesystem::current_path(m_files.Path());
    }
    void TearDown() override { std::filesystem::current_path(m_oldFolder); }
};

TEST_F(HttpSocketTest, FetchesAFileByteForByteToMemoryAndToAFile) {
    const std::string picture = ReadFile(kPicture);
    ASSERT_GT(picture.size(), 2000000u);
    m_files.Write("serve/large.png", picture);
    const LocalServer server(LocalServer::FileServer(m_files.Path() + "/serve"));
    ASSERT_NE(server.Port(), 0);

    const auto blocking = CHttpSocket::Create("127.0.0.1", server.Port());
    std::unique_ptr<char[]> body;
    int64_t length = 0;
    ASSERT_FALSE(blocking->GetWithLength("large.png", body, length));  // sent as "/large.png"
    EXPECT_EQ(blocking->GetStatusCode(), 200);
    ASSERT_EQ(length, static_cast<int64_t>(picture.size()));
    EXPECT_TRUE(std::string(body.get(), picture.size()) == picture);
    EXPECT_EQ(body[picture.size()], '\0');
    EXPECT_LE(blocking->GetReceiveSize(), CClientSocket::kMaximumReceiveSize);

    m_files.Write("down/large.png", "the old file");
    const auto outcome = Fetch(server.Port(), "/large.png", "down/large.png");
    ASSERT_TRUE(outcome.complete) << outcome.site;
    EXPECT_EQ(outcome.length, static_cast<int64_t>(picture.size()));
    EXPECT_TRUE(m_files.Read("down/large.png") == picture);
    EXPECT_EQ(m_files.List("down"), "large.png;");

    const auto missing = Fetch(server.Port(), "/missing.png");
    ASSERT_TRUE(missing.complete);
    EXPECT_EQ(missing.status, 404);
    EXPECT_NE(missing.body, "");
}

TEST_F(HttpSocketTest, SendsTheRequestByteForByte) {
    const auto socket = CHttpSocket::Create("127.0.0.1", m_raw.Port());
    socket->SetRequestHeaders({{"b", "2"}, {"A", "1"}, {"X-Empty", ""}});
    std::unique_ptr<char[]> body;
    ASSERT_FALSE(socket->Get("a/../b?q=1", body));
    EXPECT_STREQ(body.get(), "ok");
    EXPECT_EQ(RecordedRequest(m_records, 1),
              "GET /a/../b?q=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
              "User-Agent: CHttpSocket/1.0 (Windows) Velmora Framework\r\n"
              "Connection: Keep-Alive\r\nCache-Control: no-cache\r\n"
              "A: 1\r\nX-Empty: \r\nb: 2\r\n\r\n");  // headers in byte order; the Host has no port

    const auto post = CHttpSocket::Create("127.0.0.1", m_raw.Port());
    post->SetUserAgent("agent");
    ASSERT_FALSE(post->Post("/p", "", 0, body));  // a body of no bytes is still a POST
    EXPECT_EQ(RecordedRequest(m_records, 2),
              "POST /p HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: agent\r\n"
              "Connection: Keep-Alive\r\nCache-Control: no-cache\r\nContent-Length: 0\r\n\r\n");
}

TEST_F(HttpSocketTest, ReadsResponsesHoweverTheyArrive) {
    const struct {
        const char* path;
        const char* body;
    } kCases[] = {
        {"/chunked", "hello world"},  // with a chunk extension
        {"/split", "hello"},          // status line and blank line cut across writes
        {"/close", "bye"},
        {"/continued", "ok"},
        {"/empty", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        const auto outcome = Fetch(m_raw.Port(), c.path);
        ASSERT_TRUE(outcome.complete) << outcome.site;
        EXPECT_EQ(outcome.body, c.body);
        EXPECT_EQ(outcome.length, static_cast<int64_t>(std::strlen(c.body)));
    }
}

TEST_F(HttpSocketTest, KeepsHeadersAndClosesWhenThePeerSaysSo) {
    for (const char* path : {"/continued", "/close"}) {
        SCOPED_TRACE(path);
        const auto socket = CHttpSocket::Create("127.0.0.1", m_raw.Port());
        socket->SetNonBlocking();
        ASSERT_FALSE(socket->StartGet(path));
        CHttpSocket::Headers headers;
        std::unique_ptr<char[]> body;
        int64_t length = 0;
        for (int step = 0; step < 10000 && !body; ++step) {
            ASSERT_FALSE(socket->GetQueuedByteCount() != 0 ? socket->Flush() : socket->Receive(body, length));
            if (!socket->GetResponseHeaders().empty()) headers = socket->GetResponseHeaders();
            usleep(1000);
        }
        ASSERT_TRUE(body);
        EXPECT_TRUE(socket->GetResponseHeaders().empty());  // cleared on completion
        if (std::string(path) == "/continued") {
            EXPECT_EQ(headers["x-long"], "onetwo");  // a continuation line joins its header
            EXPECT_EQ(socket->GetConnectionState(), CClientSocket::kConnected);
        } else {
            EXPECT_EQ(headers["connection"], "CLOSE");
            EXPECT_EQ(socket->GetConnectionState(), CClientSocket::kNotConnected);
        }
    }
}

TEST_F(HttpSocketTest, BrokenResponsesFailAtTheirOwnSite) {
    const struct {
        const char* response;
        int32_t site;
    } kCases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\nhello", CHttpSocket::kSiteLength},
        {"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nhello", CHttpSocket::kSiteLength},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!", CHttpSocket::kSiteLength},
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", CHttpSocket::kSiteLength},
        {"HTTP/1.1 200 OK\r\nX: y\r\n\r\nhello", CHttpSocket::kSiteLength},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n0\r\n\r\n", CHttpSocket::kSiteTransferEncoding},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\nhello\r\n0\r\n\r\n",
         CHttpSocket::kSiteTransferEncoding},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", CHttpSocket::kSiteTransferEncoding},
        {"HTTP/1.1 200 OK\r\n: empty\r\n\r\n", CHttpSocket::kSiteHeaderName},
        {"HTTP/1.1 200 OK\r\nX: y\rz\r\n\r\n", CHttpSocket::kSiteHeaderValue},
        {"NoSpaceHere\r\n\r\n", CHttpSocket::kSiteStatusLine},
        {"HTTP/1.1 200 OK\rX: y\r\n\r\n", CHttpSocket::kSiteStatusLine},
        {"HTTP/1.1 200 OK\r\nContent-Length: 67108865\r\n\r\n", CHttpSocket::kSiteBodyTooLarge},
        {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello", CHttpSocket::kSitePeerClosed},  // cut by a close
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.response);
        const auto outcome = Fetch(m_raw.Port(), "/raw?bytes=" + PercentEncode(c.response));
        EXPECT_TRUE(outcome.failed);
        EXPECT_EQ(outcome.site, c.site);
        EXPECT_EQ(outcome.error, 0);
    }
    // The same length twice counts once.
    const auto twice = Fetch(m_raw.Port(), "/raw?bytes=" + PercentEncode("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n"
                                                                        "Content-Length: 5\r\n\r\nhello"));
    ASSERT_TRUE(twice.complete);
    EXPECT_EQ(twice.body, "hello");
    // A header block without end is not collected for ever.
    const std::string endless = "HTTP/1.1 200 OK\r\nX: " + std::string(70000, 'a');
    const auto outcome = Fetch(m_raw.Port(), "/raw?bytes=" + PercentEncode(endless));
    EXPECT_EQ(outcome.site, CHttpSocket::kSiteHeaderTooLong);
}

TEST_F(HttpSocketTest, FollowsRedirectsToAnotherServerWithoutCredentials) {
    TempFolder otherRecords;
    const LocalServer other(LocalServer::RawServer(otherRecords.Path()));
    ASSERT_NE(other.Port(), 0);
    const auto socket = CHttpSocket::Create("127.0.0.1", m_raw.Port());
    socket->SetRequestHeaders({{"Authorization", "Basic secret"}, {"cookie", "id=1"}, {"X-Keep", "1"}});
    std::unique_ptr<char[]> body;
    ASSERT_FALSE(socket->Get("/redirect?to=" + PercentEncode(other.Url("/x/../y")), body));
    EXPECT_STREQ(body.get(), "ok");
    EXPECT_EQ(socket->GetStatusCode(), 200);
    EXPECT_NE(RecordedRequest(m_records, 1).find("Authorization: Basic secret"), std::string::npos);
    EXPECT_EQ(RecordedRequest(otherRecords, 1),
              "GET /y HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: CHttpSocket/1.0 (Windows) Velmora Framework\r\n"
              "Connection: Keep-Alive\r\nCache-Control: no-cache\r\nX-Keep: 1\r\n\r\n");

    // A location of this server's own keeps host, port and credentials.
    const auto same = CHttpSocket::Create("127.0.0.1", m_raw.Port());
    same->SetRequestHeaders({{"Cookie", "id=2"}});
    ASSERT_FALSE(same->Get("/redirect?to=/z", body));
    EXPECT_STREQ(body.get(), "ok");
    EXPECT_EQ(RecordedCount(m_records), 3);
    EXPECT_EQ(RecordedRequest(m_records, 3).substr(0, 7), "GET /z ");
    EXPECT_NE(RecordedRequest(m_records, 3).find("Cookie: id=2\r\n"), std::string::npos);
}

TEST_F(HttpSocketTest, RedirectsAreBoundedAndNeverLeaveHttp) {
    const auto looping = Fetch(m_raw.Port(), "/self");
    EXPECT_TRUE(looping.failed);
    EXPECT_EQ(looping.site, CHttpSocket::kSiteTooManyRedirects);
    EXPECT_EQ(RecordedCount(m_records), 1 + CHttpSocket::kMaximumRedirects);

    const auto secure = Fetch(m_raw.Port(), "/https");
    EXPECT_TRUE(secure.failed);
    EXPECT_EQ(secure.site, CHttpSocket::kSiteScheme);
    EXPECT_EQ(RecordedCount(m_records), 2 + CHttpSocket::kMaximumRedirects);

    const auto socket = CHttpSocket::Create("127.0.0.1", m_raw.Port());
    for (const char* scheme : {"http://", "HTTP://", ""}) EXPECT_FALSE(socket->CheckScheme(scheme));
    for (const char* scheme : {"https://", "ftp://", "x://"}) EXPECT_TRUE(socket->CheckScheme(scheme));
    EXPECT_EQ(socket->GetFailureSite(), CHttpSocket::kSiteScheme);
}

TEST_F(HttpSocketTest, APostAnsweredByARedirectIsAnOrdinaryResponse) {
    const auto socket = CHttpSocket::Create("127.0.0.1", m_raw.Port());
    std::unique_ptr<char[]> body;
    ASSERT_FALSE(socket->Post("/redirect?to=/x", "a=1", 3, body));
    EXPECT_EQ(socket->GetStatusCode(), 302);
    EXPECT_STREQ(body.get(), "");
    EXPECT_EQ(RecordedCount(m_records), 1);
}

TEST_F(HttpSocketTest, AFailedDownloadLeavesTheOldFileWhole) {
    const std::string target = "down/file.bin";
    for (const char* path : {"/reset", "/cut", "/empty"}) {
        SCOPED_TRACE(path);
        m_files.Write("down/file.bin", "the old file");
        const auto outcome = Fetch(m_raw.Port(), path, target);
        EXPECT_TRUE(outcome.failed);
        EXPECT_EQ(m_files.Read("down/file.bin"), "the old file");
        EXPECT_EQ(m_files.List("down"), "file.bin;");
    }
    // Content-Length 0 never writes, so there is nothing to put in place.
    const auto empty = Fetch(m_raw.Port(), "/empty", "new/file.bin");
    EXPECT_EQ(empty.site, CHttpSocket::kSiteNoFile);
    EXPECT_FALSE(m_files.Exists("new/file.bin"));

    // A download that is dropped unfinished leaves no partial file either.
    m_files.Write("down/file.bin", "the old file");
    {
        const auto socket = CHttpSocket::Create("127.0.0.1", m_raw.Port());
        socket->SetNonBlocking();
        socket->SetDownloadFile(target);
        ASSERT_FALSE(socket->StartGet("/reset"));
        std::unique_ptr<char[]> body;
        int64_t length = 0;
        // Until the body's first bytes are on disk under the temporary name.
        for (int step = 0; step < 5000 && m_files.List("down") == "file.bin;"; ++step) {
            ASSERT_FALSE(socket->GetQueuedByteCount() != 0 ? socket->Flush() : socket->Receive(body, length));
            usleep(1000);
        }
        EXPECT_NE(m_files.List("down"), "file.bin;");
    }
    EXPECT_EQ(m_files.Read("down/file.bin"), "the old file");
    EXPECT_EQ(m_files.List("down"), "file.bin;");
}

// Lowers the largest file this process may write for one test, with the
// system's signal for passing it ignored (a write past it then fails), and
// undoes both.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : m_limit(RLIMIT_FSIZE, bytes), m_oldSignal(signal(SIGXFSZ, SIG_IGN)) {}
    ~FileSizeLimit() { signal(SIGXFSZ, m_oldSignal); }

private:
    test::ProcessLimit m_limit;
    void (*m_oldSignal)(int);
};

TEST_F(HttpSocketTest, ADownloadStaysWithinItsBoundsAndLeavesNoFileBehind) {
    m_files.Write("down/file.bin", "the old file");
    // A length past the bound fails before a byte is written.
    const auto huge = Fetch(m_raw.Port(), "/huge", "down/file.bin");
    EXPECT_TRUE(huge.failed);
    EXPECT_EQ(huge.site, CHttpSocket::kSiteBodyTooLarge);
    // A body without end stops short of the largest file the process may write.
    {
        const FileSizeLimit limit(1 << 20);
        const auto socket = CHttpSocket::Create("127.0.0.1", m_raw.Port());
        socket->SetNonBlocking();
        socket->SetDownloadFile("down/file.bin");
        ASSERT_FALSE(socket->StartGet("/endless"));
        const auto endless = test::Drive(*socket);
        EXPECT_TRUE(endless.failed);
        EXPECT_EQ(endless.site, CHttpSocket::kSiteFileSizeLimit);
        EXPECT_EQ(socket->DescribeFailure(), "the download would pass the largest file this process may write");
    }
    EXPECT_EQ(m_files.Read("down/file.bin"), "the old file");
    EXPECT_EQ(m_files.List("down"), "file.bin;");
}

TEST_F(HttpSocketTest, AnAnswerInMemoryHoldsItsBodyNotWhatFramedIt) {
    // 90 MB of chunk extensions around 1,500 bytes of body: what has been
    // read is let go as it is parsed.
    const auto socket = CHttpSocket::Create("127.0.0.1", m_raw.Port());
    socket->SetNonBlocking();
    ASSERT_FALSE(socket->StartGet("/extensions"));
    const size_t before = test::HeapInUse();
    size_t most = before;
    std::unique_ptr<char[]> body;
    int64_t length = 0;
    bool failed = false;
    for (int step = 0; step < 20000 && !failed && body == nullptr; ++step) {
        failed = socket->GetQueuedByteCount() != 0 ? socket->Flush() : socket->Receive(body, length);
        most = std::max(most, test::HeapInUse());
        if (body == nullptr) usleep(200);
    }
    ASSERT_FALSE(failed) << socket->GetFailureText();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(std::string(body.get(), static_cast<size_t>(length)), std::string(1500, 'x'));
    EXPECT_LT(most - before, size_t{8} << 20);
}

// An answer is held to its bounds, yet the memory within them may not be
// there: a body kept in memory that cannot grow, the block a read goes into
// (up to 1 MiB as reads fill), or the body's copy handed over at its end,
// fails the answer at a site of its own, the old download file kept; so does
// a request whose body cannot be queued. The program goes on.
TEST_F(HttpSocketTest, AnExchangeWithoutMemoryFailsAtASiteOfItsOwn) {
    if (!test::AllocationsCanBeRefused()) GTEST_SKIP() << "a sanitizer's allocator stands before the refusal";
    m_files.Write("down/file.bin", "the old file");
    const struct {
        const char* path;
        const char* download;
        size_t refusedFrom;
        int32_t site;
        const char* meaning;
    } kCases[] = {
        {"/big?size=3145728", "", 2 << 20, CHttpSocket::kSiteBodyMemory, "there is not enough memory for the body"},
        {"/big?size=3145728&chunked=1", "", 2 << 20, CHttpSocket::kSiteBodyMemory,
         "there is not enough memory for the body"},
        {"/big?size=8388608", "down/file.bin", 100000, CHttpSocket::kSiteReceiveMemory,
         "there is not enough memory to read the answer"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        const auto socket = CHttpSocket::Create("127.0.0.1", m_raw.Port());
        socket->SetNonBlocking();
        socket->SetDownloadFile(c.download);
        ASSERT_FALSE(socket->StartGet(c.path));
        const test::ScopedAllocationRefusal shortage(c.refusedFrom);
        const auto outcome = test::Drive(*socket);
        EXPECT_TRUE(outcome.failed);
        EXPECT_EQ(outcome.site, c.site);
        EXPECT_EQ(socket->DescribeFailure(), c.meaning);
    }
    EXPECT_EQ(m_files.Read("down/file.bin"), "the old file");
    EXPECT_EQ(m_files.List("down"), "file.bin;");

    // The whole body comes in half a second, before the shortage; its last
    // chunk, later, completes it into a copy that cannot be had.
    const auto socket = CHttpSocket::Create("127.0.0.1", m_raw.Port());
    socket->SetNonBlocking();
    ASSERT_FALSE(socket->StartGet("/big?size=3145728&chunked=1&pause=1.5"));
    std::unique_ptr<char[]> body;
    int64_t length = 0;
    const auto taken = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < taken) {
        ASSERT_FALSE(socket->GetQueuedByteCount() != 0 ? socket->Flush() : socket->Receive(body, length))
            << socket->GetFailureText();
        usleep(1000);
    }
    ASSERT_EQ(body, nullptr) << "the last chunk came early";
    const std::string posted(3 << 20, 'p');
    const auto poster = CHttpSocket::Create("127.0.0.1", m_raw.Port());
    const test::ScopedAllocationRefusal shortage(2 << 20);
    const auto outcome = test::Drive(*socket);
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.site, CHttpSocket::kSiteBodyMemory);

    EXPECT_TRUE(poster->SendRequest("/form", posted.data(), posted.size()));
    EXPECT_EQ(poster->GetFailureSite(), CHttpSocket::kSiteRequestMemory);
    EXPECT_EQ(poster->GetQueuedByteCount(), 0u);
}

TEST_F(HttpSocketTest, ATricklingOrSilentServerMeetsTheTimeOuts) {
    const struct {
        const char* path;  // the silent peer answers nothing more: it comes last
        int32_t site;
        const char* meaning;
    } kCases[] = {
        {"/trickle", CClientSocket::kSiteDeadline, "not done within 1 s"},
        {"/silent", CClientSocket::kSiteStalled, "no data moved for 300 ms"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        const auto socket = CHttpSocket::Create("127.0.0.1", m_raw.Port());
        socket->SetNonBlocking();
        socket->SetTimeOuts(300, 1000);
        ASSERT_FALSE(socket->StartGet(c.path));
        const auto outcome = test::Drive(*socket);
        EXPECT_TRUE(outcome.failed);
        EXPECT_EQ(outcome.site, c.site);
        EXPECT_EQ(outcome.error, platform::WSAETIMEDOUT);
        EXPECT_EQ(socket->DescribeFailure(), c.meaning);
        EXPECT_EQ(socket->GetConnectionState(), CClientSocket::kNotConnected);
    }
    // A blocking request is held to the same bounds.
    const auto blocking = CHttpSocket::Create("127.0.0.1", m_raw.Port());
    blocking->SetTimeOuts(300, 0);
    std::unique_ptr<char[]> body;
    EXPECT_TRUE(blocking->Get("/silent", body));
    EXPECT_EQ(blocking->GetFailureSite(), CClientSocket::kSiteStalled);
}

TEST_F(HttpSocketTest, RefusesDownloadNamesOutsideTheGameFolder) {
    for (const char* name : {"../escape.bin", "a/../../escape.bin", "/tmp/escape.bin", "c:\\escape.bin"}) {
        SCOPED_TRACE(name);
        const auto outcome = Fetch(m_raw.Port(), "/", name);
        EXPECT_TRUE(outcome.failed);
        EXPECT_EQ(outcome.site, CHttpSocket::kSiteFileName);
    }
    EXPECT_EQ(RecordedCount(m_records), 0);
}

}  // namespace
}  // namespace velmora
