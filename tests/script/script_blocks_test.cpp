// The compact store of a file's blocks gives back what was put in.
#include "script/script_blocks.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace velmora {
namespace {

CScriptBlock Block(const std::string& name, int32_t line, const CScriptBlock::Attributes& attributes = {}) {
    CScriptBlock block(name, line);
    block.SetAttributes(attributes);
    return block;
}

void ExpectSame(const CScriptBlock& read, const CScriptBlock& written) {
    EXPECT_EQ(read.GetName(), written.GetName());
    EXPECT_EQ(read.GetLine(), written.GetLine());
    EXPECT_EQ(read.GetAttributes(), written.GetAttributes());
    EXPECT_EQ(read.GetSourceFile(), "");
}

TEST(ScriptBlocks, BlocksComeBackAsTheyWent) {
    std::string manyBytes;
    for (int b = 0; b < 256; ++b) manyBytes += static_cast<char>(b);  // NULs and high bytes included
    CScriptBlock::Attributes wide;
    for (int i = 0; i < 300; ++i) wide["key" + std::to_string(i)] = std::to_string(i);  // counts past one varint byte
    const std::vector<CScriptBlock> kBlocks = {
        Block("", 0),
        Block("@", 1),
        Block("lyc", 12, {{"file", "image/bg"}, {"id", "立ち絵"}, {"x", "0"}}),
        Block("print", INT32_MAX, {{"data", manyBytes}}),
        Block("wait", -1, {{"time", "100"}}),       // a negative line, as a compiled file may give
        Block("wait", INT32_MIN, {{"", ""}}),       // an empty key and value
        Block("t", 64, {{"\xE3\x81\x82", "1"}, {"A", "2"}, {"z", "3"}}),  // kept in byte-wise order
        Block("lua", 5, {{"script", std::string(3u << 20, 'x')}}),  // longer than any chunk
        Block("wide", 7, wide),
    };
    CScriptBlocks blocks;
    for (const CScriptBlock& block : kBlocks) blocks.Append(block);
    ASSERT_EQ(blocks.size(), kBlocks.size());
    for (size_t i = 0; i < kBlocks.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSame(blocks.Get(i), kBlocks[i]);
        EXPECT_EQ(blocks.GetName(i), kBlocks[i].GetName());
        EXPECT_EQ(blocks.GetLine(i), kBlocks[i].GetLine());
        EXPECT_EQ(blocks[i]->ToString(), kBlocks[i].ToString());
    }
    EXPECT_EQ(blocks.Get(6).GetAttributes().begin()->first, "A");
}

TEST(ScriptBlocks, ManyBlocksAndNamesAcrossChunks) {
    // Enough blocks for many chunks, and names whose numbers take two and three varint bytes.
    CScriptBlocks blocks;
    const int kCount = 40000;
    for (int i = 0; i < kCount; ++i)
        blocks.Append(Block("tag" + std::to_string(i % 20000), i, {{"k" + std::to_string(i % 300), std::to_string(i)}}));
    ASSERT_EQ(blocks.size(), static_cast<size_t>(kCount));
    int checked = 0;
    for (const auto& block : blocks) {
        const int i = checked++;
        ASSERT_EQ(block->ToString(), "[tag" + std::to_string(i % 20000) + " k" + std::to_string(i % 300) + "=\"" +
                                         std::to_string(i) + "\"]");
        ASSERT_EQ(block->GetLine(), i);
    }
    EXPECT_EQ(checked, kCount);
    EXPECT_EQ(blocks.back()->GetLine(), kCount - 1);
}

TEST(ScriptBlocks, TargetsAndReplacedBlocks) {
    CScriptBlocks blocks;
    blocks.Append("if", 1, CScriptBlock::Attributes{{"exp", "1"}}, true);
    blocks.Append(kJumpTag, 0, CScriptBlock::Attributes{}, true);
    blocks.Append("x", 3, CScriptBlock::Attributes{{kJumpIndex, "written"}}, true);  // a script may write one itself
    blocks.Append("y", 4);                                                            // no slot
    EXPECT_EQ(blocks[0]->ToString(), "[if exp=\"1\"]");  // no target yet: no "\vindex"
    EXPECT_EQ(blocks[2]->GetAttribute(kJumpIndex), "written");

    blocks.SetTarget(0, 3);
    blocks.SetTarget(0, 4);  // a later target replaces the earlier one
    blocks.SetTarget(1, 0);
    blocks.SetTarget(2, 12);
    blocks.SetTarget(3, 7);
    EXPECT_EQ(blocks[0]->ToString(), "[if \vindex=\"4\" exp=\"1\"]");
    EXPECT_EQ(blocks[1]->ToString(), "[\vgoto \vindex=\"0\"]");
    EXPECT_EQ(blocks[2]->GetAttribute(kJumpIndex), "12");
    EXPECT_EQ(blocks[3]->ToString(), "[y \vindex=\"7\"]");
    EXPECT_EQ(blocks.GetLine(3), 4);

    CScriptBlock changed = blocks.Get(0);
    changed.SetAttribute("exp", "");
    blocks.Set(0, changed);
    EXPECT_EQ(blocks[0]->ToString(), "[if \vindex=\"4\" exp=\"\"]");
    EXPECT_EQ(blocks[1]->ToString(), "[\vgoto \vindex=\"0\"]");  // the others stay
    EXPECT_EQ(blocks.size(), 4u);
}

TEST(ScriptBlocks, AMovedStoreLeavesAnEmptyOneThatStillWorks) {
    CScriptBlocks first;
    first.Append(Block("a", 1, {{"k", "v"}}));
    CScriptBlocks second = std::move(first);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0]->ToString(), "[a k=\"v\"]");
    EXPECT_TRUE(first.empty());  // NOLINT(bugprone-use-after-move): a moved store is empty and usable
    first.Append(Block("b", 2));
    EXPECT_EQ(first[0]->ToString(), "[b]");
    second = std::move(first);
    EXPECT_EQ(second[0]->ToString(), "[b]");
}

}  // namespace
}  // namespace velmora
