// The engine's variable store: prefixes and local scopes.
#include "script/velmora_variables.h"

namespace velmora {

namespace {

const std::string kGlobalPrefix = "g.";
const std::string kSystemPrefix = "s.";

}  // namespace

CVelmoraVariables::CVelmoraVariables() = default;

CVelmoraVariables::~CVelmoraVariables() = default;

CVariant* CVelmoraVariables::Find(const std::string& name) {
    if (!m_localScopes.empty())
        if (CVariant* local = m_localScopes.back()->Find(name)) return local;
    return CVariables::Find(name);
}

void CVelmoraVariables::SetInt(const std::string& name, int32_t value) {
    const CVariables::Table::iterator it = m_table.find(name);
    if (it != m_table.end() && it->second.EqualsInt(value)) return;  // a text "5" set to 5 stays text
    if (HasPrefix(name, kGlobalPrefix)) m_globalChanged = true;
    CVariables::SetInt(name, value);
}

void CVelmoraVariables::SetString(const std::string& name, const std::string& text) {
    const CVariables::Table::iterator it = m_table.find(name);
    if (it != m_table.end() && it->second.GetString() == text) return;
    if (HasPrefix(name, kGlobalPrefix)) m_globalChanged = true;
    CVariables::SetString(name, text);
}

void CVelmoraVariables::Erase(const std::string& name) {
    if (name.empty())
        EraseIf([](const std::string& key) { return !HasPrefix(key, kSystemPrefix); });
    else
        CVariables::Erase(name);
}

void CVelmoraVariables::ClearTemporaries() {
    EraseIf([](const std::string& key) { return !HasPrefix(key, kGlobalPrefix) && !HasPrefix(key, kSystemPrefix); });
}

CVelmoraVariables* CVelmoraVariables::GetLocalScope() {
    return m_localScopes.empty() ? nullptr : m_localScopes.back().get();
}

void CVelmoraVariables::PushLocalScope() {
    m_localScopes.push_back(std::make_unique<CVelmoraVariables>());
}

void CVelmoraVariables::PopLocalScope() {
    if (!m_localScopes.empty()) m_localScopes.pop_back();
}

}  // namespace velmora
