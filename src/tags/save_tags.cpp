// The "save", "load" and "unison" tags. None records itself.
#include "save/save_data.h"
#include "script/engine/velmora.h"
#include "script/velmora_variables.h"
#include "tags/tag_attributes.h"
#include "tags/tag_table.h"

namespace velmora {
namespace {

const TagEntry kSaveTags[] = {{"save", &CVelmora::TagSave}, {"load", &CVelmora::TagLoad},
                               {"unison", &CVelmora::TagUnison}};

}  // namespace

TagTable SaveTags() { return kSaveTags; }

// A slot save of "file" (none: only the global and system files), with the back-log, forced.
void CVelmora::TagSave(CScriptBlock& tag, bool replay) {
    m_saveData->Save(HasAttribute(tag, "file") ? ReadAttribute(tag, "file") : std::string(), true, true);
}

// A failed load leaves the engine as it was; a loaded game with a "type"
// shows itself through that transition.
void CVelmora::TagLoad(CScriptBlock& tag, bool replay) {
    if (m_saveData->Load(ReadAttribute(tag, "file"), true)) return;
    if (HasAttribute(tag, "type")) TagTrans(tag, replay);
}

// Brings "file" in step with the server's copy; a failure is reported, with
// the password masked and what went wrong after the message, and the message
// is left in "s.result" for the script.
void CVelmora::TagUnison(CScriptBlock& tag, bool) {
    std::string detail;
    const std::string result = m_saveData->Unison(ReadAttribute(tag, "file"), ReadAttribute(tag, "server"),
                                                  ReadAttribute(tag, "appname"), ReadAttribute(tag, "id"),
                                                  ReadAttribute(tag, "pass"), &detail);
    if (result.empty()) return;
    CScriptBlock shown = tag;
    for (auto& [key, value] : shown.GetAttributes())
        if (IsSecretAttribute(tag.GetName(), key)) value = kMaskedValue;
    ReportScriptError(1, shown, "%s%s%s", result.c_str(), detail.empty() ? "" : " ", detail.c_str());
    m_variables->SetString("s.result", result);
}

}  // namespace velmora
