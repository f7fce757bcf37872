// Runs the script parser over a text and renders what it made, so that tests
// compare plain strings: each block as "[name key="value" ...]:line".
#pragma once
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/charset.h"
#include "resources/ini.h"
#include "resources/string_helpers.h"
#include "script/velmora_parser.h"

namespace velmora::test {

struct ParseResult {
    std::vector<std::string> blocks;
    std::vector<std::pair<std::string, int32_t>> labels;  // sorted by name
    std::vector<std::string> warnings;
};

// "tag.ini" of the tests: "cmd" maps two arguments, "one" only its first.
inline constexpr char kTagIni[] = "[cmd]\n0=x\n1=y\n[one]\n0=x\n";

inline std::shared_ptr<const CIni> MakeTagSettings(const char* text, int32_t charset) {
    if (!text) return nullptr;
    auto ini = std::make_shared<CIni>(charset);
    EXPECT_FALSE(ini->Parse(text));
    return ini;
}

// stopEvery: the parse is stopped at every stopEvery-th look of its stop
// check, and started again until it reads to the end (parts counts them).
inline ParseResult ParseScript(const std::string& text, int32_t charset = kCharsetUtf8,
                               const char* tagIni = kTagIni, int stopEvery = 0, int* parts = nullptr) {
    CVelmoraParser parser(MakeTagSettings(tagIni, charset));
    parser.SetCharset(charset);
    parser.SetSource(text.c_str());
    int looks = 0;
    if (stopEvery > 0) parser.SetStopCheck([&] { return ++looks % stopEvery == 0; });
    int started = 0;
    do {
        ++started;
        parser.Parse();
    } while (parser.WasStopped());
    if (parts) *parts = started;
    ParseResult result;
    for (const auto& block : parser.GetBlocks())
        result.blocks.push_back(block->ToString() + ":" + std::to_string(block->GetLine()));
    result.labels.assign(parser.GetLabels().begin(), parser.GetLabels().end());
    std::sort(result.labels.begin(), result.labels.end());
    result.warnings = parser.GetWarnings();
    return result;
}

// A source text and what the parser must make of it.
struct Expected {
    const char* source;
    std::vector<std::string> blocks;
    std::vector<std::string> warnings = {};
};

inline void CheckParse(const Expected& expected, const char* tagIni = kTagIni) {
    SCOPED_TRACE(expected.source);
    const ParseResult result = ParseScript(expected.source, kCharsetUtf8, tagIni);
    EXPECT_EQ(result.blocks, expected.blocks);
    EXPECT_EQ(result.warnings, expected.warnings);
}

// The same text with CR LF line ends.
inline std::string WithCrLf(const std::string& text) { return ReplaceString(text, "\n", "\r\n", kCharsetUtf8); }

inline std::string ToShiftJis(const std::string& utf8) {
    return platform::Utf16ToShiftJis(platform::Utf8ToUtf16(utf8));
}

}  // namespace velmora::test
