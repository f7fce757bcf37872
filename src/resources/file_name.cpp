// File-name splitting that steps over multibyte characters.
#include "resources/file_name.h"

#include "resources/globals.h"
#include "resources/string_helpers.h"

namespace velmora {

// The charset is read from g_charset once, here, so a later change to the global does not reach an
// existing name.
CFileName::CFileName(const std::string& path) : m_path(path), m_charset(g_charset) {}

CFileName::~CFileName() = default;

// Walks the text one character at a time, so only first bytes of characters are compared with c; a
// Shift_JIS character whose trail byte is 0x5C moves i on by 2 and is never matched.
size_t CFileName::FindLast(const std::string& text, char c) const {
    size_t found = std::string::npos;
    const char* p = text.c_str();
    for (size_t i = 0; i < text.size();) {
        if (p[i] == c) found = i;
        const size_t n = MultibyteLength(p + i, m_charset);
        i += n == 0 ? 1 : n;  // an embedded NUL is a byte of its own
    }
    return found;
}

std::string CFileName::GetDirectory() const {
    const size_t separator = FindLast(m_path, m_separator);
    return separator == std::string::npos ? std::string() : m_path.substr(0, separator);
}

std::string CFileName::GetDirectoryWithSeparator() const {
    std::string directory = GetDirectory();
    if (!directory.empty()) directory += m_separator;
    return directory;
}

std::string CFileName::GetFileName() const {
    const size_t separator = FindLast(m_path, m_separator);
    return separator == std::string::npos ? m_path : m_path.substr(separator + 1);
}

std::string CFileName::GetBaseName() const {
    std::string name = GetFileName();
    const size_t dot = FindLast(name, '.');
    // Only the last dot splits: "a.tar.gz" finds the dot at 5 and keeps "a.tar", while a name
    // without a dot stays whole.
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

std::string CFileName::GetExtension() const {
    const std::string name = GetFileName();
    const size_t dot = FindLast(name, '.');
    // For "a.tar.gz" this is substr(6), "gz"; a name ending in '.' gives "".
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// For "dir\a.txt" this gives "dir\a"; for "a.txt" no separator is put in front, so it gives "a".
std::string CFileName::GetPathWithoutExtension() const { return GetDirectoryWithSeparator() + GetBaseName(); }

std::string CFileName::ToString() const { return m_path; }

}  // namespace velmora
