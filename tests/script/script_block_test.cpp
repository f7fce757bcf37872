// Text and comma forms, and copies, of script blocks.
#include "script/script_block.h"

#include <gtest/gtest.h>

#include "resources/memory_bytes.h"
#include "resources/serializer.h"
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

Bytes Write(const CScriptBlock& block, bool untagged) {
    CSerializer writer;
    writer.SetUntagged(untagged);
    block.Serialize(writer);
    writer.Finish();
    return BytesOf(writer.GetStream()->Flatten());
}

void Read(const Bytes& data, CScriptBlock& block, bool untagged = false) {
    CSerializer reader;
    reader.SetUntagged(untagged);
    reader.Begin(MemoryOf(data), false);
    block.Deserialize(reader);
}

TEST(ScriptBlock, SerialisedFormRoundTrips) {
    CScriptBlock block("lyc", -3);
    block.SetSourceFile("chunk.lua");
    block.SetAttribute("id", "bg");
    block.SetAttribute("file", "\x81\x5B");
    for (const bool untagged : {false, true}) {
        SCOPED_TRACE(untagged);
        const Bytes data = Write(block, untagged);
        // The values in their order: line, name, count, then key and value strings by key.
        const Bytes content = {0xFD, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 'l', 'y', 'c', 2, 0, 0, 0,
                               4, 0, 0, 0, 'f', 'i', 'l', 'e', 2, 0, 0, 0, 0x81, 0x5B,
                               2, 0, 0, 0, 'i', 'd', 2, 0, 0, 0, 'b', 'g'};
        ASSERT_GT(data.size(), content.size());
        EXPECT_EQ(Bytes(data.begin(), data.begin() + content.size()), content);
        if (untagged) {
            EXPECT_EQ(data.size(), content.size() + 12 + 4);  // the empty root index and its offset
        }
        CScriptBlock read("old", 9);
        read.SetAttribute("stale", "x");
        Read(data, read, untagged);
        EXPECT_EQ(read.ToString(), block.ToString());
        EXPECT_EQ(read.GetLine(), -3);
        EXPECT_EQ(read.GetSourceFile(), "");  // never stored
    }
}

TEST(ScriptBlock, ReadingOlderAndDamagedForms) {
    {  // an older writer's text block: field 1 holds 0 and the name is the text
        CSerializer writer;
        writer.WriteInt32(0, 1);
        writer.WriteInt32(7, 2);
        writer.WriteString("hello", 3);
        writer.Finish();
        CScriptBlock read;
        Read(BytesOf(writer.GetStream()->Flatten()), read);
        EXPECT_EQ(read.ToString(), "[print data=\"hello\"]");
        EXPECT_EQ(read.GetLine(), 7);
    }
    {  // field 1 with another value changes nothing; absent fields keep their values
        CSerializer writer;
        writer.WriteInt32(2, 1);
        writer.WriteString("wait", 3);
        writer.Finish();
        CScriptBlock read("x", 5);
        read.SetAttribute("time", "100");
        Read(BytesOf(writer.GetStream()->Flatten()), read);
        EXPECT_EQ(read.ToString(), "[wait time=\"100\"]");
        EXPECT_EQ(read.GetLine(), 5);
    }
    {  // a repeated key keeps its first value; a count beyond the data stops at the data
        CSerializer writer;
        writer.WriteUInt32(0xFFFFFFFFu, 4);
        for (const char* text : {"k", "1", "k", "2"}) writer.WriteString(text);
        writer.Finish();
        const Bytes data = BytesOf(writer.GetStream()->Flatten());
        CScriptBlock read;
        Read(data, read);
        EXPECT_EQ(read.GetAttribute("k"), "1");
        EXPECT_LE(read.GetAttributes().size(), data.size() / 8);  // the index bytes read as pairs too
    }
}

}  // namespace
}  // namespace velmora
