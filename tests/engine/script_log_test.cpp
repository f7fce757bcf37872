// The log: standard output in UTF-8 whatever the script charset, the Lua log
// filter, the 10240-byte message buffer and the bounded debugger-link text.
#include "engine_fixture.h"

namespace velmora::test {
namespace {

TEST_F(EngineTest, StandardOutputIsUtf8ForShiftJisGames) {
    g_charset = kCharsetShiftJis;
    ASSERT_TRUE(Boot("[a]\n"));
    Engine().SetDebug(1, 3);
    CScriptBlock tag("nosuchtag", 2);
    tag.SetAttribute("k", "\x82\xa0");  // "あ" in Shift_JIS
    testing::internal::CaptureStdout();
    Engine().ExecuteTag(tag, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "main.iet(2): [nosuchtag k=\"あ\"]\nmain.iet(2): [nosuchtag k=\"あ\"] 未知のタグ、または未定義のマクロです。\n");
}

TEST_F(EngineTest, LogFilterDropsLinesAndAFailingOneIsReported) {
    ASSERT_TRUE(Boot("[a]\n"));
    RunWithEngine(
        "e:setLogFilter(function(e, line) if line:find('boom') then error('filter broke') end\n"
        "  return line:find('drop') and 1 or 0 end)");
    NewLog();
    Engine().Log(1, "keep %d", 1);
    Engine().Log(1, "drop %d", 2);
    EXPECT_EQ(NewLog(), "keep 1\n");
    Engine().Log(1, "boom");
    Engine().Log(1, "drop after");  // the broken filter is gone
    const std::string log = NewLog();
    EXPECT_EQ(log.rfind("[Lua] LogFilter: ", 0), 0u) << log;
    EXPECT_NE(log.find("filter broke"), std::string::npos) << log;
    EXPECT_NE(log.find("\nboom\ndrop after\n"), std::string::npos) << log;
}

TEST_F(EngineTest, MessagesAreCutToTheLogBuffer) {
    ASSERT_TRUE(Boot("[a]\n"));
    NewLog();
    const std::string longText(20000, 'x');
    Engine().Log(1, "%s", longText.c_str());
    EXPECT_EQ(NewLog().size(), CVelmora::kLogBufferSize - 1 + 1);  // the buffer less its zero, and "\n"
}

TEST_F(EngineTest, DebuggerTextKeepsTheNewestWholeLines) {
    ASSERT_TRUE(Boot("[a]\n"));
    const std::string line(999, 'y');
    for (size_t i = 0; i < 2 * CVelmora::kDebuggerTextLimit / 1000 + 10; ++i) Engine().Log(1, "%s", line.c_str());
    const std::string& text = Engine().GetDebuggerText();
    EXPECT_LE(text.size(), CVelmora::kDebuggerTextLimit);
    EXPECT_GT(text.size(), CVelmora::kDebuggerTextLimit - 1000);
    EXPECT_EQ(text.size() % 1000, 0u);  // only whole lines
}

}  // namespace
}  // namespace velmora::test
