// The compiled script form: tags, labels, and data that runs out or lies.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "script/compiled_script.h"

namespace velmora {
namespace {

// Little builders for the form: integers little-endian, strings with their zero.
std::string Int(int32_t value) {
    // Each byte is taken from the unsigned value, low byte first, so 300 gives 2C 01 00 00 and -1
    // gives FF FF FF FF.
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
    return bytes;
}
// The length counts the text alone; the zero that follows it is not counted, so "ab" becomes 02 00
// 00 00, then 'a', 'b', 00.
std::string Str(const std::string& text) { return Int(static_cast<int32_t>(text.size())) + text + '\0'; }
// The magic is built with an explicit length so that its fifth byte, the zero that
// IsCompiledScript requires, stays in the string.
std::string Header(int32_t count) { return std::string("KRX\x01\0", 5) + Int(count); }
std::string Tag(const std::string& name, int32_t line, std::initializer_list<std::pair<const char*, const char*>> pairs) {
    // A tag is kind 0, then its name, its line, its pair count and its key and value strings; a
    // label is kind 1 and then its name.
    std::string bytes = Int(0) + Str(name) + Int(line) + Int(static_cast<int32_t>(pairs.size()));
    for (const auto& [key, value] : pairs) bytes += Str(key) + Str(value);
    return bytes;
}
std::string Label(const std::string& name) { return Int(1) + Str(name); }

struct Read {
    CScriptBlocks blocks;
    std::unordered_map<std::string, int32_t> labels;
    std::string Blocks() const {
        std::string text;
        // Each block prints as its text, a colon, its line and a trailing space, so an empty
        // result means that no block was read.
        for (const auto& b : blocks) text += b->ToString() + ":" + std::to_string(b->GetLine()) + " ";
        return text;
    }
};

Read ReadBytes(const std::string& bytes) {
    Read read;
    ReadCompiledScript(bytes.data(), bytes.size(), read.blocks, read.labels);
    return read;
}

TEST(CompiledScriptTest, RecognisesTheMagicOnlyWithByteFourZero) {
    // Only "KRX" and a zero fifth byte matter; the fourth byte may be anything, and fewer than
    // five bytes never match.
    EXPECT_TRUE(IsCompiledScript("KRX\x7f\0", 5));
    EXPECT_FALSE(IsCompiledScript("KRX\0\x01", 5));
    EXPECT_FALSE(IsCompiledScript("KRX", 3));
    EXPECT_FALSE(IsCompiledScript("KRY\0\0", 5));
}

TEST(CompiledScriptTest, ReadsTagsLabelsAndSkipsOtherKinds) {
    // Five records are read: a label, a tag, a kind-7 record with a string that is skipped, a tag
    // and a label. Attributes print with file before id, whatever order they were written in.
    const Read read = ReadBytes(Header(5) + Label("start") + Tag("lyc", 3, {{"id", "a"}, {"id", "b"}, {"file", "x"}}) +
                                Int(7) + Str("ignored") + Tag("@", 4, {}) + Label("end"));
    EXPECT_EQ(read.Blocks(), "[lyc file=\"x\" id=\"a\"]:3 [@]:4 ");  // a repeated key keeps its first value
    EXPECT_EQ(read.labels.at("start"), 0);
    EXPECT_EQ(read.labels.at("end"), 2);  // the end of the file
}

TEST(CompiledScriptTest, TextEndsAtItsFirstZero) {
    const Read read = ReadBytes(Header(1) + Int(0) + Int(5) + std::string("ab\0cd\0", 6) + Int(1) + Int(0));
    EXPECT_EQ(read.Blocks(), "[ab]:1 ");
}

TEST(CompiledScriptTest, DataThatRunsOutOrLiesYieldsWhatFits) {
    const std::string one = Tag("a", 1, {{"k", "v"}});
    const struct {
        const char* name;
        std::string bytes;
        const char* blocks;
    } kCases[] = {
        {"count zero", Header(0) + one, ""},
        {"negative count", Header(-1) + one, ""},
        {"count past the data", Header(1000000) + one, "[a k=\"v\"]:1 "},
        {"huge count", Header(INT32_MAX) + one + one, "[a k=\"v\"]:1 [a k=\"v\"]:1 "},
        {"no count", std::string("KRX\0\0", 5), ""},
        // A string that does not fit reads as empty and does not move the reader.
        {"length past the data", Header(1) + Int(0) + Int(100) + "ab", "[]:100 "},
        {"length INT32_MAX", Header(1) + Int(0) + Int(INT32_MAX) + "ab", "[]:2147483647 "},
        {"negative length", Header(1) + Int(0) + Int(-5) + Int(2) + Int(0), "[]:-5 "},
        {"huge attribute count", Header(1) + Int(0) + Str("t") + Int(9) + Int(INT32_MAX) + Str("k") + Str("v"),
         "[t k=\"v\"]:9 "},
        {"truncated line", Header(1) + Int(0) + Str("t") + "\x01", "[t]:0 "},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadBytes(c.bytes).Blocks(), c.blocks);
    }
}

}  // namespace
}  // namespace velmora
