// Feeds arbitrary script text to the tokenizer and parser; the first byte
// picks the charset and whether a "tag.ini" is present. Every jump the
// parser makes, and every label, must lie within the file (its end included);
// every character the text is stepped by holds only trail bytes after its
// lead, so that no quote, bracket or line feed is ever swallowed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "resources/ini.h"
#include "resources/string_helpers.h"
#include "script/velmora_parser.h"

namespace {
bool IsTarget(const std::string& text, size_t count) {
    if (text.empty() || text.size() > 10) return false;
    size_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<size_t>(c - '0');
    }
    return value <= count;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int32_t charset = data[0] % 4;  // 3 is no known charset: single bytes only
    std::shared_ptr<velmora::CIni> tagSettings;
    if (data[0] & 0x10) {
        tagSettings = std::make_shared<velmora::CIni>(charset);
        (void)tagSettings->Parse("[cmd]\n0=a\n1=b\n[if]\n0=exp\n");
    }
    // the text ends at its first NUL, as a file read into a buffer does
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    velmora::CVelmoraParser parser(tagSettings);
    parser.SetCharset(charset);
    parser.SetSource(text.c_str());
    parser.Parse();
    const size_t count = parser.GetBlocks().size();
    for (const auto& block : parser.GetBlocks()) {
        const auto& attributes = block->GetAttributes();
        const auto target = attributes.find(velmora::kJumpIndex);
        const std::string& name = block->GetName();
        // A script may write a "\vgoto" of its own (on a line above 0); the parser's always have a target.
        const bool jumps = (name == velmora::kJumpTag && block->GetLine() == 0) || name == "if" || name == "elseif" ||
                           name == "loop";
        if (jumps && (target == attributes.end() || !IsTarget(target->second, count))) __builtin_trap();
        if (block->GetLine() < 0) __builtin_trap();
    }
    for (const auto& [label, index] : parser.GetLabels())
        if (index < 0 || static_cast<size_t>(index) > count) __builtin_trap();
    for (const char* p = text.c_str(); *p;) {
        const size_t length = velmora::MultibyteLength(p, charset);
        for (size_t i = 1; i < length; ++i)
            if (!velmora::IsTrailByte(static_cast<unsigned char>(p[i]), charset)) __builtin_trap();
        p += length;
    }
    return 0;
}
