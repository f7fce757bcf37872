// The self-repair of a load: saved positions follow their blocks through
// edits of their scripts, and what cannot be found is logged and kept.
#include <gtest/gtest.h>

#include <string>

#include "engine/save/save_fixture.h"
#include "script/script_blocks.h"

namespace velmora::test {
namespace {

// Twelve lines of one tag each: line k holds [t n=k] at index k - 1.
std::string Lines(int count) {
    std::string text;
    for (int line = 1; line <= count; ++line) text += "[t n=" + std::to_string(line) + "]\n";
    return text;
}

class PositionRepairTest : public SaveTest {
protected:
    // Saves with main.iet's position at index 10 on the call stack and the
    // current one in sub.iet before [c], then edits the scripts and loads
    // in a new engine, as the game's next run would.
    std::string SaveEditAndLoad(const std::string& main, const std::string& sub) {
        ResetEngine();
        Write("sub.iet", "*here\n[b]\n[c]\n");
        EXPECT_TRUE(BootStopped(Lines(12)));
        Engine().GetCaret().m_index = 10;
        EXPECT_FALSE(Engine().Call("sub", "here"));
        Engine().GetCaret().m_index = SubIndexOfC();
        return LoadEdited(Record(), main, sub);
    }
    std::string LoadEdited(const std::string& record, const std::string& main, const std::string& sub) {
        Write("main.iet", main);
        if (!sub.empty()) Write("sub.iet", sub);
        ResetEngine();
        EXPECT_FALSE(Engine().Boot(false));
        NewLog();
        Read(record, false);
        return NewLog();
    }
    int32_t SubIndexOfC() {
        const auto& blocks = Engine().GetScripts().at("sub.iet");
        for (size_t i = 0; i < blocks.size(); ++i)
            if (blocks.GetName(i) == "c") return static_cast<int32_t>(i);
        ADD_FAILURE() << "no [c]";
        return 0;
    }
};

// The failure line of a position in file at index, held by the tag name of line.
std::string Failed(const std::string& file, int index, const std::string& name, int line) {
    const std::string at = std::to_string(index);
    return "  ロードデータの自己修復に失敗しました file:" + file + " index:" + at + " (the tag it was saved by, [" +
           name + "] of line " + std::to_string(line) + ", is no longer in " + file +
           " with that line and those attributes: the position is kept at index " + at + " as it was)\n";
}

TEST_F(PositionRepairTest, EachPositionIsKeptMovedOrLoggedAsLost) {
    const std::string kMoved = "ロードデータを自己修復しました file:";
    std::string twoTagsOnLine3 = Lines(12);
    twoTagsOnLine3.insert(twoTagsOnLine3.find("[t n=3]"), "[x][y]");
    std::string line11Changed = Lines(12);
    line11Changed.replace(line11Changed.find("[t n=11]"), 8, "[t n=eleven]");
    const struct {
        const char* what;
        std::string main;
        std::string sub;
        std::string log;
        int32_t mainIndex;
        int32_t subIndexAfterC;  // the current index minus that of [c] after the load
    } kCases[] = {
        {"unchanged", Lines(12), "*here\n[b]\n[c]\n", "", 10, 0},
        {"two tags added before it on an earlier line", twoTagsOnLine3, "*here\n[b]\n[c]\n",
         "  " + kMoved + "main.iet index:10->12\n", 12, 0},
        {"its line changed", line11Changed, "*here\n[b]\n[c]\n", Failed("main.iet", 10, "t", 11), 10, 0},
        {"the script got shorter", Lines(5), "*here\n[b]\n[c]\n", Failed("main.iet", 10, "t", 11), 10, 0},
        // The current position is repaired as well, after the call stack.
        {"the current position moved", twoTagsOnLine3, "*here\n[b]\n[a][c]\n",
         "  " + kMoved + "main.iet index:10->12\n  " + kMoved + "sub.iet index:1->2\n", 12, 0},
        {"the current block is gone", Lines(12), "*here\n[b]\n[d]\n", Failed("sub.iet", 1, "c", 3), 10,
         -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SaveEditAndLoad(c.main, c.sub), c.log);
        ASSERT_EQ(Engine().GetCallStack().size(), 1u);
        EXPECT_EQ(Engine().GetCallStack()[0].m_file, "main.iet");
        EXPECT_EQ(Engine().GetCallStack()[0].m_index, c.mainIndex);
        const int32_t current = c.subIndexAfterC == 0 ? SubIndexOfC() : 1;
        EXPECT_EQ(Engine().GetCaret().m_index, current);
    }
}

TEST_F(PositionRepairTest, APositionOnAJumpOfTheReadersFollowsTheTagBeforeIt) {
    // The reader's jump at the end of the "if" branch has line 0: a position
    // on it is found again by [a], the tag it follows.
    const std::string script = "[if estimate=1]\n[a]\n[else]\n[b]\n[/if]\n[c]\n";
    ASSERT_TRUE(BootStopped(script));
    const auto& blocks = Engine().GetScripts().at("main.iet");
    ASSERT_EQ(blocks.GetName(2), kJumpTag);
    Engine().GetCaret().m_index = 2;
    EXPECT_EQ(LoadEdited(Record(), "[x][y]" + script, ""), "ロードデータを自己修復しました file:main.iet index:2->4\n");
    EXPECT_EQ(Engine().GetCaret().m_index, 4);
}

TEST_F(PositionRepairTest, AScriptEditedWhileTheGameRunsIsReadAgainWhenOnlyWhereABlockEndsMoved) {
    // The same tags on one line, the [/if] moved past [b]: only the reader's
    // target of the [if] differs, and the game must not run the old one.
    ASSERT_TRUE(BootStopped("[if estimate=0][a][/if][b]\n"));
    const std::string record = Record();
    Write("main.iet", "[if estimate=0][a][b][/if]\n");
    Read(record, false);
    EXPECT_EQ(Engine().GetScripts().at("main.iet").Get(0).GetAttribute(kJumpIndex), "3");
}

TEST_F(PositionRepairTest, APositionReturnedToIsNotMovedBackToItsOlderBlock) {
    // A save inside a call gives the caller's position its block; after the
    // return the script goes on, and the next save must not send it back there.
    Write("sub.iet", "*here\n[b]\n");
    ASSERT_TRUE(BootStopped(Lines(12)));
    Engine().GetCaret().m_index = 2;
    ASSERT_FALSE(Engine().Call("sub", "here"));
    (void)Record();
    ASSERT_FALSE(Engine().Return());
    Engine().GetCaret().m_index = 6;
    EXPECT_EQ(LoadEdited(Record(), Lines(12), ""), "");
    EXPECT_EQ(Engine().GetCaret().m_index, 6);
}

}  // namespace
}  // namespace velmora::test
