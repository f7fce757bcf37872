// The attribute readers and value conversions every tag handler uses.
#include "engine/tags/tag_attributes.h"

#include <algorithm>

#include "resources/number_parsing.h"
#include "resources/string_helpers.h"

namespace velmora {

bool HasAttribute(const CScriptBlock& tag, const std::string& key) { return tag.GetAttributes().count(key) != 0; }

// Reading through the map's subscript is what inserts an absent key with the empty text, which is
// why the tag is taken non-const here while the presence test takes it const.
std::string ReadAttribute(CScriptBlock& tag, const std::string& key) { return tag.GetAttributes()[key]; }

int32_t ToInteger(const std::string& text) { return Atoi32(text.c_str()); }

double ToFloat(const std::string& text) { return AtofC(text); }

uint32_t ToColor(const std::string& text) { return Strtoul32(text.c_str(), nullptr, 16); }

bool ToBool(const std::string& text) { return text != "0"; }

namespace {
// Whether text is digits (as isDigit tells them) after an optional sign and,
// when prefixed, "0x"; the empty text is, a sign or a prefix alone is not.
bool IsNumeral(const std::string& text, bool prefixed, bool (*isDigit)(char)) {
    // A leading sign is passed over first, so "-12" and "+7" are tested from their second
    // character.
    size_t start = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // The prefix is skipped only when something follows it: "0xff" gives start 2, while "0x" (size
    // 2, not above 2) keeps start 0, and its 'x' then fails the digit test.
    if (prefixed && text.size() > start + 2 && text[start] == '0' && (text[start + 1] == 'x' || text[start + 1] == 'X'))
        start += 2;
    // A sign or prefix with nothing after it is refused: "-" gives start 1, equal to its size. The
    // empty text keeps start 0, and all_of over an empty range is true.
    if (start != 0 && start == text.size()) return false;
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), isDigit);
}
}  // namespace

bool IsColorText(const std::string& text) { return IsNumeral(text, true, IsHexDigit); }

bool IsSwitchText(const std::string& text) { return IsNumeral(text, false, IsDecimalDigit); }

std::vector<std::string> ToList(const std::string& text, int32_t charset) {
    std::vector<std::string> fields;
    SplitStringSimple(text.c_str(), fields, ",", charset);
    return fields;
}

std::vector<std::string> SplitCharacters(const std::string& text, int32_t charset) {
    std::vector<std::string> characters;
    // Each step advances by the length MultibyteLength gives for the lead byte, so a two-byte
    // character becomes one entry.
    for (const char* p = text.c_str(); *p;) {
        const size_t length = MultibyteLength(p, charset);  // short at the end of the text
        characters.emplace_back(p, length);
        p += length;
    }
    return characters;
}

int32_t ReadInteger(CScriptBlock& tag, const std::string& key) { return ToInteger(ReadAttribute(tag, key)); }

double ReadFloat(CScriptBlock& tag, const std::string& key) { return ToFloat(ReadAttribute(tag, key)); }

uint32_t ReadColor(CScriptBlock& tag, const std::string& key) { return ToColor(ReadAttribute(tag, key)); }

bool ReadBool(CScriptBlock& tag, const std::string& key) { return ToBool(ReadAttribute(tag, key)); }

std::vector<std::string> ReadList(CScriptBlock& tag, const std::string& key, int32_t charset) {
    return ToList(ReadAttribute(tag, key), charset);
}

int ReadChoice(CScriptBlock& tag, const std::string& key, std::initializer_list<const char*> keywords) {
    const std::string value = ReadAttribute(tag, key);
    int index = 0;
    // Keywords are tried in the order given, so with {"0", "1", "2"} the value "2" gives 2, while
    // "02" or "two" gives kNoChoice.
    for (const char* keyword : keywords) {
        if (value == keyword) return index;
        ++index;
    }
    return kNoChoice;
}

}  // namespace velmora
