// The process-wide settings store: "ini." settings from "system.ini", the
// command-line map and the folders. Filled at start-up, then only read.
#pragma once
#include <boost/any.hpp>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

namespace velmora {

class CIni;

class CDynamicVariables {
public:
    using StringMap = std::map<std::string, std::string>;

    static CDynamicVariables* GetInstance();  // created empty on first use
    static void DeleteInstance();             // a later GetInstance makes a new, empty store

    virtual ~CDynamicVariables();

    void SetString(const std::string& name, const std::string& value);
    void SetInt(const std::string& name, int32_t value);
    void SetBool(const std::string& name, bool value);
    void SetStringMap(const std::string& name, const StringMap& value);

    // Missing names, and names that hold another type, give the defaults.
    std::string GetString(const std::string& name) const;  // ""
    int32_t GetInt(const std::string& name) const;         // 0
    bool GetBool(const std::string& name) const;           // false
    [[nodiscard]] bool Get(const std::string& name, std::string& out) const;          // true when missing
    [[nodiscard]] bool GetStringMap(const std::string& name, StringMap& out) const;   // true when missing

    // Applies the keys of section "WINDOWS" to the "ini." settings: a number
    // or switch key replaces the setting only when its value is not empty
    // (read as atoi does; a switch is on when that is not 0); a text key
    // replaces it whenever present, even empty. CHARSET is stored upper-cased.
    void LoadFromIni(const CIni& ini);

private:
    CDynamicVariables();
    template <typename T>
    const T* Find(const std::string& name) const;

    std::unordered_map<std::string, boost::any> m_values;
};

}  // namespace velmora
