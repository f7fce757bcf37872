// A path split into folder, file name, base name and extension.
#pragma once
#include <cstdint>
#include <string>

namespace velmora {

// The splits step over multibyte characters of the charset kind, so the
// trail byte 0x5C of a Shift_JIS name such as "ソ" or "表" is never taken for
// a separator.
class CFileName {
public:
    explicit CFileName(const std::string& path);  // separator '\', the process charset
    virtual ~CFileName();

    std::string GetDirectory() const;               // before the last separator; "" when none
    std::string GetDirectoryWithSeparator() const;  // "" when GetDirectory is ""
    std::string GetFileName() const;                // after the last separator; the whole path when none
    std::string GetBaseName() const;                // the file name before its last '.'
    std::string GetExtension() const;               // after the file name's last '.', no dot; "" when none
    std::string GetPathWithoutExtension() const;    // GetDirectoryWithSeparator + GetBaseName
    std::string ToString() const;

protected:
    std::string m_path;
    char m_separator = '\\';  // a URL uses '/'
    int32_t m_charset;

private:
    size_t FindLast(const std::string& text, char c) const;  // npos when c is no character of text
};

}  // namespace velmora
