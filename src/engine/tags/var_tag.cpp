// The "var" tag: a variable set to a given text, or to the result of one of
// the built-in operations that "system" names. Text and array operations live
// here; the others in var_system_operations.cpp.
#include "engine/tags/var_tag.h"

#include <cstring>
#include <vector>

#include "resources/digest.h"
#include "resources/string_helpers.h"
#include "resources/text_encoding.h"
#include "script/velmora_variables.h"
#include "engine/tags/tag_attributes.h"
#include "engine/tags/tag_table.h"

namespace velmora {

namespace {

// The single entry that binds the "var" tag to CVelmora::TagVar, with the attribute names it
// takes; VarTags hands this table out.
const TagEntry kVarTags[] = {
    {"var", &CVelmora::TagVar,
     "name data system writelocal:switch target local:switch min max source mode string position length delimiter escape "
     "from to message key unixtime id allfont:switch page style file save:switch format noexist zerox:switch caps:switch "
     "monospace:switch vertical:switch"},
};

// U+FFFD, the Unicode replacement character, written in place of any number that is not a Unicode
// scalar value.
constexpr uint32_t kReplacementCharacter = 0xFFFD;

// The "target" attribute names the variable looked for, while r.name receives 1 or 0. With "local"
// on, only the innermost local scope is searched, and having no local scope counts as not found.
void VarExist(SVarRequest& r) {
    const std::string target = ReadAttribute(r.tag, "target");
    CVelmoraVariables& variables = r.engine.GetVariables();
    bool found = false;
    if (IsOn(r.tag, "local")) {
        CVelmoraVariables* scope = variables.GetLocalScope();
        found = scope != nullptr && scope->Find(target) != nullptr;
    } else {
        found = variables.Find(target) != nullptr;
    }
    r.target.SetInt(r.name, found ? 1 : 0);
}

// Erases from r.target, which "writelocal" may have made the innermost local scope instead of the
// main table.
void Delete(SVarRequest& r) { r.target.Erase(r.name); }

// Only "name.size" is written. Implode and Explode use the same layout of "name.size" plus
// "name.0", "name.1" and so on.
void Array(SVarRequest& r) { r.target.SetInt(r.name + ".size", 0); }

// An absent bound reads as 0; the range is worked out in 64 bits, so that no
// pair of bounds divides by zero or wraps.
void Random(SVarRequest& r) {
    const bool hasMin = HasAttribute(r.tag, "min");
    const bool hasMax = HasAttribute(r.tag, "max");
    const int32_t value = r.engine.Random();
    // With neither bound given, the engine's raw value is stored unchanged.
    if (!hasMin && !hasMax) return r.target.SetInt(r.name, value);
    const int64_t low = ReadInteger(r.tag, "min");
    const int64_t range = static_cast<int64_t>(ReadInteger(r.tag, "max")) - low + 1;
    // The range is empty when max is below min: min 5 and max 4 give 4 - 5 + 1 = 0. By contrast,
    // min 3 and max 5 give a range of 3, so a drawn 7 stores 3 + 7 % 3 = 4.
    if (range <= 0) return r.engine.ReportScriptError(1, r.tag, "不正なパラメータです。");
    r.target.SetInt(r.name, static_cast<int32_t>(low + value % range));
}

void Length(SVarRequest& r) {
    const std::string source = ReadAttribute(r.tag, "source");
    const std::string mode = ReadAttribute(r.tag, "mode");
    // An absent mode or "0" counts bytes, and "1" counts characters in the engine's charset. Any
    // other mode writes nothing, so the variable keeps its old value.
    if (mode.empty() || mode == "0")
        r.target.SetInt(r.name, static_cast<int32_t>(source.size()));
    else if (mode == "1")
        r.target.SetInt(r.name, static_cast<int32_t>(CountCharacters(source, r.engine.GetCharset())));
}

void Find(SVarRequest& r) {
    const std::string source = ReadAttribute(r.tag, "source");
    // The result is a byte offset even in multibyte text. An empty "string" is found at 0, and a
    // miss stores -1.
    const size_t at = source.find(ReadAttribute(r.tag, "string"));
    r.target.SetInt(r.name, at == std::string::npos ? -1 : static_cast<int32_t>(at));
}

// The end is checked in bytes in both modes, and in 64 bits so that a huge
// length cannot wrap past the check.
void Substr(SVarRequest& r) {
    const std::string source = ReadAttribute(r.tag, "source");
    const int32_t position = ReadInteger(r.tag, "position");
    const int32_t length = ReadInteger(r.tag, "length");
    if (position < 0 || length < 0)
        return r.engine.ReportScriptError(1, r.tag, "positionパラメータまたはlengthパラメータに負の値が設定されています。");
    // With source "abcdef" (6 bytes), position 4 and length 3 end at 7, which is past 6, so an
    // error is reported and nothing is stored.
    if (static_cast<int64_t>(source.size()) < static_cast<int64_t>(position) + length)
        return r.engine.ReportScriptError(1, r.tag, "positionパラメータとlengthパラメータの合計が、sourceパラメータの長さを超えています。");
    const std::string mode = ReadAttribute(r.tag, "mode");
    // Mode "1" hands position and length to SubStringMultibyte as character counts. As with
    // Length, any mode other than "0" or "1" writes nothing.
    if (mode.empty() || mode == "0")
        r.target.SetString(r.name, source.substr(static_cast<size_t>(position), static_cast<size_t>(length)));
    else if (mode == "1")
        r.target.SetString(r.name, SubStringMultibyte(source, position, length, r.engine.GetCharset()));
}

// A delimiter or escape attribute that is absent (or an empty delimiter) takes its default.
std::string ReadOr(CScriptBlock& tag, const char* key, const char* fallback) {
    if (!HasAttribute(tag, key)) return fallback;
    const std::string value = ReadAttribute(tag, key);
    // Only "delimiter" treats an empty value as absent. An empty escape stays empty and reaches
    // SplitString as given.
    return value.empty() && std::strcmp(key, "delimiter") == 0 ? fallback : value;
}

void Implode(SVarRequest& r) {
    if (!HasAttribute(r.tag, "source")) return;
    const std::string array = ReadAttribute(r.tag, "source");
    const std::string delimiter = ReadOr(r.tag, "delimiter", ",");
    // "source" names an array variable, not text. A size of 3 holding a, b and c with the default
    // delimiter joins to "a,b,c", and a size of 0 or below stores the empty string.
    const int32_t size = r.target.GetInt(array + ".size");
    std::string joined;
    for (int32_t i = 0; i < size; ++i) {
        if (i != 0) joined += delimiter;
        joined += r.target.GetString(array + "." + std::to_string(i));
    }
    r.target.SetString(r.name, joined);
}

void Explode(SVarRequest& r) {
    if (!HasAttribute(r.tag, "source")) return;
    const std::string source = ReadAttribute(r.tag, "source");
    std::vector<std::string> pieces;
    // The source is handed over as a C string, so it ends at its first zero byte.
    SplitString(source.c_str(), pieces, ReadOr(r.tag, "delimiter", ","), ReadOr(r.tag, "escape", "\\"),
                r.engine.GetCharset());
    r.target.SetInt(r.name + ".size", static_cast<int32_t>(pieces.size()));
    // Only the indices below the new size are written; any elements with higher indices are not
    // touched here.
    for (size_t i = 0; i < pieces.size(); ++i) r.target.SetString(r.name + "." + std::to_string(i), pieces[i]);
}

// The names scripts give the four encodings; false for any other text.
bool EncodingByName(const std::string& name, TextEncoding& encoding) {
    static const struct { const char* name; TextEncoding encoding; } kNames[] = {
        {"sjis", TextEncoding::kShiftJis}, {"euc", TextEncoding::kEucJp},
        {"jis", TextEncoding::kIso2022Jp}, {"utf8", TextEncoding::kUtf8},
    };
    for (const auto& entry : kNames)
        if (name == entry.name) return encoding = entry.encoding, true;
    return false;
}

void ConvertEncoding(SVarRequest& r) {
    if (!HasAttribute(r.tag, "to")) return r.engine.ReportScriptError(1, r.tag, "変換先文字コード(to)の指定がありません。");
    if (!HasAttribute(r.tag, "source")) return r.engine.ReportScriptError(1, r.tag, "変換元(source)の指定がありません。");
    const std::string source = ReadAttribute(r.tag, "source");
    TextEncoding from;
    // An absent or unrecognised "from" falls back to guessing from the source text, whereas an
    // unrecognised "to" is an error.
    if (!HasAttribute(r.tag, "from") || !EncodingByName(ReadAttribute(r.tag, "from"), from))
        from = GuessTextEncoding(source);
    TextEncoding to;
    if (!EncodingByName(ReadAttribute(r.tag, "to"), to))
        return r.engine.ReportScriptError(1, r.tag, "変換先文字コード(to)の指定が不正です。");
    r.target.SetString(r.name, ConvertTextEncoding(source, from, to));
}

void ToUtf8(SVarRequest& r) {
    // The direction is fixed here (ToSjis below is the reverse): no guessing, and no "from" or
    // "to" is read.
    r.target.SetString(r.name, ConvertTextEncoding(ReadAttribute(r.tag, "source"), TextEncoding::kShiftJis,
                                                   TextEncoding::kUtf8));
}

void ToSjis(SVarRequest& r) {
    r.target.SetString(r.name, ConvertTextEncoding(ReadAttribute(r.tag, "source"), TextEncoding::kUtf8,
                                                   TextEncoding::kShiftJis));
}

void AppendUtf8(std::string& out, uint32_t code) {
    // Surrogates and numbers past U+10FFFF become U+FFFD. For example, 0x3042 falls in the
    // three-byte branch and gives E3 81 82.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = kReplacementCharacter;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

int DigitValue(char c, uint32_t base) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    // A letter is a digit only when its value is below the base, so 'a' in a decimal reference
    // ends the number.
    return value >= 0 && static_cast<uint32_t>(value) < base ? value : -1;
}

// "&#12354;" and "&#x3042;" become the character in UTF-8. The character
// after the digits (the ";") is skipped only when there is one; a number
// that is no Unicode scalar value becomes U+FFFD, and 0 (no digits) nothing,
// so that no zero byte enters the text.
void CharacterReferenceToUtf8(SVarRequest& r) {
    const std::string source = ReadAttribute(r.tag, "source");
    const char* p = source.c_str();  // up to the first zero byte
    std::string out;
    while (*p != '\0') {
        // When p[0] is '&', p[1] is at worst the terminating zero, so this read stays inside the
        // string.
        if (p[0] != '&' || p[1] != '#') {
            out += *p++;
            continue;
        }
        p += 2;
        uint32_t base = 10;
        if (*p == 'x' || *p == 'X') base = 16, ++p;
        uint64_t code = 0;
        for (int digit; (digit = DigitValue(*p, base)) >= 0; ++p)
            code = code > 0x10FFFF ? code : code * base + static_cast<uint32_t>(digit);  // stays past the limit
        if (code != 0) AppendUtf8(out, code > 0x10FFFF ? kReplacementCharacter : static_cast<uint32_t>(code));
        // Whatever character follows the digits is dropped, not only ';'. "&#65;x" gives "Ax",
        // "&#65 b" gives "Ab", and "&#;" gives nothing.
        if (*p != '\0') ++p;
    }
    r.target.SetString(r.name, out);
}

void UrlEncode(SVarRequest& r) { r.target.SetString(r.name, PercentEncode(ReadAttribute(r.tag, "source"))); }
void UrlDecode(SVarRequest& r) { r.target.SetString(r.name, PercentDecode(ReadAttribute(r.tag, "source"))); }

void Base64(SVarRequest& r) {
    const std::string source = ReadAttribute(r.tag, "source");
    // Passing data and size keeps any zero bytes in the source, unlike CharacterReferenceToUtf8.
    r.target.SetString(r.name, Base64Encode(source.data(), source.size()));
}

void HmacSha1Base64(SVarRequest& r) {
    const std::string message = ReadAttribute(r.tag, "message");
    r.target.SetString(r.name, HmacSha1(ReadAttribute(r.tag, "key"), message));
}

// TagVar searches this table before SystemVarOperations and stops at the first match, so a name
// here hides the same name in the system table.
const SVarOperation kTextOperations[] = {
    {"var_exist", VarExist},
    {"delete", Delete},
    {"array", Array},
    {"random", Random},
    {"length", Length},
    {"find", Find},
    {"substr", Substr},
    {"implode", Implode},
    {"explode", Explode},
    {"convert_encoding", ConvertEncoding},
    {"to_utf8", ToUtf8},
    {"to_sjis", ToSjis},
    {"character_reference_to_utf8", CharacterReferenceToUtf8},
    {"url_encode", UrlEncode},
    {"url_decode", UrlDecode},
    {"base64_encode", Base64},
    {"hmac_sha1_base64", HmacSha1Base64},
};

}  // namespace

TagTable VarTags() { return kVarTags; }

const SVarOperation* TextVarOperations(size_t& count) {
    // std::size of the array, so the count follows the table's entries.
    count = std::size(kTextOperations);
    return kTextOperations;
}

bool IsOn(const CScriptBlock& tag, const std::string& key) {
    const auto& attributes = tag.GetAttributes();
    const auto found = attributes.find(key);
    // Only the exact text "0" is off: an empty value, or "false", counts as on.
    return found != attributes.end() && found->second != "0";
}

void CVelmora::TagVar(CScriptBlock& tag, bool) {
    CVelmoraVariables* target = m_variables.get();
    // When "writelocal" is on but no local scope exists, the write falls back to the main table.
    if (IsOn(tag, "writelocal") && m_variables->GetLocalScope() != nullptr) target = m_variables->GetLocalScope();
    SVarRequest request{*this, m_window, tag, *target, ReadAttribute(tag, "name")};
    // "data" takes precedence: when it is present, "system" is never read, and the text is stored
    // as a string.
    if (HasAttribute(tag, "data")) return target->SetString(request.name, ReadAttribute(tag, "data"));
    const std::string system = ReadAttribute(tag, "system");
    using List = const SVarOperation* (*)(size_t&);
    // An absent or unmatched "system" falls through both tables, and nothing is written.
    for (List list : {List(&TextVarOperations), List(&SystemVarOperations)}) {
        size_t count = 0;
        const SVarOperation* operations = list(count);
        for (size_t i = 0; i < count; ++i)
            if (system == operations[i].system) return operations[i].run(request);
    }
}

}  // namespace velmora
