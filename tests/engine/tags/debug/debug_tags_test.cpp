// "calllua": the function gets the bridge object and every attribute, and a
// failing or missing function is reported with the bridge's error text.
// "callnative" reaches plug-ins of the game folder only; "debug" sets the
// log and starts the link and the server; "debugprint" and "debugreload".
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "net/server_socket.h"
#include "resources/pack_writer.h"
#include "save/save_data.h"
#include "engine/engine_fixture.h"
#include "shell/platform_helpers.h"

namespace velmora::test {
namespace {

TEST_F(EngineTest, CallluaPassesEveryAttributeAndReportsFailures) {
    ASSERT_TRUE(Boot("[trophy]\n"));
    ASSERT_FALSE(Engine().GetLua().DoString(
        "t = {}\n"
        "function t.f(e, p) got = tostring(e) .. ' ' .. p['function'] .. ' ' .. p.a .. ' ' .. p.b end\n"
        "function fails(e) error('inside the game') end"));
    NewLog();
    CScriptBlock call("calllua", 4);
    call.SetAttribute("function", "t.f");
    call.SetAttribute("a", "$1+2");
    call.SetAttribute("b", "");
    Engine().ExecuteTag(call, false);
    ASSERT_FALSE(Engine().GetLua().DoString("assert(got == 'Engine Object t.f 3 ', got)"))
        << Engine().GetLua().m_response;
    EXPECT_EQ(NewLog(), "main.iet(4): [calllua a=\"$1+2\"(3) b=\"\" function=\"t.f\"]\n");
    EXPECT_TRUE(Engine().GetSaveData().GetPageTags().empty());  // nothing is recorded

    const struct {
        const char* function;  // null: no attribute at all
        std::string error;
    } kCases[] = {
        {"fails", "[string \"t = {}...\"]:3: inside the game"},
        {"nosuch", "指定されたfunctionが見つかりません"},
        {"t", "指定されたfunctionが見つかりません"},
        {nullptr, "指定されたfunctionが見つかりません"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.function ? c.function : "(none)");
        CScriptBlock tag("calllua", 5);
        if (c.function) tag.SetAttribute("function", c.function);
        const std::string text = c.function ? std::string("[calllua function=\"") + c.function + "\"]"
                                            : "[calllua function=\"\"]";  // the plain read inserts it
        Engine().ExecuteTag(tag, false);
        const std::string log = NewLog();
        EXPECT_EQ(log.substr(log.find('\n') + 1), "main.iet(5): " + text + " " + c.error + "\n");
    }
}

class DebugTagTest : public EngineTest {
public:
    std::string Run(const std::string& name, std::initializer_list<std::pair<const char*, const char*>> attributes) {
        CScriptBlock tag(name, 4);
        for (const auto& [key, value] : attributes) tag.SetAttribute(key, value);
        Engine().ExecuteTag(tag, false);
        const std::string log = NewLog();
        const bool traced = log.rfind("main.iet(4): [" + name, 0) == 0;  // the trace shows from level 3
        return traced ? log.substr(log.find('\n') + 1) : log;
    }
};

TEST_F(DebugTagTest, DebugSetsTheLogAndMakesOneLink) {
    ASSERT_TRUE(BootStopped("[trophy]\n"));
    Run("debug", {{"mode", "2"}, {"level", "5"}});
    EXPECT_EQ(Engine().GetDebugMode(), 2);
    EXPECT_EQ(Engine().GetDebugLevel(), 5);
    const auto link = Engine().GetDebuggerLink();
    ASSERT_NE(link, nullptr);
    Run("debug", {{"mode", "2"}});
    EXPECT_EQ(Engine().GetDebuggerLink(), link) << "one link only";
    EXPECT_EQ(Engine().GetDebugLevel(), 5) << "an absent level stays";
}

TEST_F(DebugTagTest, OnlyAPortFrom1024To49151StartsOrReplacesTheServer) {
    ASSERT_TRUE(BootStopped("[trophy]\n"));
    Run("debug", {{"server", "80"}});
    EXPECT_EQ(Engine().GetDebugServer(), nullptr);
    Run("debug", {{"server", "1024"}});
    const auto first = Engine().GetDebugServer();
    ASSERT_NE(first, nullptr);
    const struct {
        const char* port;
        bool starts;
    } kCases[] = {{"80", false}, {"49152", false}, {"-1", false}, {"0", false},
                  {"49151", true}, {"70000", true}};  // 70000 as 16 bits is 4464
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.port);
        const auto before = Engine().GetDebugServer();
        EXPECT_EQ(Run("debug", {{"server", c.port}}), "") << "never a message";
        EXPECT_EQ(Engine().GetDebugServer() != before, c.starts);
        EXPECT_NE(Engine().GetDebugServer(), nullptr);
    }
}

// Sends a request to 127.0.0.1:port while the engine polls its server; the answer.
std::string Ask(CVelmora& engine, uint16_t port, const std::string& request) {
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return "no connection";
    send(client, request.data(), request.size(), 0);
    std::string answer;
    // Until the head and as many body bytes as it announces have come.
    const auto complete = [&answer] {
        const size_t end = answer.find("\r\n\r\n");
        const size_t length = answer.find("Content-Length: ");
        return end != std::string::npos && length != std::string::npos &&
               answer.size() - end - 4 >= std::stoul(answer.substr(length + 16));
    };
    for (int round = 0; round < 20000 && !complete(); ++round) {
        engine.PollDebugServer();
        char bytes[4096];
        const ssize_t count = recv(client, bytes, sizeof bytes, MSG_DONTWAIT);
        if (count > 0) answer.append(bytes, static_cast<size_t>(count));
        usleep(100);
    }
    close(client);
    return answer;
}

// Whether one of the listeners answers Ask's IPv4 connection: on loopback a
// port that another process holds in IPv4 may still open on ::1 alone.
bool TakesIpv4Clients(const std::vector<platform::SocketHandle>& listeners) {
    for (const int listener : listeners) {
        sockaddr_in6 bound{};
        socklen_t size = sizeof bound;
        getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &size);
        if (bound.sin6_family == AF_INET || IN6_IS_ADDR_UNSPECIFIED(&bound.sin6_addr)) return true;
    }
    return false;
}

// Starts the debug server of the tag on a free port of its range; 0 when none listens.
uint16_t StartServer(DebugTagTest& test, CVelmora& engine, const char* root,
                     std::string (DebugTagTest::*run)(const std::string&,
                                                       std::initializer_list<std::pair<const char*, const char*>>)) {
    for (int attempt = 0; attempt < 10; ++attempt) {  // a port another test took is tried again
        // The system hands out ports above the tag's range: pick one inside it.
        const uint16_t candidate = static_cast<uint16_t>(20000 + (getpid() * 31 + attempt * 997) % 29000);
        const std::string text = std::to_string(candidate);
        (test.*run)("debug", {{"server", text.c_str()}, {"server_root", root}});
        if (!engine.GetDebugServer()) return 0;
        testing::internal::CaptureStderr();
        engine.PollDebugServer();
        testing::internal::GetCapturedStderr();
        if (TakesIpv4Clients(engine.GetDebugServer()->GetListeners())) return candidate;
    }
    return 0;
}

TEST_F(DebugTagTest, TheRemoteModeListensEverywhereAndLetsInWithTheToken) {
    CDynamicVariables::GetInstance()->SetBool("ini.DebugServerRemote", true);
    CDynamicVariables::GetInstance()->SetString("ini.DebugServerToken", "a-token-of-the-game");
    ASSERT_TRUE(BootStopped("[trophy]\n"));
    const uint16_t port = StartServer(*this, Engine(), "", &DebugTagTest::Run);
    ASSERT_NE(port, 0);
    sockaddr_in6 bound{};
    socklen_t size = sizeof bound;
    getsockname(Engine().GetDebugServer()->GetListeners()[0], reinterpret_cast<sockaddr*>(&bound), &size);
    EXPECT_TRUE(bound.sin6_family == AF_INET6 ? IN6_IS_ADDR_UNSPECIFIED(&bound.sin6_addr)
                                             : reinterpret_cast<sockaddr_in&>(bound).sin_addr.s_addr == INADDR_ANY);
    // Another host's name needs the token ("user:a-token-of-the-game" in Base64).
    const std::string host = Ask(Engine(), port, "GET /var/nosuch HTTP/1.1\r\nHost: far.example\r\n\r\n");
    EXPECT_EQ(host.substr(0, 14), "HTTP/1.1 401\r\n") << host;
    EXPECT_NE(host.find("\r\nWWW-Authenticate: Basic realm=\"debug server\"\r\n"), std::string::npos) << host;
    const std::string authorization = "Authorization: Basic dXNlcjphLXRva2VuLW9mLXRoZS1nYW1l\r\n";
    const std::string let = Ask(Engine(), port, "GET /var/nosuch HTTP/1.1\r\nHost: far.example\r\n" + authorization +
                                                    "\r\n");
    EXPECT_EQ(let.substr(0, 14), "HTTP/1.1 200\r\n") << let;
    // Another site's page still cannot post to it, whatever the browser sends with it.
    const std::string origin = Ask(Engine(), port,
                                   "POST /lua/f HTTP/1.1\r\nHost: far.example\r\nOrigin: http://evil.example\r\n" +
                                       authorization + "Content-Length: 5\r\n\r\nx = 1");
    EXPECT_EQ(origin.substr(0, 14), "HTTP/1.1 403\r\n") << origin;
}

TEST_F(DebugTagTest, ATooShortTokenKeepsTheServerOnThisMachineAndSaysWhy) {
    CDynamicVariables::GetInstance()->SetBool("ini.DebugServerRemote", true);
    CDynamicVariables::GetInstance()->SetString("ini.DebugServerToken", "short");
    ASSERT_TRUE(BootStopped("[trophy]\n"));
    std::string said;
    for (int attempt = 0; attempt < 10 && (!Engine().GetDebugServer() || Engine().GetDebugServer()->GetListeners().empty());
         ++attempt) {
        const std::string port = std::to_string(20000 + (getpid() * 37 + attempt * 991) % 29000);
        testing::internal::CaptureStderr();
        Run("debug", {{"server", port.c_str()}});
        Engine().PollDebugServer();
        said = testing::internal::GetCapturedStderr();
    }
    ASSERT_NE(Engine().GetDebugServer(), nullptr);
    ASSERT_FALSE(Engine().GetDebugServer()->GetListeners().empty()) << said;
    EXPECT_NE(said.find("DEBUG_SERVER_TOKEN is shorter than 16 characters"), std::string::npos) << said;
    EXPECT_EQ(said.find("every network interface"), std::string::npos) << said;
    for (const int listener : Engine().GetDebugServer()->GetListeners()) {
        sockaddr_in6 bound{};
        socklen_t size = sizeof bound;
        getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &size);
        EXPECT_TRUE(bound.sin6_family == AF_INET6
                        ? IN6_IS_ADDR_LOOPBACK(&bound.sin6_addr)
                        : reinterpret_cast<sockaddr_in&>(bound).sin_addr.s_addr == htonl(INADDR_LOOPBACK));
    }
}

TEST_F(DebugTagTest, AnEmptyRootServesTheGameFolderAndItsPacksOnly) {
    PackLayout layout;
    Write("root.pfs", MakeTestPack({{"packed.txt", "from the pack"}}, layout));
    Write("loose.txt", "from the folder");
    ASSERT_TRUE(BootStopped("[trophy]\n"));
    Engine().SetDebug(1, 0);  // no debugger link: mode 2 would open the tool's names
    const uint16_t port = StartServer(*this, Engine(), "", &DebugTagTest::Run);
    ASSERT_NE(port, 0);
    const struct {
        const char* path;
        const char* answer;  // the end of the response
    } kCases[] = {
        {"/loose.txt", "\r\n\r\nfrom the folder"},
        {"/packed.txt", "\r\n\r\nfrom the pack"},
        {"/etc/passwd", "\r\n\r\n404 Not Found"},
        {"//etc/passwd", "\r\n\r\n404 Not Found"},
        {"/%2Fetc%2Fpasswd", "\r\n\r\n404 Not Found"},
        {"/..", "\r\n\r\n404 Not Found"},
        {"/:key/x", "\r\n\r\n404 Not Found"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        const std::string answer = Ask(Engine(), port, std::string("GET ") + c.path + " HTTP/1.1\r\n\r\n");
        EXPECT_TRUE(answer.size() >= std::strlen(c.answer) &&
                    answer.compare(answer.size() - std::strlen(c.answer), std::string::npos, c.answer) == 0)
            << answer;
    }
}

TEST_F(DebugTagTest, DebugprintWritesFileLineAndDataUpToTheLevel) {
    ASSERT_TRUE(BootStopped("[trophy]\n"));
    Engine().SetDebug(2, 1);
    EXPECT_EQ(Run("debugprint", {{"data", "no level"}}), "main.iet(4): no level\n");
    EXPECT_EQ(Run("debugprint", {{"data", "level one"}, {"level", "1"}}), "main.iet(4): level one\n");
    EXPECT_EQ(Run("debugprint", {{"data", "too verbose"}, {"level", "2"}}), "");
    Engine().SetDebug(0, 9);
    EXPECT_EQ(Engine().GetDebuggerText().find("silent"), std::string::npos);
    Run("debugprint", {{"data", "silent"}});
    EXPECT_EQ(Engine().GetDebuggerText().find("silent"), std::string::npos);
}

TEST_F(DebugTagTest, DebugreloadReadsTheScriptsAgainWithItsBoxUnlessAsked) {
    ASSERT_TRUE(BootStopped("[trophy a=1]\n"));
    for (const char* dialog : std::initializer_list<const char*>{"0", "1", nullptr}) {
        SCOPED_TRACE(dialog ? dialog : "(none)");
        Write("main.iet", std::string("[trophy edited=\"") + (dialog ? dialog : "none") + "\"]\n");
        testing::internal::CaptureStderr();
        if (dialog)
            Run("debugreload", {{"dialog", dialog}});
        else
            Run("debugreload", {});
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("デバッグ") != std::string::npos, dialog == nullptr || std::string(dialog) != "0") << said;
        EXPECT_EQ(Engine().GetScripts().at("main.iet")[0]->GetAttribute("edited"), dialog ? dialog : "none");
    }
}

TEST_F(DebugTagTest, CallnativeLoadsPluginsOfTheGameFolderOnly) {
    ASSERT_TRUE(BootStopped("[trophy]\n"));
    std::filesystem::create_directories(m_folder.Path() + "/plugins");
    std::filesystem::copy_file(VELMORA_TEST_PLUGIN, m_folder.Path() + "/plugins/test_plugin.so");
    std::filesystem::copy_file(VELMORA_TEST_PLUGIN, m_folder.Path() + "/down.dat");  // as a download could be
    EXPECT_EQ(Run("callnative", {{"module", "plugins\\test_plugin.DLL"}, {"method", "Echo"}, {"param", "hi"},
                                 {"result", "r"}}),
              "");
    EXPECT_EQ(Variables().GetString("r"), "echo:hi");
    const struct {
        std::string module;
        bool refused;  // else simply not found in the game folder
    } kCases[] = {
        {VELMORA_TEST_PLUGIN, true},       // absolute
        {"../plugins/test_plugin.so", true},
        {"plugins/../../x.so", true},
        {"c:\\plugins\\test_plugin.dll", true},
        {"libc.so", false},                // the system's libraries are not searched
        {"down.dat", true},                // no plug-in's name: no file the engine wrote
        {"", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.module);
        Variables().SetString("r", "old");
        testing::internal::CaptureStderr();
        const std::string log = Run("callnative", {{"module", c.module.c_str()}, {"method", "Echo"}, {"param", "x"},
                                                   {"result", "r"}});
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.find("ゲームフォルダの外のプラグインは読み込めません。") != std::string::npos, c.refused) << log;
        EXPECT_EQ(Variables().GetString("r"), "");
    }
    FreePluginDlls();
}

}  // namespace
}  // namespace velmora::test
