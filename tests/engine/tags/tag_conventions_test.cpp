// What every tag handler relies on: the tag map, error lines, entering a run
// state, replays that never wait, and the page record.
#include <string>

#include "save/save_data.h"
#include "engine/engine_fixture.h"
#include "engine/tags/tag_attributes.h"

namespace velmora::test {
namespace {

constexpr char kUnknown[] = "未知のタグ、または未定義のマクロです。";

TEST_F(EngineTest, IgnoredNamesDoNothingAndNamesCompareExactly) {
    ASSERT_TRUE(Boot("[a]\n"));
    for (const char* name : {"lua", "statusbar", "vibrate", "purchase", "trophy"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Engine().HasTag(name));
        NewLog();
        CScriptBlock tag(name, 2);
        tag.SetAttribute("any", "1");
        Engine().ExecuteTag(tag, false);
        EXPECT_EQ(NewLog(), "main.iet(2): [" + std::string(name) + " any=\"1\"]\n");  // the trace alone
        EXPECT_EQ(Engine().GetCaret().m_status, kStateRun);
    }
    EXPECT_TRUE(Engine().GetSaveData().GetPageTags().empty());
    EXPECT_FALSE(Engine().HasTag("Trophy"));
    Engine().ExecuteTag(CScriptBlock("Trophy", 3), false);
    EXPECT_EQ(NewLog(), "main.iet(3): [Trophy]\nmain.iet(3): [Trophy] " + std::string(kUnknown) + "\n");
}

TEST_F(EngineTest, ErrorLinesNameWhereTheirTagCameFrom) {
    ASSERT_TRUE(Boot("[a]\n*sub\n[b]\n"));
    const struct {
        int32_t line;
        const char* sourceFile;
        const char* prefix;
    } kCases[] = {
        {5, "", "main.iet(5): "},          // a script line: the position's file
        {5, "chunk.lua", "chunk.lua(5): "},  // a kept copy (an event block): the file it stood in
        {-7, "chunk.lua", "chunk.lua(7): "},  // a tag from Lua: its own chunk and line
        {-7, "", ""},
        {0, "chunk.lua", ""},              // a tag the engine made
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        CScriptBlock tag("x", c.line);
        tag.SetSourceFile(c.sourceFile);
        (void)ReadAttribute(tag, "file");  // a plain read shows in the line
        NewLog();
        Engine().ReportScriptError(1, tag, "bad %d", 42);
        EXPECT_EQ(NewLog(), std::string(c.prefix) + "[x file=\"\"] bad 42\n");
    }
    ASSERT_FALSE(Engine().Call("main.iet", "sub"));
    NewLog();
    Engine().ReportScriptError(1, CScriptBlock("x", 3), "inside");
    EXPECT_EQ(NewLog(), "  main.iet(3): [x] inside\n");  // two blanks per call
}

TEST_F(EngineTest, ErrorLinesPassTheDebugLevel) {
    ASSERT_TRUE(Boot("[a]\n"));
    const struct {
        int32_t mode;
        int32_t level;
        const char* written;  // of levels 1 (errors), 2 (text too long), 3 (notices)
    } kCases[] = {
        {2, 3, "[x] 1\n[x] 2\n[x] 3\n"}, {2, 2, "[x] 1\n[x] 2\n"}, {2, 1, "[x] 1\n"}, {2, 0, ""}, {0, 3, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " level " << c.level);
        Engine().SetDebug(c.mode, c.level);
        NewLog();
        for (int32_t level = 1; level <= 3; ++level)
            Engine().ReportScriptError(level, CScriptBlock("x", 0), "%d", level);
        EXPECT_EQ(NewLog(), c.written);
    }
}

TEST_F(EngineTest, EnteringARunStateSkipsHooksAndSavingAndNeverHappensWhileLoading) {
    ASSERT_TRUE(Boot("[a]\n"));
    Engine().SetHookName(LuaHook::kOnClickWaitIn, "nosuchfunction");  // would log its failure if called
    NewLog();
    Engine().EnterRunState(kStateClickWait);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateClickWait);
    EXPECT_EQ(Engine().GetCaret().m_previousStatus, kStateRun);
    EXPECT_EQ(NewLog(), "");
    EXPECT_EQ(Engine().GetHookName(LuaHook::kOnClickWaitIn), "nosuchfunction");
    Engine().EnterRunState(kStateWait);
    EXPECT_EQ(Engine().GetCaret().m_previousStatus, kStateClickWait);

    Engine().GetCaret().m_status = kStateLoading;
    Engine().GetCaret().m_previousStatus = kStateRun;
    Engine().EnterRunState(kStateWait);
    Engine().SetState(kStateClickWait);
    Engine().ExecuteTag(CScriptBlock("@", 1), true);  // a replayed click wait
    EXPECT_EQ(Engine().GetCaret().m_status, kStateLoading);
    EXPECT_EQ(Engine().GetCaret().m_previousStatus, kStateRun);
}

TEST_F(EngineTest, RecordedTagsJoinTheCurrentPageUnlessReplayed) {
    ASSERT_TRUE(Boot("[a]\n"));
    CScriptBlock tag("print", 4);
    tag.SetAttribute("text", "hello");
    Engine().RecordTag(tag, false);
    Engine().RecordTag(tag, true);
    auto& pages = Engine().GetSaveData().GetPageTags();
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[""].size(), 1u);  // the default message layer
    EXPECT_EQ(pages[""][0].ToString(), "[print text=\"hello\"]");
    ASSERT_FALSE(Engine().Boot(false));  // a boot forgets the record
    EXPECT_TRUE(Engine().GetSaveData().GetPageTags().empty());
}

}  // namespace
}  // namespace velmora::test
