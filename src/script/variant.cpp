// Script values converted between text and integer on demand.
#include "script/variant.h"

#include "resources/number_parsing.h"

namespace velmora {

namespace {

bool HasHexPrefix(const std::string& text) {
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

}  // namespace

CVariant::~CVariant() = default;

const std::string& CVariant::GetString() const {
    // An integer-set value builds its decimal text once and reuses it until the next SetInt or
    // SetString. A text-set value returns m_text as it is.
    if (!m_isText && !m_converted) {
        m_text = std::to_string(m_integer);
        m_converted = true;
    }
    return m_text;
}

int32_t CVariant::GetInt() const {
    if (m_isText && !m_converted) {
        // Only a "0x"/"0X" prefix selects base 16, so "0x1F" is 31 and "010" is read in base 10,
        // not as octal.
        const int base = HasHexPrefix(m_text) ? 16 : 10;
        m_integer = static_cast<int32_t>(Strtoul32(m_text.c_str(), nullptr, base));
        m_converted = true;
    }
    return m_integer;
}

void CVariant::SetString(const std::string& text) {
    m_text = text;
    m_isText = true;
    // Clearing m_converted drops the cached form of the previous value.
    m_converted = false;
}

void CVariant::SetInt(int32_t value) {
    m_integer = value;
    m_isText = false;
    m_converted = false;
}

bool CVariant::IsString() const {
    return m_isText;
}

bool CVariant::IsNumber() const {
    if (!m_isText) return true;
    // Empty text is not a number.
    if (m_text.empty()) return false;
    size_t i = 0;
    bool (*isDigit)(char) = IsDecimalDigit;
    if (HasHexPrefix(m_text)) {
        i = 2;
        isDigit = IsHexDigit;
    } else if (m_text[0] == '-') {
        i = 1;
    }
    for (; i < m_text.size(); ++i)
        if (!isDigit(m_text[i])) return false;
    return true;
}

bool CVariant::EqualsInt(int32_t value) const {
    // The IsNumber test keeps text such as "abc" from equalling 0, even though its integer form is
    // 0.
    return IsNumber() && GetInt() == value;
}

}  // namespace velmora
