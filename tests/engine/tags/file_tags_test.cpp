// "file" copies out of the packs, deletes and clears the pack caches;
// "httpget" and "httppost" wait in run state 8 for a request to a local peer.
#include <filesystem>
#include <fstream>
#include <string>

#include "child_process.h"
#include "net/local_server.h"
#include "platform/file_system.h"
#include "net/velmora_http.h"
#include "resources/pack_writer.h"
#include "engine/engine_fixture.h"

namespace velmora::test {
namespace {

std::string ReadDisk(const std::string& path) {
    // The whole file is read as bytes; a path that cannot be opened yields "".
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Bytes of every value, more than one copy block long.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    // A fixed seed means the same size always gives the same bytes, so 521 can compare against a
    // fresh Pattern of that size.
    uint32_t seed = 7;
    // A 32-bit linear congruential step; the top 8 bits of each state become one byte, so the
    // bytes cover the full 0 to 255 range.
    for (char& byte : bytes) byte = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    return bytes;
}

class FileTagTest : public EngineTest {
protected:
    // Runs one "file" tag with space-separated key=value attributes and
    // returns what it logged after its trace line.
    std::string Run(const std::string& attributes) {
        CScriptBlock tag("file", 1);
        std::vector<std::string> pairs;
        // Pairs are split on spaces, so no value given through Run can contain a space.
        SplitStringSimple(attributes.c_str(), pairs, " ", kCharsetUtf8);
        for (const std::string& pair : pairs) {
            const size_t equals = pair.find('=');
            // Each pair these tests pass has an '='. The key is what comes before it and the value
            // is what comes after.
            tag.SetAttribute(pair.substr(0, equals), pair.substr(equals + 1));
        }
        Engine().ExecuteTag(tag, false);
        const std::string log = NewLog();
        // The first log line is the tag's trace and is cut off. With no newline at all, find gives
        // npos, and npos + 1 wraps to 0, so the whole log is returned.
        return log.substr(log.find('\n') + 1);
    }
};

TEST_F(FileTagTest, CopyWritesPackEntriesOutWholeIntoNewFolders) {
    // (1 << 20) * 2 + 12345 = 2097152 + 12345 = 2109497 bytes.
    const std::string big = Pattern((1 << 20) * 2 + 12345);  // two full blocks and a rest
    PackLayout layout;
    // The entry is stored under a backslash name, yet the copy at 515 finds it through
    // "data/big.bin" with a forward slash.
    Write("root.pfs", MakeTestPack({{"data\\big.bin", big}, {"empty.txt", ""}, {"exact.bin", Pattern(1 << 20)}},
                                   layout));
    ASSERT_TRUE(Boot("[trophy]\n"));
    // NewLog drops what the boot logged, so Run returns only the tag's own output.
    NewLog();
    EXPECT_EQ(Run("command=copy src=data/big.bin dst=out/deep/big.bin"), "");
    EXPECT_TRUE(ReadDisk("out/deep/big.bin") == big);  // no dump of megabytes
    EXPECT_EQ(Run("command=copy src=empty.txt dst=out/empty.txt"), "");
    // An empty entry still produces a file, of size 0.
    EXPECT_TRUE(std::filesystem::exists("out/empty.txt"));
    EXPECT_EQ(std::filesystem::file_size("out/empty.txt"), 0u);
    // An entry exactly 1 << 20 bytes long, a size with no rest after full blocks.
    EXPECT_EQ(Run("command=copy src=exact.bin dst=exact.bin"), "");
    EXPECT_TRUE(ReadDisk("exact.bin") == Pattern(1 << 20));
    // The loose copy now wins over the pack entry of the same name.
    Write("data/big.bin", "loose");
    EXPECT_EQ(Run("command=copy src=data/big.bin dst=out/deep/big.bin"), "");
    EXPECT_EQ(ReadDisk("out/deep/big.bin"), "loose");
}

TEST_F(FileTagTest, CopyFailuresAreReportedAndLeaveTheOldDestinationWhole) {
    PackLayout layout;
    // An entry whose directory promises more bytes than the pack holds does not open.
    Write("root.pfs", MakeTestPack({{"short.bin", "abc", std::nullopt, 5000}}, layout));
    ASSERT_TRUE(Boot("[trophy]\n"));
    Write("old.bin", "old contents");
    // A plain file stands where a copy into "blocker/" would need a folder.
    Write("blocker", "a file where a folder would have to be");
    NewLog();
    const struct {
        const char* attributes;
        const char* message;
    } kCases[] = {
        {"command=copy src=nosuch.bin dst=old.bin", "ファイルが見つかりません。"},
        {"command=copy src=short.bin dst=old.bin", "ファイルが見つかりません。"},
        {"command=copy src=main.iet dst=blocker/old.bin", "書き込み先ファイルが作成できません。"},
        {"command=copy src=main.iet dst=../outside.bin", "書き込み先ファイルが作成できません。"},
        {"command=copy src=main.iet dst=/tmp/velmora-outside.bin", "書き込み先ファイルが作成できません。"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.attributes);
        const std::string log = Run(c.attributes);
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        // After every failed case, the old destination still holds its full old contents.
        EXPECT_EQ(ReadDisk("old.bin"), "old contents");
    }
    EXPECT_FALSE(std::filesystem::exists("../outside.bin"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/velmora-outside.bin"));
    // Nothing but the target is left behind: no temporary files.
    size_t files = 0;
    // Only regular files in the test folder are counted, so a leftover temporary file would raise
    // the count.
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 4u);  // main.iet, root.pfs, old.bin, blocker
}

TEST_F(FileTagTest, ACopyPastTheFileSizeLimitIsReportedAndKeepsTheOldFile) {
    // The source is two copy blocks long, so the copy writes past the limit set at 567.
    Write("root.pfs", MakeTestPack({{"big.bin", Pattern(2 * kCopyBlock)}}, PackLayout{}));
    ASSERT_TRUE(Boot("[trophy]\n"));
    Write("old.bin", "old contents");
    NewLog();
    // The file-size limit is applied inside RunInChild, so it never touches the test process. The
    // lambda's result is expected back as "exit 0".
    const std::string end = RunInChild([this] {
        platform::IgnoreFileSizeLimitSignal();  // as the engine does at its start
        // The limit is half a block. Exit 2 means the limit could not be set; exit 1 means the
        // copy did not report the expected message.
        if (!LimitFileSize(kCopyBlock / 2)) return 2;
        return Run("command=copy src=big.bin dst=old.bin").find("書き込み先ファイルが作成できません。") !=
                       std::string::npos
                   ? 0
                   : 1;
    });
    EXPECT_EQ(end, "exit 0");
    EXPECT_EQ(ReadDisk("old.bin"), "old contents");
}

TEST_F(FileTagTest, OtherCommandsDeletesAndCacheClearingSayNothing) {
    ASSERT_TRUE(Boot("[trophy]\n"));
    Write("victim.txt", "x");
    NewLog();
    // A command in capitals and a missing command do nothing, and so does deleting a file that
    // does not exist. None of these, nor a delete or "clear_cache", logs anything.
    for (const char* attributes : {"command=COPY src=main.iet dst=a.txt", "src=main.iet dst=a.txt",
                                   "command=delete target=nosuch.txt", "command=delete target=victim.txt",
                                   "command=clear_cache"}) {
        SCOPED_TRACE(attributes);
        EXPECT_EQ(Run(attributes), "");
    }
    // Neither copy wrote "a.txt", while the delete did remove "victim.txt".
    EXPECT_FALSE(std::filesystem::exists("a.txt"));
    EXPECT_FALSE(std::filesystem::exists("victim.txt"));
}

// A delete that would leave the game folder (by "..", an absolute name or a
// folder that is a link leading out) keeps the file and says why, as a copy
// there does; a link within the game folder leads inside and is followed.
TEST_F(FileTagTest, ADeleteOutOfTheGameFolderKeepsTheFileAndSaysWhy) {
    ASSERT_TRUE(Boot("[trophy]\n"));
    // This folder lies next to the test folder, outside the game folder. It is removed at 621.
    std::filesystem::create_directory("../outside-file-tag");
    const std::string outside = std::filesystem::absolute("../outside-file-tag").string();
    Write("../outside-file-tag/victim.txt", "outside the game folder");
    // "link" leads out of the game folder, while "near" at 601 points at "inside" within it.
    std::filesystem::create_directory_symlink("../outside-file-tag", "link");
    Write("inside/kept.txt", "x");
    std::filesystem::create_directory_symlink("inside", "near");
    NewLog();
    const struct {
        std::string target;
        const char* reason;
    } kCases[] = {
        {"../outside-file-tag/victim.txt", "its name leaves the folder it belongs to"},
        {outside + "/victim.txt", "its name leaves the folder it belongs to"},
        {"link/victim.txt", "a folder of its name is a symbolic link that leads outside the folder it belongs to"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.target);
        // The expected log line is the script position, the tag with its attributes quoted, and
        // then the reason.
        EXPECT_EQ(Run("command=delete target=" + c.target),
                  "main.iet(1): [file command=\"delete\" target=\"" + c.target +
                      "\"] the file is not deleted, since " + c.reason + "\n");
        EXPECT_EQ(ReadDisk("../outside-file-tag/victim.txt"), "outside the game folder");
    }
    // A copy through the outward link fails, just as the deletes through it do.
    EXPECT_NE(Run("command=copy src=main.iet dst=link/copy.txt").find("書き込み先ファイルが作成できません。"), std::string::npos);
    // A link that leads inside the game folder is followed, so "kept.txt" really is deleted.
    EXPECT_EQ(Run("command=delete target=near/kept.txt"), "");
    EXPECT_FALSE(std::filesystem::exists("inside/kept.txt"));
    std::filesystem::remove_all("../outside-file-tag");
}

TEST_F(FileTagTest, ClearCacheMakesTheNextOpenReadThePacksAgain) {
    PackLayout layout;
    Write("root.pfs", MakeTestPack({{"a.txt", "first"}}, layout));
    ASSERT_TRUE(Boot("[trophy]\n"));
    NewLog();
    // b.txt is not in the first pack, so the copy reports that the file is missing.
    EXPECT_EQ(Run("command=copy src=b.txt dst=b.out").find("ファイルが見つかりません。") != std::string::npos, true);
    ASSERT_EQ(Run("command=copy src=a.txt dst=a.out"), "");
    // The pack is rewritten under the same name with a new entry, b.txt.
    Write("root.pfs", MakeTestPack({{"a.txt", "second"}, {"b.txt", "new"}}, layout));
    // Until the caches are cleared, the mounted directory of the old pack answers.
    EXPECT_NE(Run("command=copy src=b.txt dst=b.out"), "");
    EXPECT_EQ(Run("command=clear_cache"), "");
    // After "clear_cache", the next open reads the rewritten pack and finds b.txt.
    EXPECT_EQ(Run("command=copy src=b.txt dst=b.out"), "");
    EXPECT_EQ(ReadDisk("b.out"), "new");
}

class HttpTagTest : public EngineTest {
protected:
    void SetUp() override {
        // The server started with the fixture serves the "served" folder. The file is written
        // here, before any request asks for it.
        Write("served/page.txt", "hello from the peer");
        // A port of 0 means the server did not start, and the message names python3 as the cause.
        ASSERT_NE(m_server.Port(), 0) << "python3 did not start";
    }
    // The tag built here is an "httpget" whose answer goes into the variables "code" and "data".
    // Tests rename it or add attributes to reuse it.
    CScriptBlock Get(const std::string& path) {
        CScriptBlock tag("httpget", 3);
        tag.SetAttribute("url", m_server.Url(path));
        tag.SetAttribute("varname_code", "code");
        tag.SetAttribute("varname_data", "data");
        return tag;
    }
    // Frames until the script no longer waits for the request (bounded).
    void WaitForRequest() {
        // The wait is bounded at 20000 frames with about 1 ms of sleep each, so roughly 20 s at
        // most.
        for (int frame = 0; frame < 20000 && Engine().GetCaret().m_status == kStateHttp; ++frame) {
            // Update(0) advances a frame without game time and lets the engine pick up a finished
            // request.
            Engine().Update(0);
            // The thread sleeps only while the request is still waited on, so a finished wait ends
            // the loop at once.
            if (Engine().GetCaret().m_status == kStateHttp) usleep(1000);
        }
    }

    // m_folder belongs to the base class, so it is already built when this member starts the
    // server on its "served" subfolder.
    LocalServer m_server{LocalServer::FileServer(m_folder.Path() + "/served")};
};

TEST_F(HttpTagTest, ARequestWaitsInStateEightAndASecondOneIsDropped) {
    ASSERT_TRUE(BootStopped("[trophy]\n"));
    // The run state is set first, so the test can check that the request remembers it as the state
    // to return to.
    Engine().GetCaret().m_status = kStateRun;
    // A nonzero cancel value shows that starting a request resets it to 0.
    Variables().SetInt("s.http.cancel", 5);
    Engine().ExecuteTag(Get("/page.txt"), false);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateHttp);
    EXPECT_EQ(Engine().GetCaret().m_previousStatus, kStateRun);
    EXPECT_EQ(Variables().GetInt("s.http.cancel"), 0);
    // A second request while the first runs: the wait and its way back stay.
    Variables().SetInt("s.http.cancel", 0);
    CScriptBlock second = Get("/page.txt");
    second.SetAttribute("varname_code", "code2");
    // The second request is dropped. The wait and the remembered state stay those of the first,
    // and "code2" is never set, which 682 checks.
    Engine().ExecuteTag(second, false);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateHttp);
    EXPECT_EQ(Engine().GetCaret().m_previousStatus, kStateRun);
    WaitForRequest();
    EXPECT_NE(Engine().GetCaret().m_status, kStateHttp);
    EXPECT_EQ(Variables().GetInt("code"), 200);
    EXPECT_EQ(Variables().GetString("data"), "hello from the peer");
    EXPECT_EQ(Variables().Find("code2"), nullptr);
}

TEST_F(HttpTagTest, DebugSkipSendsNothingAndALoadKeepsItsState) {
    ASSERT_TRUE(BootStopped("[trophy]\n"));
    Engine().GetCaret().m_status = kStateRun;
    // A nonzero debug skip target makes the tag send nothing. The state stays run, the cancel
    // value stays 3, and nothing is pending.
    Engine().SetDebugSkipTarget(5);
    Variables().SetInt("s.http.cancel", 3);
    Engine().ExecuteTag(Get("/page.txt"), false);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateRun);
    EXPECT_EQ(Variables().GetInt("s.http.cancel"), 3);
    EXPECT_FALSE(Engine().GetHttp().IsPending());
    Engine().SetDebugSkipTarget(0);

    // While loading, the request is sent and pending, but the status stays loading instead of
    // switching to the wait state.
    Engine().GetCaret().m_status = kStateLoading;
    Engine().ExecuteTag(Get("/page.txt"), false);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateLoading);
    EXPECT_TRUE(Engine().GetHttp().IsPending());
}

TEST_F(HttpTagTest, ADownloadGoesIntoItsFileAndACancelEndsTheWait) {
    ASSERT_TRUE(BootStopped("[trophy]\n"));
    Engine().GetCaret().m_status = kStateRun;
    CScriptBlock download = Get("/page.txt");
    // With "filename", the body is written to this path inside the game folder, and "code" is
    // still set.
    download.SetAttribute("filename", "downloads/page.txt");
    Engine().ExecuteTag(download, false);
    WaitForRequest();
    EXPECT_EQ(Variables().GetInt("code"), 200);
    std::ifstream file(m_folder.Path() + "/downloads/page.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "hello from the peer");

    // The script gives up before the answer: no result, and the script goes on.
    Engine().GetCaret().m_status = kStateRun;
    CScriptBlock cancelled = Get("/page.txt");
    cancelled.SetAttribute("varname_code", "cancelled");
    Engine().ExecuteTag(cancelled, false);
    ASSERT_EQ(Engine().GetCaret().m_status, kStateHttp);
    // Setting the cancel variable to 1, then one Update, ends the wait without a result. The
    // variable is left at 1 for the script to read.
    Variables().SetInt("s.http.cancel", 1);
    Engine().Update(0);
    EXPECT_NE(Engine().GetCaret().m_status, kStateHttp);
    EXPECT_FALSE(Engine().GetHttp().IsPending());
    EXPECT_EQ(Variables().Find("cancelled"), nullptr);
    EXPECT_EQ(Variables().GetInt("s.http.cancel"), 1) << "left as the script set it";
}

TEST_F(HttpTagTest, HttppostSendsItsFieldsThroughTheSameWait) {
    ASSERT_TRUE(BootStopped("[trophy]\n"));
    Engine().GetCaret().m_status = kStateRun;
    CScriptBlock post = Get("/page.txt");
    // The same tag, renamed to "httppost", goes through the same wait state.
    post.SetName("httppost");
    // key0 and value0 form one field of the post.
    post.SetAttribute("key0", "a");
    post.SetAttribute("value0", "1");
    Engine().ExecuteTag(post, false);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateHttp);
    WaitForRequest();
    // The standard library's file server answers POST with 501.
    EXPECT_EQ(Variables().GetInt("code"), 501);
}

}  // namespace
}  // namespace velmora::test
