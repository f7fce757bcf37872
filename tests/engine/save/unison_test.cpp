// The "unison" exchange against a recording peer: what it asks, what it
// sends, and that no failure loses the local save.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <utime.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>

#include "allocation_refusal.h"
#include "child_process.h"
#include "net/local_server.h"
#include "platform/termination_signals.h"
#include "resources/clock.h"
#include "engine/save/save_fixture.h"

namespace velmora::test {
namespace {

constexpr char kConnectFailed[] = "サーバへの接続に失敗しました";
constexpr char kCommunicationFailed[] = "サーバとの通信中に問題が発生しました";
constexpr char kBadInformationReply[] = "情報取得中にサーバが不正な応答を返しました";
constexpr char kBadUploadReply[] = "アップロード中にサーバが不正な応答を返しました";

// The values every request carries, each byte encoded.
constexpr char kValues[] = "&appname=%61%70%70&id=%6D%65&pass=%70%20%26%3D&filename=%61%2E%64%61%74";

class UnisonTest : public SaveTest {
protected:
    UnisonTest() {
        // File times compare exactly as local times in UTC.
        const char* zone = std::getenv("TZ");
        m_hadZone = zone != nullptr;
        if (m_hadZone) m_oldZone = zone;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~UnisonTest() override {
        m_hadZone ? setenv("TZ", m_oldZone.c_str(), 1) : unsetenv("TZ");
        tzset();
    }

    // Starts the peer with its answers; the engine is booted for the exchange.
    void Serve(const std::string& info, const std::string& down = "file", const std::string& up = "OK,") {
        m_server = std::make_unique<LocalServer>(std::vector<std::string>{
            "python3", "-u", VELMORA_FIXTURES "/save/unison_server.py", m_peer.Path(), info, down, up});
        ASSERT_NE(m_server->Port(), 0);
        ASSERT_TRUE(BootStopped("stop\n"));
    }
    std::string Run(const std::string& file = "a.dat") {
        return Saves().Unison(file, m_server->Url("/sync/unison.php"), "app", "me", "p &=");
    }
    // The local save, dated at a calendar second.
    void WriteSave(const std::string& bytes, time_t when) {
        const std::string path = m_folder.Write("save/a.dat", bytes);
        const utimbuf times{when, when};
        ASSERT_EQ(utime(path.c_str(), &times), 0);
    }
    std::string RequestLine(int32_t n) {
        const std::string request = m_peer.Read("request-" + std::to_string(n) + ".bin");
        return request.substr(0, request.find("\r\n"));
    }
    int32_t RequestCount() {
        int32_t count = 0;
        while (m_peer.Exists("request-" + std::to_string(count + 1) + ".bin")) ++count;
        return count;
    }

    TempFolder m_peer;
    std::unique_ptr<LocalServer> m_server;
    bool m_hadZone = false;
    std::string m_oldZone;
};

TEST_F(UnisonTest, InformationRepliesOtherThanANewerOrOlderTimeTransferNothing) {
    struct Case {
        const char* reply;
        const char* result;
    };
    const Case cases[] = {
        {"OK,0", ""},  // no local file is as old as time 0
        {"NG,もう一度どうぞ", "もう一度どうぞ"},
        {"NG,", kBadInformationReply},  // an empty text would read as success
        {"OK", kBadInformationReply},
        {"NG", kBadInformationReply},
        {"XX,1", kBadInformationReply},
        {"", kBadInformationReply},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        Serve(c.reply);
        EXPECT_EQ(Run(), c.result);
        EXPECT_EQ(RequestCount(), 1);
        EXPECT_FALSE(m_folder.Exists("save/a.dat"));
        std::filesystem::remove(m_peer.Path() + "/request-1.bin");
        m_server.reset();
        ResetEngine();
    }
}

TEST_F(UnisonTest, ANewerServerCopyIsDownloadedOverTheLocalFile) {
    m_peer.Write("server.dat", std::string("new\0save", 8));
    WriteSave("old", 200);
    Serve("OK,300");
    EXPECT_EQ(Run(), "");
    ASSERT_EQ(RequestCount(), 2);
    EXPECT_EQ(RequestLine(1), std::string("GET /sync/unison.php?mode=info") + kValues + " HTTP/1.1");
    EXPECT_EQ(RequestLine(2), std::string("GET /sync/unison.php?mode=down") + kValues + " HTTP/1.1");
    EXPECT_EQ(SaveFile("a.dat"), std::string("new\0save", 8));
    EXPECT_EQ(m_folder.List("save"), "a.dat;");  // no temporary file left
}

TEST_F(UnisonTest, TheBaseNameGoesToTheServerAndTheFileStaysInItsFolder) {
    m_peer.Write("server.dat", "inner");
    Serve("OK,300");
    EXPECT_EQ(Run("slot\\a.dat"), "");
    EXPECT_EQ(RequestLine(2), std::string("GET /sync/unison.php?mode=down") + kValues + " HTTP/1.1");
    EXPECT_EQ(SaveFile("slot/a.dat"), "inner");
}

TEST_F(UnisonTest, AFailedDownloadKeepsTheOldSaveByteForByte) {
    for (const char* mode : {"cut", "empty"}) {
        SCOPED_TRACE(mode);
        WriteSave("old save", 200);
        Serve("OK,300", mode);
        EXPECT_EQ(Run(), kCommunicationFailed);
        EXPECT_EQ(SaveFile("a.dat"), "old save");
        EXPECT_EQ(m_folder.List("save"), "a.dat;");
        m_server.reset();
        ResetEngine();
    }
}

TEST_F(UnisonTest, ANewerLocalFileIsUploadedWithItsTime) {
    WriteSave(std::string("local\0bytes", 11), 200);
    Serve("OK,100");
    EXPECT_EQ(Run(), "");
    ASSERT_EQ(RequestCount(), 2);
    EXPECT_EQ(RequestLine(2), "POST /sync/unison.php HTTP/1.1");
    const std::string request = m_peer.Read("request-2.bin");
    EXPECT_NE(request.find("\r\nContent-Type: multipart/form-data; boundary="), std::string::npos);
    EXPECT_EQ(m_peer.Read("parts.txt"),
              "mode|None|text/plain\nappname|None|text/plain\nid|None|text/plain\npass|None|text/plain\n"
              "filename|None|text/plain\nfiletime|None|text/plain\nfile|a.dat|application/octet-stream\n");
    EXPECT_EQ(m_peer.Read("part-mode.bin"), "up");
    EXPECT_EQ(m_peer.Read("part-appname.bin"), "app");
    EXPECT_EQ(m_peer.Read("part-id.bin"), "me");
    EXPECT_EQ(m_peer.Read("part-pass.bin"), "p &=");  // not encoded in the body
    EXPECT_EQ(m_peer.Read("part-filename.bin"), "a.dat");
    EXPECT_EQ(m_peer.Read("part-filetime.bin"), "200");
    EXPECT_EQ(m_peer.Read("part-file.bin"), std::string("local\0bytes", 11));
    EXPECT_EQ(SaveFile("a.dat"), std::string("local\0bytes", 11));
}

TEST_F(UnisonTest, TheUploadReplyDecidesTheResult) {
    struct Case {
        const char* reply;
        const char* result;
    };
    const Case cases[] = {{"OK,", ""}, {"NG,満杯です", "満杯です"}, {"OK", kBadUploadReply}, {"done", kBadUploadReply}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        WriteSave("local", 200);
        Serve("OK,100", "file", c.reply);
        EXPECT_EQ(Run(), c.result);
        EXPECT_EQ(SaveFile("a.dat"), "local");
        m_server.reset();
        ResetEngine();
    }
}

// An upload of a local save of 3 MiB under a shortage from 2 MiB: the
// exchange fails as one that broke off, saying why, the save stays as it
// was, and nothing goes to the server after the information.
TEST_F(UnisonTest, AnExchangeWithoutMemoryFailsAndKeepsTheSave) {
    if (!AllocationsCanBeRefused()) GTEST_SKIP() << "a sanitizer's allocator stands before the refusal";
    const std::string local(3 << 20, 's');
    WriteSave(local, 200);
    Serve("OK,100");
    std::string result, detail;
    {
        const ScopedAllocationRefusal shortage(2 << 20);
        result = Saves().Unison("a.dat", m_server->Url("/sync/unison.php"), "app", "me", "p &=", &detail);
    }
    EXPECT_EQ(result, kCommunicationFailed);
    EXPECT_EQ(detail, "there is not enough memory for the exchange");
    EXPECT_EQ(RequestCount(), 1);
    EXPECT_EQ(SaveFile("a.dat"), local);
}

// Each case's other limit lies far beyond the one it meets, so that a
// loaded machine, whose trickle may pause, meets the same one.
TEST_F(UnisonTest, ASilentOrTricklingServerMeetsTheStallLimitOrTheDeadline) {
    const struct {
        const char* info;
        uint32_t stall, deadline;
        const char* detail;
    } kCases[] = {
        {"silent", 200, 60000, "(480,10060) no data moved for 200 ms"},
        {"trickle", 60000, 700, "(481,10060) not done within 700 ms"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.info);
        WriteSave("old save", 200);
        Serve(c.info);
        Saves().SetUnisonTimeOuts(c.stall, c.deadline);
        std::string detail;
        EXPECT_EQ(Saves().Unison("a.dat", m_server->Url("/u"), "app", "me", "pw", &detail), kCommunicationFailed);
        EXPECT_EQ(detail, c.detail);
        EXPECT_EQ(SaveFile("a.dat"), "old save");
        m_server.reset();
        ResetEngine();
    }
}

// In a child: the game is ending from the signal on.
TEST_F(UnisonTest, ATerminationSignalEndsTheExchangeAsAtABusyScript) {
    WriteSave("old save", 200);
    Serve("silent");
    const std::string end = RunInFreshChild([&] {
        const int verdict = [&] {
            platform::InstallTerminationSignals();
            if (raise(SIGTERM) != 0) return 1;
            const uint32_t start = GetTickMilliseconds();
            std::string detail;
            if (Saves().Unison("a.dat", m_server->Url("/u"), "app", "me", "pw", &detail) != kCommunicationFailed)
                return 2;
            if (GetTickMilliseconds() - start >= 5000u) return 3;  // the 30 s of the stall limit were waited for
            if (detail != "stopped: the game is closing") return 4;
            if (!platform::TakeTerminationRequest()) return 5;  // it is left for the window to act on
            return SaveFile("a.dat") == "old save" ? 0 : 6;
        }();
        m_server.reset();  // the child's end runs no destructor
        return verdict;
    });
    EXPECT_EQ(end, "exit 0");
}

TEST_F(UnisonTest, OnlyPlainHttpIsSpokenTo) {
    Serve("OK,300");
    const std::string port = std::to_string(m_server->Port());
    for (const std::string& server : {"https://127.0.0.1:" + port + "/", "ftp://127.0.0.1:" + port + "/",
                                      "127.0.0.1:" + port + "/"}) {
        SCOPED_TRACE(server);
        EXPECT_EQ(Saves().Unison("a.dat", server, "app", "me", "secret"), kConnectFailed);
    }
    // A refused connection fails at once or on the first poll, whichever the system reports.
    EXPECT_THAT(Saves().Unison("a.dat", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", "app", "me", "pw"),
                testing::AnyOf(kConnectFailed, kCommunicationFailed));
    EXPECT_EQ(RequestCount(), 0);
}

TEST_F(UnisonTest, ANameNoWriterMayTakeIsRefusedBeforeAnythingIsSent) {
    Serve("OK,300");
    const struct {
        const char* file;
        const char* result;
        const char* detail;
    } kCases[] = {
        {"../main.iet", "保存先のファイル名がフォルダの外を指しています",
         "the file name is refused, since its name leaves the folder it belongs to"},
        {"root.pfs.000", "保存先のファイル名は使えません",
         "the file name is refused, since the engine would mount it as a patch pack"},
        {"sub/x.iet", "保存先のファイル名は使えません",
         "the file name is refused, since the engine would run it as a tag script"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        std::string detail;
        EXPECT_EQ(Saves().Unison(c.file, m_server->Url("/u"), "app", "me", "pw", &detail), c.result);
        EXPECT_EQ(detail, c.detail);
    }
    EXPECT_EQ(RequestCount(), 0);
    EXPECT_FALSE(m_folder.Exists("save"));  // nothing written, not even the save folder
}

}  // namespace
}  // namespace velmora::test
