// Comparing script blocks and finding a saved block again in an edited script.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "resources/string_helpers.h"
#include "save/saved_position.h"
#include "script/velmora_parser.h"

namespace velmora {
namespace {

CScriptBlock Block(const std::string& name, int32_t line, std::vector<std::pair<std::string, std::string>> attributes) {
    CScriptBlock block(name, line);
    for (auto& [key, value] : attributes) block.SetAttribute(key, value);
    return block;
}

TEST(ScriptBlocksEqualTest, ComparesLineNameAndEveryAttributeButNotTheFile) {
    const CScriptBlock base = Block("lyc", 7, {{"id", "bg"}, {"file", "a.png"}});
    CScriptBlock otherFile = base;
    otherFile.SetSourceFile("elsewhere.lua");
    const struct {
        const char* what;
        CScriptBlock other;
        bool equal;
    } kCases[] = {
        {"the same", Block("lyc", 7, {{"file", "a.png"}, {"id", "bg"}}), true},
        {"another source file", otherFile, true},
        {"another line", Block("lyc", 8, {{"id", "bg"}, {"file", "a.png"}}), false},
        {"another name", Block("lyprop", 7, {{"id", "bg"}, {"file", "a.png"}}), false},
        {"another value", Block("lyc", 7, {{"id", "bg"}, {"file", "b.png"}}), false},
        {"one attribute more", Block("lyc", 7, {{"id", "bg"}, {"file", "a.png"}, {"x", "1"}}), false},
        {"one attribute less", Block("lyc", 7, {{"id", "bg"}}), false},
        {"another key, as many", Block("lyc", 7, {{"id", "bg"}, {"fil", "a.png"}}), false},
        {"an empty value for an absent key", Block("lyc", 7, {{"id", "bg"}, {"file", "a.png"}, {"left", ""}}), false},
        // The engine's own attributes (the reader's targets, a held position's distance) are not the tag's.
        {"an engine attribute more", Block("lyc", 7, {{"id", "bg"}, {"file", "a.png"}, {"\vindex", "4"}}), true},
        {"engine attributes only", Block("lyc", 7, {{"\va", "1"}, {"\vb", "2"}}), false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ScriptBlocksEqual(base, c.other), c.equal);
        EXPECT_EQ(ScriptBlocksEqual(c.other, base), c.equal);
    }
}

TEST(ScriptTagIndexTest, FindsTheSavedBlockWhereTheEditMovedIt) {
    // Line 3 gained two tags before the saved one; "t" 5 sits at index 4 and, further on, again at line 9.
    CScriptBlocks blocks;
    for (const CScriptBlock& block : {Block("t", 1, {{"n", "1"}}), Block("t", 2, {{"n", "2"}}), Block("x", 3, {}),
                                      Block("y", 3, {}), Block("t", 3, {{"n", "3"}}), Block("t", 5, {{"n", "5"}}),
                                      Block("t", 9, {{"n", "5"}}), Block("t", 5, {{"n", "5"}})})
        blocks.Append(block);
    const struct {
        const char* what;
        CScriptBlock saved;
        int32_t index;
        PositionRepair result;
        int32_t repaired;
    } kCases[] = {
        {"still in place", Block("t", 1, {{"n", "1"}}), 0, PositionRepair::kKept, 0},
        {"moved by two tags", Block("t", 3, {{"n", "3"}}), 2, PositionRepair::kMoved, 4},
        {"the first equal block from the top", Block("t", 5, {{"n", "5"}}), 1, PositionRepair::kMoved, 5},
        {"an equal block later in place wins", Block("t", 5, {{"n", "5"}}), 7, PositionRepair::kKept, 7},
        {"gone", Block("t", 4, {{"n", "4"}}), 3, PositionRepair::kFailed, 3},
        {"past the end of a shorter script", Block("t", 1, {{"n", "1"}}), 8, PositionRepair::kMoved, 0},
        {"gone, past the end", Block("t", 4, {{"n", "4"}}), 9, PositionRepair::kFailed, 9},
        {"negative", Block("t", 1, {{"n", "1"}}), -1, PositionRepair::kFailed, -1},
        // A held distance that no save of ours writes.
        {"a distance of 0", Block("t", 1, {{"n", "1"}, {kHeldAfter, "0"}}), 0, PositionRepair::kFailed, 0},
        {"a negative distance", Block("t", 1, {{"n", "1"}, {kHeldAfter, "-1"}}), 1, PositionRepair::kFailed, 1},
        {"a distance past the end", Block("t", 1, {{"n", "1"}, {kHeldAfter, "2147483647"}}), 1,
         PositionRepair::kFailed, 1},
        {"held two blocks before, with a tag of the game maker's between",
         Block("t", 1, {{"n", "1"}, {kHeldAfter, "2"}}), 2, PositionRepair::kFailed, 2},
        {"an occurrence of 0", Block("t", 5, {{"n", "5"}, {kHeldOccurrence, "0"}}), 5, PositionRepair::kFailed, 5},
        {"more equal tags before it than its line holds", Block("t", 3, {{"n", "3"}, {kHeldOccurrence, "1"}}), 4,
         PositionRepair::kFailed, 4},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        int32_t index = c.index;
        EXPECT_EQ(CScriptTagIndex(blocks).Repair(c.saved, index), c.result);
        EXPECT_EQ(index, c.repaired);
    }
    int32_t index = 0;
    const CScriptBlocks empty;
    EXPECT_EQ(CScriptTagIndex(empty).Repair(Block("t", 1, {}), index), PositionRepair::kFailed);
}

CScriptBlocks Parse(const std::string& text) {
    CVelmoraParser parser(nullptr);
    parser.SetCharset(kCharsetUtf8);
    parser.SetSource(text.c_str());
    parser.Parse();
    return std::move(parser.GetBlocks());
}

// Each line lowered by the reader: an if chain, a loop, nested blocks, a
// call with an [if] after it, twin tags on one line, and two jumps that end
// the file.
const char kLowered[] =
    "[if estimate=0][a][elseif estimate=1][b][else][c][/if][d]\n"
    "[loop estimate=0][e][/loop][f]\n"
    "[if estimate=2][g][if estimate=3][h][else][i][/if][/if]\n"
    "[call label=k][if estimate=4][m][/if]\n"
    "[if estimate=7][n][else][o][/if][if estimate=7][n][else][o][/if]\n"
    "[loop estimate=5][loop estimate=6][j][/loop][/loop]\n";

TEST(ScriptTagIndexTest, EveryPositionOfALoweredScriptFollowsTagsAddedOnAnEarlierLine) {
    // Two tags at the end of line 1 move every block after them by two and
    // every target the reader wrote; no line moves.
    const CScriptBlocks saved = Parse(std::string("[start]\n") + kLowered);
    const CScriptBlocks edited = Parse(std::string("[start][x][y]\n") + kLowered);
    ASSERT_EQ(edited.size(), saved.size() + 2);
    for (int32_t position = 0; position <= static_cast<int32_t>(saved.size()); ++position) {
        SCOPED_TRACE(position < static_cast<int32_t>(saved.size()) ? saved.Get(position).ToString() : "the end");
        const CScriptBlock held = HeldBlock(saved, position);
        EXPECT_GT(held.GetLine(), 0);  // a tag the game maker wrote, also for the reader's jumps and the end
        int32_t index = position;
        EXPECT_EQ(CScriptTagIndex(saved).Repair(held, index), PositionRepair::kKept);
        EXPECT_EQ(index, position);
        EXPECT_EQ(CScriptTagIndex(edited).Repair(held, index),
                  position == 0 ? PositionRepair::kKept : PositionRepair::kMoved);
        EXPECT_EQ(index, position == 0 ? 0 : position + 2);
    }
}

TEST(ScriptTagIndexTest, APositionAfterATagThatIsGoneIsKept) {
    // The position on the jump that [else] becomes, held by [a] before it.
    const CScriptBlocks saved = Parse("[if estimate=1][a][else][b][/if]\n");
    ASSERT_EQ(saved.GetName(2), kJumpTag);
    const CScriptBlock held = HeldBlock(saved, 2);
    EXPECT_EQ(held.GetName(), "a");
    const struct {
        const char* what;
        const char* script;
        PositionRepair result;
        int32_t index;
    } kCases[] = {
        {"its tag changed", "[x][y][if estimate=1][a n=1][else][b][/if]\n", PositionRepair::kFailed, 2},
        {"a tag added just after it, which runs next", "[x][y][if estimate=1][a][z][else][b][/if]\n",
         PositionRepair::kMoved, 4},
        {"the [else] gone", "[x][y][if estimate=1][a][/if][b]\n", PositionRepair::kMoved, 4},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        int32_t index = 2;
        EXPECT_EQ(CScriptTagIndex(Parse(c.script)).Repair(held, index), c.result);
        EXPECT_EQ(index, c.index);
    }
    EXPECT_EQ(HeldBlock(CScriptBlocks(), 0).GetLine(), 0);  // an empty script holds nothing
    EXPECT_EQ(HeldBlock(saved, static_cast<int32_t>(saved.size()) + 1).GetLine(), 0);  // nor a place beyond it
}

}  // namespace
}  // namespace velmora
