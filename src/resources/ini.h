// INI text parsed into sections of key/value pairs ("system.ini", "tag.ini",
// the headers of pre-rendered fonts).
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace velmora {

// The scanner never fails: every text gives some sections. Game files rely on
// its rules: there are no inline comments (';' and '\' stay in a value); in a
// section name or key '\' takes the next byte literally; a line without '='
// runs on into the next key, since a key only ends at '='; a missing ']' makes
// the rest of the text the section name. Trail bytes of multibyte characters
// are never taken for syntax.
class CIni {
public:
    using Section = std::map<std::string, std::string>;
    using Sections = std::map<std::string, Section>;

    explicit CIni(int32_t charset);
    virtual ~CIni();

    int32_t GetCharset() const { return m_charset; }
    void SetCharset(int32_t charset) { m_charset = charset; }

    // Settings are small: a longer text is refused whole, since its pairs,
    // a few bytes each, would take some hundred bytes of memory apiece.
    static constexpr size_t kMaxTextBytes = 1u << 20;

    // Replaces all sections with those of the text, which ends at its NUL.
    // Pairs before the first header go to the section named "", which then
    // always exists. A later section of the same name replaces an earlier one.
    // True, leaving only the empty section "", when the text holds more than
    // kMaxTextBytes.
    [[nodiscard]] bool Parse(const char* text);
    // "" when the section or the key is missing.
    std::string GetValue(const std::string& section, const std::string& key) const;
    // The key of section "WINDOWS", or fallback when it is missing.
    std::string GetPlatformValue(const std::string& key, const std::string& fallback) const;
    const Sections& GetSections() const { return m_sections; }

    // Drops leading and trailing spaces, tabs, CRs and LFs; bytes of
    // multibyte characters never count as white space.
    std::string Trim(const std::string& text) const;

private:
    const std::string* Find(const std::string& section, const std::string& key) const;  // null when missing

    int32_t m_charset;
    Sections m_sections;
};

}  // namespace velmora
