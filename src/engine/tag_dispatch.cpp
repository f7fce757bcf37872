// The one road of every tag: trace, "$" values, the Lua tag filter, then its
// handler, the macro of its name or the unknown-tag report. Also the tags
// that build tags and keep the macro files.
#include <algorithm>
#include <vector>

#include "lua/lua.h"
#include "resources/pack_file.h"
#include "resources/read_names.h"
#include "resources/string_helpers.h"
#include "engine/velmora.h"
#include "engine/tags/file_cause.h"
#include "engine/tags/tag_attributes.h"
#include "engine/tags/tag_table.h"
#include "script/velmora_variables.h"
#include "stage/stage.h"

namespace velmora {

bool CVelmora::IsSecretAttribute(const std::string& tag, const std::string& key) {
    return tag == "unison" && key == "pass";
}

void CVelmora::EvaluateValue(std::string& value) {
    const size_t count = value.find_first_not_of('$') == std::string::npos ? value.size()
                                                                           : value.find_first_not_of('$');
    if (count == 0) return;
    value.erase(0, count);
    for (size_t i = 0; i < count; ++i) value = m_variables->Evaluate(value);  // each takes the last result
}

void CVelmora::ExecuteTag(CScriptBlock tag, bool replay) {
    LogPackRefusals();  // of the tag before, which opened a file of the pack
    const std::string& name = tag.GetName();
    if (name.empty()) return;
    // A tag from a save made elsewhere runs as written: its "$" values are the save's text.
    const bool evaluate = !replay && tag.GetAttributes().count(kVerbatimMark) == 0;
    if (m_debugMode != 0 && !replay && !IsInternalName(name)) {
        std::string trace;
        for (auto& [key, value] : tag.GetAttributes()) {
            if (IsInternalName(key)) continue;
            if (IsSecretAttribute(name, key)) {
                trace += " " + key + "=\"" + kMaskedValue + "\"";
                if (evaluate) EvaluateValue(value);
                continue;
            }
            trace += " " + key + "=\"" + value + "\"";
            if (!evaluate || value.empty() || value[0] != '$') continue;
            EvaluateValue(value);
            trace += "(" + value + ")";
        }
        const int32_t line = tag.GetLine();
        if (line > 0)
            Log(3, "%s(%d): [%s%s]", m_caret.m_file.c_str(), line, name.c_str(), trace.c_str());
        else if (line < 0)
            Log(3, "%s[%s%s]", ErrorPosition(tag).c_str(), name.c_str(), trace.c_str());
        else
            Log(3, "[%s%s]", name.c_str(), trace.c_str());
    } else if (evaluate) {
        for (auto& [key, value] : tag.GetAttributes())
            if (!IsInternalName(key)) EvaluateValue(value);
    }
    // A replayed tag is a recorded copy whose values were worked out when it
    // first ran: text from a save is never evaluated again.

    // Copies that handlers keep (event blocks) report later from where this one stands.
    if (tag.GetLine() > 0 && tag.GetSourceFile().empty()) tag.SetSourceFile(m_caret.m_file);

    if (m_stage->IsCheckingSkippedFrames()) m_lastTagRun = ErrorPosition(tag) + "[" + name + "]";

    // Tags that Lua itself runs carry a negative line and are not shown to the filter.
    if (!replay && tag.GetLine() >= 0) {
        int32_t skip = 0;
        if (m_lua->CallTagFilter(tag, skip))
            Log(1, "[Lua] TagFilter %s: %s", name.c_str(), m_lua->m_response.c_str());
        else if (skip != 0)
            return;
    }

    const auto entry = m_tags.find(name);
    if (entry != m_tags.end()) {
        if (!replay && m_debugMode != 0 && !IsInternalName(name)) {
            ReportMiswrittenValues(*entry->second, tag);
            if (m_debugLevel >= 2) ReportUntakenAttributes(*entry->second, tag);
        }
        return (this->*entry->second->handler)(tag, replay);
    }

    const std::string place = ErrorPosition(tag);  // before the call moves the caret
    for (auto file = m_macroFiles.rbegin(); file != m_macroFiles.rend(); ++file) {
        if (Call(*file, name)) {
            if (m_readStopped) return;  // the game is ending before the file was read: the tag stays to run
            continue;
        }
        m_callStack.back().m_macroCall = place.substr(0, place.rfind(": "));
        // The attributes become the macro's local variables.
        CVelmoraVariables* scope = m_variables->GetLocalScope();
        for (const auto& [key, value] : tag.GetAttributes()) scope->SetString(key, value);
        return;
    }
    // A full call stack refuses every macro, found or not.
    if (IsCallStackFull()) return ReportCallsTooDeep(tag);
    ReportScriptError(1, tag, "未知のタグ、または未定義のマクロです。");
}

void CVelmora::TagTag(CScriptBlock& tag, bool replay) {
    std::vector<std::string> pieces;
    const std::string& data = tag.GetAttribute("data");
    if (!data.empty()) SplitString(data.c_str(), pieces, ",", "\\", m_charset);
    if (pieces.size() % 2 == 0) return ReportScriptError(1, tag, "パラメータが不正です。");
    CScriptBlock built(pieces[0]);
    for (size_t i = 1; i + 1 < pieces.size(); i += 2) built.SetAttribute(pieces[i], pieces[i + 1]);  // the last wins
    ExecuteTag(std::move(built), replay);
}

// An attribute that is not in the tag's list does nothing: mostly a misspelt
// name (flie=). A macro's attributes are its variables and are never checked.
void CVelmora::ReportUntakenAttributes(const TagEntry& entry, const CScriptBlock& tag) {
    const CScriptBlock::Attributes& attributes = tag.GetAttributes();
    // A tag with an action's "handler" hands every attribute to the tag it names;
    // that tag, run by the event, carries them all with its own name in "handler".
    const auto handler = attributes.find("handler");
    if (handler != attributes.end() && (TakesAttribute(entry, "handler") || handler->second == tag.GetName())) return;
    // A shader's constants and textures are attributes that these two name.
    std::vector<std::string> named;
    for (const char* list : {"shaderconstant", "shadertexture"}) {
        const auto found = attributes.find(list);
        if (found == attributes.end() || !TakesAttribute(entry, list)) continue;
        for (std::string& key : ToList(found->second, m_charset)) named.push_back(std::move(key));
    }
    std::string untaken;
    for (const auto& [key, value] : attributes) {
        if (IsInternalName(key) || TakesAttribute(entry, key)) continue;
        if (std::find(named.begin(), named.end(), key) != named.end()) continue;
        untaken += (untaken.empty() ? "" : ", ") + key;
    }
    if (!untaken.empty()) ReportScriptError(2, tag, "this tag never reads its attributes %s", untaken.c_str());
}

// Colours and switches read without a word of complaint whatever they hold:
// "#FF0000" and "red" are colour 0, "false" and "off" a switch that is on.
void CVelmora::ReportMiswrittenValues(const TagEntry& entry, const CScriptBlock& tag) {
    static constexpr char kNotAColor[] =
        "the colour %s=\"%s\" holds characters that are not hexadecimal, so it is not read as meant: write it as "
        "0xRRGGBB, without \"#\" and not by name";
    static constexpr char kNotASwitch[] =
        "the switch %s=\"%s\" is not a number, so it is not read as meant: write 1 for on, 0 for off";
    for (const auto& [key, value] : tag.GetAttributes()) {
        if (IsInternalName(key)) continue;
        const AttributeKind kind = KindOfAttribute(entry, key);
        if (kind == AttributeKind::kColor && !IsColorText(value))
            ReportScriptError(1, tag, kNotAColor, key.c_str(), value.c_str());
        else if (kind == AttributeKind::kSwitch && !IsSwitchText(value))
            ReportScriptError(1, tag, kNotASwitch, key.c_str(), value.c_str());
    }
}

void CVelmora::TagMacroadd(CScriptBlock& tag, bool replay) {
    const std::string& file = tag.GetAttribute("file");
    if (IsMacroFile(file)) return;
    m_macroFiles.push_back(file);  // kept all the same: the list is what the script gave
    const CFileSearch search;  // whether the file is there and why not: its folders walked once
    // The file is read when a macro is looked for; a name that no file answers is told now.
    if (replay || m_scripts.count(file) || m_scripts.count(file + kScriptExtension) ||
        FileIsThere(file, {kScriptExtension}))
        return;
    ReportScriptError(1, tag, kFileNotLoaded, UnloadedFileCause(tag, "file", {kScriptExtension}).c_str());
}

void CVelmora::TagMacrodel(CScriptBlock& tag, bool) {
    const auto found = std::find(m_macroFiles.begin(), m_macroFiles.end(), tag.GetAttribute("file"));
    if (found != m_macroFiles.end()) m_macroFiles.erase(found);
}

}  // namespace velmora
