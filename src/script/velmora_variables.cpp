// The engine's variable store: prefixes and local scopes.
#include "script/velmora_variables.h"

#include <cstdio>

#include "resources/dynamic_variables.h"
#include "resources/file.h"
#include "resources/serializer.h"
#include "resources/string_helpers.h"

namespace velmora {

namespace {

const std::string kGlobalPrefix = "g.";
const std::string kSystemPrefix = "s.";
const std::string kTemporaryPrefix = "t.";

// Field ids of the slot-save record.
enum : uint32_t { kQuoteCharsField = 1, kVariablesField = 2, kLocalScopesField = 3 };

// Local scopes hold at least the three counts of an empty store.
constexpr uint32_t kEmptyStoreBytes = 12;

// A variable that a slot save holds: "g." and "s." have files of their own,
// which outlive every slot, and "t." is never saved.
bool IsSlotVariable(const std::string& name) {
    return !HasPrefix(name, kGlobalPrefix) && !HasPrefix(name, kSystemPrefix) && !HasPrefix(name, kTemporaryPrefix);
}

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

bool CVelmoraVariables::FormatFileDate(const std::string& variable, const std::string& file,
                                       const std::string& format) {
    // The save folder is joined to the name rather than made the working
    // folder: loader threads open relative paths meanwhile.
    const std::string folder = CDynamicVariables::GetInstance()->GetString("SaveDataPath");
    const bool absolute = !file.empty() && (file[0] == '/' || file[0] == '\\');
    const std::string path = folder.empty() || absolute ? file : folder + "/" + file;
    std::tm time{};
    if (GetFileLocalTime(path, &time, m_charset) == 0) return true;
    m_table[variable].SetString(FormatFileTime(format, time, m_charset));  // no change test, no flag
    return false;
}

void CVelmoraVariables::Serialize(CSerializer& serializer) const { WriteStore(serializer, false); }

void CVelmoraVariables::WriteStore(CSerializer& serializer, bool scope) const {
    serializer.WriteUInt32(static_cast<uint32_t>(m_quoteChars.count()), kQuoteCharsField);
    for (unsigned c = 0; c < m_quoteChars.size(); ++c)
        if (m_quoteChars.test(c)) serializer.WriteByte(static_cast<uint8_t>(c));
    CSerializer::StringMap variables;
    for (const auto& [name, value] : m_table)
        if (scope ? !HasPrefix(name, kTemporaryPrefix) : IsSlotVariable(name)) variables.emplace(name, value.GetString());
    serializer.SerializeStringMap(variables, kVariablesField);
    serializer.WriteUInt32(static_cast<uint32_t>(m_localScopes.size()), kLocalScopesField);
    for (const auto& local : m_localScopes) {
        serializer.MarkField(0, true);
        local->WriteStore(serializer, true);
        serializer.EndRecord();
    }
}

void CVelmoraVariables::Deserialize(CSerializer& serializer) { Read(serializer, false); }

void CVelmoraVariables::Read(CSerializer& serializer, bool lastingInScopes) {
    ReadStore(serializer, false, lastingInScopes);
}

void CVelmoraVariables::ReadStore(CSerializer& serializer, bool scope, bool lastingInScopes) {
    uint32_t count = 0;
    if (!serializer.SeekField(kQuoteCharsField, false)) {
        serializer.ReadUInt32(count);
        m_quoteChars.reset();
        for (count = serializer.ClampCount(count, 1); count > 0; --count) {
            uint8_t c = 0;
            serializer.ReadByte(c);
            m_quoteChars.set(c);
        }
    }
    ClearTemporaries();
    CSerializer::StringMap variables;
    serializer.SerializeStringMap(variables, kVariablesField);
    for (const auto& [name, text] : variables) {
        // A save may not reach past its slot; a local scope's names are its
        // own, and only the player's own saves may hide a global or system
        // variable from the script with one.
        const bool lasting = HasPrefix(name, kGlobalPrefix) || HasPrefix(name, kSystemPrefix);
        if (scope ? lasting && !lastingInScopes : !IsSlotVariable(name)) continue;
        m_table[name].SetString(text);  // no change test, no flag
    }
    m_localScopes.clear();
    count = 0;
    if (serializer.SeekField(kLocalScopesField, false)) return;
    serializer.ReadUInt32(count);
    if (scope) return;  // a scope's own scopes are always empty: crafted nesting must not recurse
    for (count = serializer.ClampCount(count, kEmptyStoreBytes); count > 0; --count) {
        if (serializer.SeekField(0, true)) break;
        auto local = std::make_unique<CVelmoraVariables>();
        local->ReadStore(serializer, true, lastingInScopes);
        serializer.LeaveScope();
        m_localScopes.push_back(std::move(local));
    }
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
