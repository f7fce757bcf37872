// The settings store.
#include "resources/dynamic_variables.h"

#include "resources/globals.h"
#include "resources/ini.h"
#include "resources/number_parsing.h"
#include "resources/string_helpers.h"

namespace velmora {

namespace {

// The kind decides how LoadFromIni reads a key: numbers and switches from section "WINDOWS"
// through Atoi32, and texts through GetPlatformValue.
enum class SettingType { kInt, kSwitch, kText };
// Each entry pairs the store's "ini." name with the key read from the ini file.
struct IniSetting {
    const char* name;
    const char* key;  // in section "WINDOWS"
    SettingType type;
};
// In the order they are applied.
const IniSetting kIniSettings[] = {
    {"ini.Width", "WIDTH", SettingType::kInt},
    {"ini.Height", "HEIGHT", SettingType::kInt},
    {"ini.SideCut", "SIDECUT", SettingType::kSwitch},
    {"ini.SidePicture", "SIDE_PICTURE", SettingType::kText},
    {"ini.SurfaceCacheSize", "SURFACE_CACHE_SIZE", SettingType::kInt},
    {"ini.FontCacheSize", "FONT_CACHE_SIZE", SettingType::kInt},
    {"ini.PowerSaving", "POWER_SAVING", SettingType::kInt},
    {"ini.Boot", "BOOT", SettingType::kText},
    {"ini.Charset", "CHARSET", SettingType::kText},
    {"ini.NoSave", "NO_SAVE", SettingType::kSwitch},
    {"ini.DebugMode", "DEBUG_MODE", SettingType::kInt},
    {"ini.DebugLevel", "DEBUG_LEVEL", SettingType::kInt},
    {"ini.DebugServerRemote", "DEBUG_SERVER_REMOTE", SettingType::kSwitch},
    {"ini.DebugServerToken", "DEBUG_SERVER_TOKEN", SettingType::kText},
    {"ini.ScreenSaver", "SCREEN_SAVER", SettingType::kSwitch},
    {"ini.ScreenSaverTitle", "SCREEN_SAVER_TITLE", SettingType::kText},
    {"ini.SavePath", "SAVEPATH", SettingType::kText},
    {"ini.SavePathCSIDL", "SAVEPATH_CSIDL", SettingType::kInt},
    {"ini.Frameless", "FRAMELESS", SettingType::kSwitch},
    {"ini.Resizable", "RESIZABLE", SettingType::kSwitch},
    {"ini.FixedAspectRatio", "FIXED_ASPECT_RATIO", SettingType::kSwitch},
    {"ini.ForceSoftwareRender", "FORCE_SOFTWARE_RENDER", SettingType::kSwitch},
    {"ini.PreventMultipleProcess", "PREVENT_MULTIPLE_PROCESS", SettingType::kText},
};

}  // namespace

// The store lives in the global g_settingsStore and is built on the first call.
CDynamicVariables* CDynamicVariables::GetInstance() {
    if (!g_settingsStore) g_settingsStore = new CDynamicVariables();
    return g_settingsStore;
}

// Resetting the global to null makes the next GetInstance build a fresh, empty store.
void CDynamicVariables::DeleteInstance() {
    delete g_settingsStore;
    g_settingsStore = nullptr;
}

// The map starts with 16 buckets; with a maximum load factor of 1.0 it rehashes once it holds more
// entries than buckets.
CDynamicVariables::CDynamicVariables() : m_values(16) { m_values.max_load_factor(1.0f); }

CDynamicVariables::~CDynamicVariables() = default;

// operator[] inserts or replaces, and a replacement may change the stored type, so after a SetInt
// on a name, GetString on that name gives "".
void CDynamicVariables::SetString(const std::string& name, const std::string& value) { m_values[name] = value; }
void CDynamicVariables::SetInt(const std::string& name, int32_t value) { m_values[name] = value; }
void CDynamicVariables::SetBool(const std::string& name, bool value) { m_values[name] = value; }
void CDynamicVariables::SetStringMap(const std::string& name, const StringMap& value) { m_values[name] = value; }

// A value of another type reads as missing: a settings typo must not abort the game.
template <typename T>
const T* CDynamicVariables::Find(const std::string& name) const {
    const auto it = m_values.find(name);
    // The pointer form of any_cast gives null instead of throwing, and the type must match
    // exactly, so a name set with SetBool reads 0 through GetInt.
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
    // On a missing name or another type, out is left untouched.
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

void CDynamicVariables::LoadFromIni(const CIni& ini) {
    for (const IniSetting& setting : kIniSettings) {
        switch (setting.type) {
        case SettingType::kInt: {
            const std::string value = ini.GetValue("WINDOWS", setting.key);
            // An empty value keeps the current setting, or 0 if it was never set; for example
            // WIDTH=800 stores 800, and WIDTH= keeps the earlier width.
            SetInt(setting.name, value.empty() ? GetInt(setting.name) : Atoi32(value.c_str()));
            break;
        }
        case SettingType::kSwitch: {
            const std::string value = ini.GetValue("WINDOWS", setting.key);
            // Any non-zero number turns the switch on: "2" gives true and "0" gives false.
            SetBool(setting.name, value.empty() ? GetBool(setting.name) : Atoi32(value.c_str()) != 0);
            break;
        }
        case SettingType::kText: {
            // The current text is passed as the fallback for GetPlatformValue.
            std::string value = ini.GetPlatformValue(setting.key, GetString(setting.name));
            // Only CHARSET is upper-cased, and the case change uses the ini's own charset.
            if (std::string(setting.key) == "CHARSET") value = ToUpperMultibyte(value, ini.GetCharset());
            SetString(setting.name, value);
            break;
        }
        }
    }
}

}  // namespace velmora
