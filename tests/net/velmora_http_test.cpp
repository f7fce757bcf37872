// The "httpget" and "httppost" request object against peers on 127.0.0.1,
// reaching a stand-in engine that records variables, events and reports.
#include "net/velmora_http.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "net/http_engine.h"
#include "net/http_test_helpers.h"
#include "net/local_server.h"
#include "platform/charset.h"
#include "resources/globals.h"
#include "resources/pack_file.h"
#include "resources/string_helpers.h"
#include "script/velmora_variables.h"
#include "allocation_refusal.h"
#include "temp_folder.h"

namespace velmora {
namespace {

using test::LocalServer;

class FakeEngine : public IHttpEngine {
public:
    int32_t GetCharset() const override { return m_charset; }
    CVelmoraVariables& GetVariables() override { return m_variables; }
    bool DispatchEvent(const CScriptBlock& block) override {
        m_events.push_back(block.GetName());
        return true;
    }
    void ReportScriptError(int32_t level, const CScriptBlock&, const char* format, ...) override {
        char line[512];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(line, sizeof line, format, arguments);
        va_end(arguments);
        m_reports.push_back(std::to_string(level) + " " + line);
    }

    int32_t m_charset = kCharsetUtf8;
    CVelmoraVariables m_variables;
    std::vector<std::string> m_events;
    std::vector<std::string> m_reports;
};

class VelmoraHttpTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(m_raw.Port(), 0) << "python3 did not start the raw peer";
        m_oldCharset = g_charset;
        g_charset = kCharsetUtf8;
        std::filesystem::current_path(m_game.Path());  // the game folder of files and downloads
        ClearPackCache();
        m_engine.m_variables.SetInt("f.code", 77);  // a sentinel: results overwrite it
        m_engine.m_variables.SetString("f.data", "untouched");
    }
    void TearDown() override {
        std::filesystem::current_path(m_oldFolder);
        ClearPackCache();
        g_charset = m_oldCharset;
    }

    // A tag with the result variables f.code and f.data.
    static CScriptBlock Tag(const std::string& name, const std::string& url, CScriptBlock::Attributes more = {}) {
        CScriptBlock tag(name, 1);
        more["url"] = url;
        more["varname_code"] = "f.code";
        more["varname_data"] = "f.data";
        tag.SetAttributes(std::move(more));
        return tag;
    }
    // Polls as the frames do until no request is pending (at most ten seconds).
    bool Finish() {
        for (int frame = 0; frame < 10000; ++frame) {
            if (m_http.Poll()) return true;
            usleep(1000);
        }
        return false;
    }
    int32_t Code() { return m_engine.m_variables.GetInt("f.code"); }
    std::string Data() { return m_engine.m_variables.GetString("f.data"); }
    std::string Recorded(int number) { return m_records.Read("request-" + std::to_string(number) + ".bin"); }

    TempFolder m_records;
    TempFolder m_game;
    LocalServer m_raw{LocalServer::RawServer(m_records.Path())};
    FakeEngine m_engine;
    CVelmoraHttp m_http{&m_engine};
    std::string m_oldFolder = std::filesystem::current_path().string();
    int32_t m_oldCharset = 0;
};

constexpr char kRequestHead[] =
    " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: CHttpSocket/1.0 (Windows) Velmora Framework\r\n"
    "Connection: Keep-Alive\r\nCache-Control: no-cache\r\n";

TEST_F(VelmoraHttpTest, AGetStoresStatusAndBodyThenRunsTheEvent) {
    ASSERT_FALSE(m_http.Request(Tag("httpget", m_raw.Url("/chunked?q"),
                                    {{"header_key0", "X-A"}, {"header_value0", "1"}, {"header_key1", "X-B"},
                                     {"header_key2", "X-C"}, {"header_value2", "3"}})));
    EXPECT_EQ(Code(), 77);  // nothing is stored before the response
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Code(), 200);
    EXPECT_EQ(Data(), "hello world");
    EXPECT_EQ(m_engine.m_events, std::vector<std::string>{"httpget"});
    // The header list stops at the first index without both attributes.
    EXPECT_EQ(Recorded(1), std::string("GET /chunked?q") + kRequestHead + "X-A: 1\r\n\r\n");
}

TEST_F(VelmoraHttpTest, APostOfValuesIsAnUnencodedForm) {
    ASSERT_FALSE(m_http.Request(Tag("httppost", m_raw.Url("/form"),
                                    {{"key0", "a"}, {"value0", "1&b=2"}, {"key1", "c"}, {"value1", "3"},
                                     {"header_key0", "Content-Type"}, {"header_value0", "text/plain"}})));
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Code(), 200);
    EXPECT_EQ(Recorded(1), std::string("POST /form") + kRequestHead +
                               "Content-Length: 11\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n"
                               "a=1&b=2&c=3");  // "&" and "=" in a value go as they are

    // Without key0 nothing is read, key1 included: a POST of no bytes.
    ASSERT_FALSE(m_http.Request(Tag("httppost", m_raw.Url("/form"), {{"key1", "x"}, {"value1", "y"}})));
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Recorded(2), std::string("POST /form") + kRequestHead +
                               "Content-Length: 0\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n");
    EXPECT_TRUE(m_engine.m_reports.empty());
}

TEST_F(VelmoraHttpTest, APostWithAFileIsMultipartInFieldOrder) {
    const std::string picture = test::ReadFile("/usr/libexec/installed-tests/gdk-pixbuf/test-image.png");
    ASSERT_FALSE(picture.empty());
    m_game.Write("sub/pic.png", picture);
    ASSERT_FALSE(m_http.Request(Tag("httppost", m_raw.Url("/parts"),
                                    {{"key0", "text"},
                                     {"value0", "hello"},
                                     {"key1", "pic"},
                                     {"file1", "sub\\pic.png"},
                                     {"key2", "gone"},
                                     {"file2", "missing.png"},
                                     {"key3", "bare"}})));
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Code(), 200);
    // python's email parser read the parts back: name, file name, size, SHA-1.
    EXPECT_EQ(Data(), "text|None|5|" + test::Sha1Hex("hello") + "\npic|pic.png|" + std::to_string(picture.size()) +
                          "|" + test::Sha1Hex(picture));
    const std::string request = Recorded(1);
    EXPECT_NE(request.find("\r\nContent-Type: multipart/form-data; boundary="), std::string::npos);
    EXPECT_EQ(m_engine.m_reports,
              (std::vector<std::string>{"1 file2パラメータで指定されたファイルが見つかりません。",
                                        "1 key3パラメータに対応する value3パラメータまたは file3パラメータがありません。"}));
}

TEST_F(VelmoraHttpTest, FailuresStoreTheMessageWithTheirSiteErrorAndMeaning) {
    const struct {
        std::string url;
        const char* filename;  // null: none
        int32_t code;
        const char* data;
    } kCases[] = {
        {"http:///nohost", nullptr, -1, "ドメインが見つからないか、不正なURLです (125,11001) Name or service not known"},
        {"https://127.0.0.1:" + std::to_string(m_raw.Port()) + "/", nullptr, -1,
         "ドメインが見つからないか、不正なURLです (112,0) only http:// is spoken here"},
        {m_raw.Url("/cut"), nullptr, -3, "サーバからの受信に失敗しました (165,0)"},
        {m_raw.Url("/raw?bytes=" + PercentEncode("HTTP/1.1 200 OK\r\n\r\n")), nullptr, -3,
         "サーバからの受信に失敗しました (333,0)"},
        {m_raw.Url("/"), "../outside.txt", -1,
         "保存先のファイル名がフォルダの外を指しています (114,0) the download file name is refused, since its name "
         "leaves the folder it belongs to"},
        {m_raw.Url("/"), "velmora.pfs.000", -1,
         "保存先のファイル名は使えません (114,0) the download file name is refused, since the engine would mount it "
         "as a patch pack"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.url);
        m_engine.m_events.clear();
        CScriptBlock::Attributes more;
        if (c.filename) more["filename"] = c.filename;
        ASSERT_FALSE(m_http.Request(Tag("httpget", c.url, more)));
        ASSERT_TRUE(Finish());
        EXPECT_EQ(Code(), c.code);
        EXPECT_EQ(Data(), c.data);
        EXPECT_EQ(m_engine.m_events.size(), 1u);
    }
    // Only the two plain requests reached the peer: nothing of the "https"
    // one or of those that named a file no writer may take.
    EXPECT_TRUE(m_records.Exists("request-2.bin"));
    EXPECT_FALSE(m_records.Exists("request-3.bin"));
    // The refused names are the game maker's to fix: the log says why.
    ASSERT_EQ(m_engine.m_reports.size(), 2u);
    EXPECT_EQ(m_engine.m_reports[1], std::string("1 ") + kCases[5].data);

    // A refused connection shows on a later frame, while the request goes out.
    ASSERT_FALSE(m_http.Request(Tag("httpget", "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/")));
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Code(), -2);
    EXPECT_EQ(Data(), "サーバとの通信に失敗しました (310,10061) Connection refused");

    // A Shift_JIS game gets the message in its own charset.
    m_engine.m_charset = kCharsetShiftJis;
    ASSERT_FALSE(m_http.Request(Tag("httpget", "http:///nohost")));
    EXPECT_EQ(Data(), platform::Utf16ToShiftJis(platform::Utf8ToUtf16(kCases[0].data)));
}

// What a request builds, and what it keeps of its answer, is as large as the
// files posted and the body sent: one whose memory cannot be had fails the
// request with its message and the reason, its event runs, and the script
// goes on. Under a shortage from 2 MiB: a body of 3 MiB, a file of 3 MiB
// posted, and a body that came whole but cannot be copied into its variable.
TEST_F(VelmoraHttpTest, ARequestWithoutMemoryFailsSayingSo) {
    if (!test::AllocationsCanBeRefused()) GTEST_SKIP() << "a sanitizer's allocator stands before the refusal";
    m_game.Write("large.bin", std::string(3 << 20, 'f'));
    const struct {
        const char* tag;
        std::string url;
        CScriptBlock::Attributes more;
        int32_t code;
        const char* data;
    } kCases[] = {
        {"httpget", m_raw.Url("/big?size=3145728"), {}, CVelmoraHttp::kReceiveFailed,
         "サーバからの受信に失敗しました (394,0) there is not enough memory for the body"},
        {"httppost", m_raw.Url("/parts"), {{"key0", "file"}, {"file0", "large.bin"}}, CVelmoraHttp::kSendFailed,
         "ドメインが見つからないか、不正なURLです (115,0) there is not enough memory for the request"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.tag);
        m_engine.m_events.clear();
        {
            const test::ScopedAllocationRefusal shortage(2 << 20);
            ASSERT_FALSE(m_http.Request(Tag(c.tag, c.url, c.more)));
            ASSERT_TRUE(Finish());
        }
        EXPECT_EQ(Code(), c.code);
        EXPECT_EQ(Data(), c.data);
        EXPECT_EQ(m_engine.m_events.size(), 1u);
    }
    EXPECT_FALSE(m_records.Exists("request-2.bin")) << "the post was not sent";

    // The result of a request still pending, as its answer completes.
    ASSERT_FALSE(m_http.Request(Tag("httpget", m_raw.Url("/"))));
    const std::string body(3 << 20, 'b');
    {
        const test::ScopedAllocationRefusal shortage(2 << 20);
        m_http.SetResult(200, body.c_str());
    }
    EXPECT_EQ(Code(), CVelmoraHttp::kReceiveFailed);
    EXPECT_EQ(Data(), kCases[0].data);
    m_http.Cancel();
}

TEST_F(VelmoraHttpTest, ATricklingOrSilentServerMeetsTheDeadlineOrTheStallLimit) {
    m_http.SetTimeOuts(400, 1500);
    const struct {
        const char* path;  // the silent peer answers nothing more: it comes last
        const char* data;
    } kCases[] = {
        {"/trickle", "サーバからの受信に失敗しました (481,10060) not done within 1500 ms"},
        {"/silent", "サーバからの受信に失敗しました (480,10060) no data moved for 400 ms"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        ASSERT_FALSE(m_http.Request(Tag("httpget", m_raw.Url(c.path), {{"filename", "down/t.bin"}})));
        ASSERT_TRUE(Finish());
        EXPECT_EQ(Code(), CVelmoraHttp::kReceiveFailed);
        EXPECT_EQ(Data(), c.data);
        EXPECT_TRUE(!m_game.Exists("down") || m_game.List("down").empty()) << "no file, no temporary file";
    }
}

TEST_F(VelmoraHttpTest, ADownloadLandsInItsFileAndACancelKeepsTheOldOne) {
    ASSERT_FALSE(m_http.Request(Tag("httpget", m_raw.Url("/chunked"), {{"filename", "down/hello.txt"}})));
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Code(), 200);
    EXPECT_EQ(Data(), "");
    EXPECT_EQ(m_game.Read("down/hello.txt"), "hello world");

    m_engine.m_variables.SetInt("f.code", 77);
    m_game.Write("down/hello.txt", "the old file");
    ASSERT_FALSE(m_http.Request(Tag("httpget", m_raw.Url("/reset"), {{"filename", "down/hello.txt"}})));
    // Until the first body bytes are on disk under the temporary name.
    for (int frame = 0; frame < 5000 && m_game.List("down") == "hello.txt;"; ++frame) {
        ASSERT_FALSE(m_http.Poll());
        usleep(1000);
    }
    ASSERT_NE(m_game.List("down"), "hello.txt;");
    m_http.Cancel();
    EXPECT_TRUE(m_http.Poll());
    EXPECT_EQ(m_game.List("down"), "hello.txt;");
    EXPECT_EQ(m_game.Read("down/hello.txt"), "the old file");
    EXPECT_EQ(Code(), 77);  // a cancel stores nothing
    EXPECT_EQ(m_engine.m_events.size(), 1u);
}

TEST_F(VelmoraHttpTest, ASecondRequestWhileOneIsPendingIsIgnored) {
    ASSERT_FALSE(m_http.Request(Tag("httpget", m_raw.Url("/split"))));
    CScriptBlock second = Tag("httpget", m_raw.Url("/second"));
    second.SetAttribute("varname_code", "f.other");
    EXPECT_TRUE(m_http.Request(second));
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Data(), "hello");
    EXPECT_EQ(m_engine.m_variables.GetInt("f.other"), 0);
    EXPECT_FALSE(m_records.Exists("request-2.bin"));
}

}  // namespace
}  // namespace velmora
