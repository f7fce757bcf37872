// A script value that is text and a 32-bit integer at once: each form is
// computed from the other on first use and remembered.
#pragma once
#include <cstdint>
#include <string>

namespace velmora {

class CVariant {
public:
    virtual ~CVariant();

    // The text form; an integer gives its decimal text.
    virtual const std::string& GetString() const;
    // The integer form; text is read as unsigned hexadecimal after "0x" or
    // "0X", else as unsigned decimal, wrapping to signed 32 bits (so
    // "4294967295" is -1); unparsable text is 0.
    virtual int32_t GetInt() const;
    virtual void SetString(const std::string& text);
    virtual void SetInt(int32_t value);
    virtual bool IsString() const;
    // True for an integer, and for text that is "0x" and hexadecimal digits,
    // or an optional "-" and decimal digits (so "-" and "0x" alone count).
    virtual bool IsNumber() const;
    virtual bool EqualsInt(int32_t value) const;  // IsNumber() and GetInt() == value

private:
    // The derived form is a cache: reading a value fills it.
    bool m_isText = false;             // which form was set
    mutable bool m_converted = false;  // the other form is valid
    mutable std::string m_text;
    mutable int32_t m_integer = 0;     // a new value is the integer 0
};

}  // namespace velmora
