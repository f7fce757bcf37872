// Text and comma forms, and copies, of script blocks.
#include "script/script_block.h"

#include <gtest/gtest.h>

#include "resources/string_helpers.h"

namespace velmora {
namespace {

TEST(ScriptBlock, TextAndCommaForms) {
    CScriptBlock bare("wait", 3);
    EXPECT_EQ(bare.ToString(), "[wait]");
    EXPECT_EQ(bare.ToCommaList(kCharsetUtf8), "wait");

    CScriptBlock block("print", 1);
    block.SetAttribute("data", "a,b \"c\"]\n");
    block.SetAttribute("0", "x");
    EXPECT_EQ(block.ToString(), "[print 0=\"x\" data=\"a,b \"c\"]\n\"]");  // values as they are, keys in byte order
    EXPECT_EQ(block.ToCommaList(kCharsetUtf8), "print,0,x,data,a\\,b \"c\"]\n");
    block.SetAttribute("k,ey", "\xE3\x80\x81,");
    EXPECT_EQ(block.ToCommaList(kCharsetUtf8), "print,0,x,data,a\\,b \"c\"]\n,k,ey,\xE3\x80\x81\\,");
}

TEST(ScriptBlock, ConstructionAndCopies) {
    const CScriptBlock empty;
    EXPECT_EQ(empty.GetName(), "");
    EXPECT_EQ(empty.GetLine(), 0);
    EXPECT_EQ(CScriptBlock("x").GetLine(), 0);

    CScriptBlock fromLua("lyc", -12);
    fromLua.SetSourceFile("chunk.lua");
    fromLua.SetAttribute("id", "1");
    CScriptBlock copy = fromLua;
    EXPECT_EQ(copy.GetLine(), -12);
    EXPECT_EQ(copy.GetSourceFile(), "chunk.lua");
    EXPECT_EQ(copy.GetAttribute("id"), "1");
    EXPECT_EQ(copy.GetAttribute("none"), "");
    copy = copy;  // self-assignment leaves it unchanged
    EXPECT_EQ(copy.ToString(), "[lyc id=\"1\"]");
    CScriptBlock moved;
    moved = std::move(copy);
    EXPECT_EQ(moved.GetLine(), -12);
    EXPECT_EQ(moved.ToString(), "[lyc id=\"1\"]");
}

}  // namespace
}  // namespace velmora
