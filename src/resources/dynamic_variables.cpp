// The settings store.
#include "resources/dynamic_variables.h"

#include "resources/globals.h"

namespace velmora {

CDynamicVariables* CDynamicVariables::GetInstance() {
    if (!g_settingsStore) g_settingsStore = new CDynamicVariables();
    return g_settingsStore;
}

void CDynamicVariables::DeleteInstance() {
    delete g_settingsStore;
    g_settingsStore = nullptr;
}

CDynamicVariables::CDynamicVariables() : m_values(16) { m_values.max_load_factor(1.0f); }

CDynamicVariables::~CDynamicVariables() = default;

void CDynamicVariables::SetString(const std::string& name, const std::string& value) { m_values[name] = value; }
void CDynamicVariables::SetInt(const std::string& name, int32_t value) { m_values[name] = value; }
void CDynamicVariables::SetBool(const std::string& name, bool value) { m_values[name] = value; }
void CDynamicVariables::SetStringMap(const std::string& name, const StringMap& value) { m_values[name] = value; }

// A value of another type reads as missing: a settings typo must not abort the game.
template <typename T>
const T* CDynamicVariables::Find(const std::string& name) const {
    const auto it = m_values.find(name);
    return it == m_values.end() ? nullptr : boost::any_cast<T>(&it->second);
}

std::string CDynamicVariables::GetString(const std::string& name) const {
    const auto* value = Find<std::string>(name);
    return value ? *value : std::string();
}

int32_t CDynamicVariables::GetInt(const std::string& name) const {
    const auto* value = Find<int32_t>(name);
    return value ? *value : 0;
}

bool CDynamicVariables::GetBool(const std::string& name) const {
    const auto* value = Find<bool>(name);
    return value ? *value : false;
}

bool CDynamicVariables::Get(const std::string& name, std::string& out) const {
    const auto* value = Find<std::string>(name);
    if (!value) return true;
    out = *value;
    return false;
}

bool CDynamicVariables::GetStringMap(const std::string& name, StringMap& out) const {
    const auto* value = Find<StringMap>(name);
    if (!value) return true;
    out = *value;
    return false;
}

}  // namespace velmora
