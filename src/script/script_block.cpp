// Text and comma forms of a script block.
#include "script/script_block.h"

#include "resources/string_helpers.h"

namespace velmora {

const std::string& CScriptBlock::GetAttribute(const std::string& key) const {
    // An absent key returns this one shared empty string, so the reference stays valid after the
    // block is gone.
    static const std::string kEmpty;
    const auto found = m_attributes.find(key);
    return found == m_attributes.end() ? kEmpty : found->second;
}

std::string CScriptBlock::ToString() const {
    std::string text = "[" + m_name;
    for (const auto& [key, value] : m_attributes) text += " " + key + "=\"" + value + "\"";
    return text + "]";
}

std::string CScriptBlock::ToCommaList(int32_t charset) const {
    std::string text = m_name;
    // Only commas in values are escaped: a value "a,b" becomes "a\,b", while the name and the keys
    // go out as they are.
    for (const auto& [key, value] : m_attributes) text += "," + key + "," + ReplaceString(value, ",", "\\,", charset);
    return text;
}

}  // namespace velmora
