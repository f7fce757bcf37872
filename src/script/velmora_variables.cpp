// The engine's variable store: prefixes and local scopes.
#include "script/velmora_variables.h"

#include <cstdio>

#include "resources/string_helpers.h"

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

std::string FormatFileTime(const std::string& format, const std::tm& time, int32_t charset) {
    const int year = time.tm_year + 1900;
    const int month = time.tm_mon + 1;
    // the long token where the format has it anywhere, else the short one
    const struct {
        const char* longToken; const char* longForm; int longValue;
        const char* shortToken; const char* shortForm; int shortValue;
    } kTokens[] = {
        {"yyyy", "%d", year, "yy", "%02d", year % 100},
        {"MM", "%02d", month, "M", "%d", month},
        {"dd", "%02d", time.tm_mday, "d", "%d", time.tm_mday},
        {"hh", "%02d", time.tm_hour, "h", "%d", time.tm_hour},
        {"mm", "%02d", time.tm_min, "m", "%d", time.tm_min},
        {"ss", "%02d", time.tm_sec, "s", "%d", time.tm_sec},
    };
    std::string text = format.empty() ? "yyyy/MM/dd hh:mm:ss" : format;
    for (const auto& token : kTokens) {
        const bool useLong = text.find(token.longToken) != std::string::npos;
        char number[16];
        std::snprintf(number, sizeof number, useLong ? token.longForm : token.shortForm,
                      useLong ? token.longValue : token.shortValue);
        text = ReplaceString(text, useLong ? token.longToken : token.shortToken, number, charset);
    }
    return text;
}

}  // namespace velmora
