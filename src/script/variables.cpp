// The plain table of script variables.
#include "script/variables.h"

namespace velmora {

CVariables::~CVariables() = default;

CVariant* CVariables::Find(const std::string& name) {
    const auto it = m_table.find(name);
    // The pointer refers into the map's node, so it stays valid while other names are added or
    // erased, and only erasing this name invalidates it.
    return it == m_table.end() ? nullptr : &it->second;
}

int32_t CVariables::GetInt(const std::string& name) {
    CVariant* value = Find(name);
    return value ? value->GetInt() : 0;
}

std::string CVariables::GetString(const std::string& name) {
    CVariant* value = Find(name);
    return value ? value->GetString() : std::string();
}

void CVariables::SetInt(const std::string& name, int32_t value) {
    // operator[] first creates a new name as a default CVariant, the integer 0, and then
    // overwrites it.
    m_table[name].SetInt(value);
}

void CVariables::SetString(const std::string& name, const std::string& text) {
    m_table[name].SetString(text);
}

void CVariables::Erase(const std::string& name) {
    if (name.empty()) {
        m_table.clear();
    } else if (m_table.erase(name) == 0) {
        // This runs only when no variable has exactly this name. The trailing dot limits it to
        // members: Erase("arr") removes "arr.0" and "arr.size" but keeps "array".
        const std::string members = name + ".";
        EraseIf([&](const std::string& key) { return HasPrefix(key, members); });
    }
}

}  // namespace velmora
