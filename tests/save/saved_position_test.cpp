// Comparing script blocks and finding a saved block again in an edited script.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "save/saved_position.h"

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
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ScriptBlocksEqual(base, c.other), c.equal);
        EXPECT_EQ(ScriptBlocksEqual(c.other, base), c.equal);
    }
}

TEST(RepairIndexTest, FindsTheSavedBlockWhereTheEditMovedIt) {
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
        {"past the end", Block("t", 1, {{"n", "1"}}), 8, PositionRepair::kFailed, 8},
        {"negative", Block("t", 1, {{"n", "1"}}), -1, PositionRepair::kFailed, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        int32_t index = c.index;
        EXPECT_EQ(RepairIndex(blocks, c.saved, index), c.result);
        EXPECT_EQ(index, c.repaired);
    }
    int32_t index = 0;
    EXPECT_EQ(RepairIndex(CScriptBlocks(), Block("t", 1, {}), index), PositionRepair::kFailed);  // an empty script
}

}  // namespace
}  // namespace velmora
