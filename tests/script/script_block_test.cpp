// Text and comma forms, and copies, of script blocks.
#include "resources/script_block.h"

#include <gtest/gtest.h>

#include "resources/memory_bytes.h"
#include "resources/serializer.h"
#include "resources/string_helpers.h"
#include "script/velmora_parser.h"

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
    const CScriptBlock& itself = copy;
    copy = itself;  // self-assignment leaves it unchanged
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

// The serial form's values as the save format lays them out: line, name,
// count, then key and value strings in byte-wise key order.
Bytes SerialContent(int32_t line, const std::string& name,
                    const std::vector<std::pair<std::string, std::string>>& attributes) {
    Bytes bytes;
    const auto number = [&bytes](uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    const auto text = [&](const std::string& value) {
        number(static_cast<uint32_t>(value.size()));
        bytes.insert(bytes.end(), value.begin(), value.end());
    };
    number(static_cast<uint32_t>(line));
    text(name);
    number(static_cast<uint32_t>(attributes.size()));
    for (const auto& [key, value] : attributes) {
        text(key);
        text(value);
    }
    return bytes;
}

// Blocks as a script file keeps them write the same save data as blocks built
// by hand, and read back whole: saves stay readable whichever way a block came.
TEST(ScriptBlock, ParsedBlocksKeepTheSerialisedForm) {
    const struct {
        const char* source;
        size_t index;  // of the block in the parsed file
        int32_t line;
        const char* name;
        std::vector<std::pair<std::string, std::string>> attributes;  // in byte-wise key order
    } kCases[] = {
        {"[lyc id=\"立ち絵1\" file=image/bg000001 x=12]", 0, 1, "lyc",
         {{"file", "image/bg000001"}, {"id", "立ち絵1"}, {"x", "12"}}},
        {"\n  こんにちは、世界@", 0, 2, "print", {{"data", "こんにちは、世界"}}},
        {"「はい」@", 1, 1, "@", {}},
        {"[if exp=\"f.a == 1\"]\n[x]\n[/if]", 0, 1, "if", {{"\vindex", "2"}, {"exp", "f.a == 1"}}},
        {"[loop]\n[x]\n[/loop]", 2, 0, "\vgoto", {{"\vindex", "0"}}},
        {"[t あ=1 z=2 A=3 b c]", 0, 1, "t", {{"0", "b"}, {"1", "c"}, {"A", "3"}, {"z", "2"}, {"あ", "1"}}},
        {"[t key=\"\" other=\"a]b\\\"c\"]", 0, 1, "t", {{"key", ""}, {"other", "a]b\"c"}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.source);
        CVelmoraParser parser(nullptr);
        parser.SetCharset(kCharsetUtf8);
        const std::string source = c.source;
        parser.SetSource(source.c_str());
        parser.Parse();
        ASSERT_LT(c.index, parser.GetBlocks().size());
        const CScriptBlock parsed = parser.GetBlocks().Get(c.index);
        CScriptBlock byHand(c.name, c.line);
        for (const auto& [key, value] : c.attributes) byHand.SetAttribute(key, value);
        const Bytes content = SerialContent(c.line, c.name, c.attributes);
        for (const bool untagged : {false, true}) {
            SCOPED_TRACE(untagged);
            const Bytes data = Write(parsed, untagged);
            EXPECT_EQ(data, Write(byHand, untagged));
            ASSERT_GE(data.size(), content.size());
            EXPECT_EQ(Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(content.size())), content);
            CScriptBlock read;
            Read(data, read, untagged);
            EXPECT_EQ(read.ToString(), byHand.ToString());
            EXPECT_EQ(read.GetLine(), c.line);
        }
    }
}

}  // namespace
}  // namespace velmora
