// Text, comma and serialised forms of a script block.
#include "resources/script_block.h"

#include "resources/serializer.h"
#include "resources/string_helpers.h"

namespace velmora {

namespace {
// Field 1 is only read, for blocks from an older writer; this code never writes it.
enum : uint32_t { kFieldKind = 1, kFieldLine = 2, kFieldName = 3, kFieldAttributes = 4 };
constexpr int32_t kOldTextBlock = 0;  // field 1 of an older writer
constexpr uint32_t kPairBytes = 8;    // the least an attribute takes: two string lengths
}  // namespace

const std::string& CScriptBlock::GetAttribute(const std::string& key) const {
    static const std::string kEmpty;
    const auto found = m_attributes.find(key);
    return found == m_attributes.end() ? kEmpty : found->second;
}

std::string CScriptBlock::ToString() const {
    std::string text = "[" + m_name;
    // Neither keys nor values are escaped, so a '"' in a value shows as it is.
    for (const auto& [key, value] : m_attributes) text += " " + key + "=\"" + value + "\"";
    return text + "]";
}

std::string CScriptBlock::ToCommaList(int32_t charset) const {
    std::string text = m_name;
    // Only values are escaped; value "a,b" is written as "a\,b", while keys go out unchanged.
    for (const auto& [key, value] : m_attributes) text += "," + key + "," + ReplaceString(value, ",", "\\,", charset);
    return text;
}

void CScriptBlock::Serialize(CSerializer& serializer) const {
    serializer.WriteInt32(m_line, kFieldLine);
    serializer.WriteString(m_name, kFieldName);
    // The count goes first, so Deserialize knows how many unmarked key and value strings follow.
    serializer.WriteUInt32(static_cast<uint32_t>(m_attributes.size()), kFieldAttributes);
    for (const auto& [key, value] : m_attributes) {
        serializer.WriteString(key);
        serializer.WriteString(value);
    }
}

void CScriptBlock::Deserialize(CSerializer& serializer) {
    serializer.ReadInt32(m_line, kFieldLine);
    serializer.ReadString(m_name, kFieldName);
    // SeekField returns true on failure, so this block runs only when field 4 is present;
    // otherwise the attributes already held stay.
    if (!serializer.SeekField(kFieldAttributes, false)) {
        // Cleared first, so read attributes replace the old ones rather than merge with them.
        m_attributes.clear();
        uint32_t count = 0;
        serializer.ReadUInt32(count);
        count = serializer.ClampCount(count, kPairBytes);  // a crafted count must not drive the loop
        for (uint32_t i = 0; i < count; ++i) {
            std::string key, value;
            serializer.ReadString(key);
            serializer.ReadString(value);
            m_attributes.emplace(std::move(key), std::move(value));  // a repeated key keeps its first value
        }
    }
    // An untagged stream has no field ids to search, so the kind field cannot be looked for.
    if (serializer.IsUntagged()) return;
    // The default is any value but 0, so an absent field 1 leaves the block as read.
    int32_t kind = kOldTextBlock + 1;
    serializer.ReadInt32(kind, kFieldKind);
    if (kind == kOldTextBlock) {
        // Name "Hello" becomes attribute data="Hello"; whatever "data" held moves into m_name and
        // is then overwritten.
        std::swap(m_name, m_attributes["data"]);
        m_name = "print";
    }
}

}  // namespace velmora
