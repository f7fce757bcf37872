// The INI scanner: a small state machine over characters of the charset.
#include "resources/ini.h"

#include <cstring>

#include "resources/string_helpers.h"

namespace velmora {
namespace {

// kLineStart waits for a header, a comment or a key; kSectionName and kKey collect bytes until ']'
// or '='; kValue runs to LF; kComment skips to LF.
enum class State { kLineStart, kSectionName, kKey, kValue, kComment };

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

CIni::CIni(int32_t charset) : m_charset(charset) {}

CIni::~CIni() = default;

// Builds one section at a time in locals and moves it into m_sections at the next '[' or at the
// end, which is why a repeated section name replaces the earlier one.
bool CIni::Parse(const char* text) {
    m_sections.clear();
    // strnlen looks at no more than kMaxTextBytes + 1 bytes, so a text that is too long is found
    // without scanning all of it.
    if (strnlen(text, kMaxTextBytes + 1) > kMaxTextBytes) {
        m_sections[""];
        return true;
    }
    std::string sectionName;
    Section section;
    std::string key;
    std::string value;
    State state = State::kLineStart;
    // Keys and values are trimmed only when stored; a later pair with the same trimmed key
    // overwrites the earlier one in the section.
    auto storePair = [&] {
        section[Trim(key)] = Trim(value);
        key.clear();
        value.clear();
    };

    for (const char* p = text; *p != '\0';) {
        const size_t length = MultibyteLength(p, m_charset);
        if (p[length] == '\0' && length < CharacterLength(static_cast<unsigned char>(*p), m_charset))
            break;  // a character cut short by the NUL ends the text
        // A whole multibyte character is added to whatever is being collected (in a comment it is
        // dropped), so its trail bytes never reach the switch; such a character at a line start
        // begins a key.
        if (length > 1) {
            if (state == State::kLineStart) state = State::kKey;
            if (state == State::kSectionName) sectionName.append(p, length);
            if (state == State::kKey) key.append(p, length);
            if (state == State::kValue) value.append(p, length);
            p += length;
            continue;
        }
        const char c = *p++;
        const bool inName = state == State::kSectionName || state == State::kKey;
        // CR is dropped in names and values, so a CRLF file gives the same keys and values as an
        // LF one; at a line start and in a comment it is ignored anyway.
        if (c == '\r' && (inName || state == State::kValue)) continue;
        if (c == '\\' && inName) {
            if (*p == '\0') break;  // an escape with nothing after it ends the text
            (state == State::kKey ? key : sectionName) += *p++;  // taken literally, whatever it is
            continue;
        }
        switch (state) {
        case State::kLineStart:
            if (c == '[') {
                // The section collected so far, including the unnamed one before the first header,
                // is stored before the new name is read.
                m_sections[sectionName] = std::move(section);
                sectionName.clear();
                section.clear();
                state = State::kSectionName;
            } else if (c == ';') {
                state = State::kComment;
            } else if (!IsWhite(c)) {
                key += c;
                state = State::kKey;
            }
            break;
        case State::kSectionName:
            if (c == ']')
                state = State::kLineStart;
            else
                sectionName += c;  // LF included: a missing ']' takes in the rest of the text
            break;
        case State::kKey:
            if (c == '=')
                state = State::kValue;
            else
                key += c;  // LF included: a line without '=' runs on into the next key
            break;
        case State::kValue:
            if (c == '\n') {
                storePair();
                state = State::kLineStart;
            } else {
                value += c;
            }
            break;
        case State::kComment:
            if (c == '\n') state = State::kLineStart;
            break;
        }
    }
    // A last pair with no LF after it is stored here; a key whose '=' never came is stored with an
    // empty value.
    if (!key.empty()) storePair();
    // Stores the final section, so even an empty text yields the section "".
    m_sections[sectionName] = std::move(section);
    return false;
}

// The pointer points into m_sections and stays valid until the next Parse replaces the sections.
const std::string* CIni::Find(const std::string& section, const std::string& key) const {
    const auto s = m_sections.find(section);
    if (s == m_sections.end()) return nullptr;
    const auto k = s->second.find(key);
    return k == s->second.end() ? nullptr : &k->second;
}

std::string CIni::GetValue(const std::string& section, const std::string& key) const {
    const std::string* value = Find(section, key);
    return value == nullptr ? std::string() : *value;
}

// Always looks in the section named "WINDOWS", on any host.
std::string CIni::GetPlatformValue(const std::string& key, const std::string& fallback) const {
    const std::string* value = Find("WINDOWS", key);
    return value == nullptr ? fallback : *value;
}

// Keeps the first non-white character and the end of the last one, so inner white space stays: "
// a b \r" gives "a b".
std::string CIni::Trim(const std::string& text) const {
    size_t begin = std::string::npos;
    size_t end = 0;
    const char* p = text.c_str();
    for (size_t i = 0; i < text.size();) {
        size_t length = MultibyteLength(p + i, m_charset);
        if (length == 0) length = 1;  // an embedded NUL is a byte of its own
        if (length > 1 || !IsWhite(p[i])) {
            if (begin == std::string::npos) begin = i;
            end = i + length;
        }
        i += length;
    }
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin);
}

}  // namespace velmora
