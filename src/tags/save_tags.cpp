// The "save" and "load" tags. Neither records itself.
#include "save/save_data.h"
#include "script/engine/velmora.h"
#include "tags/tag_attributes.h"
#include "tags/tag_table.h"

namespace velmora {
namespace {

const TagEntry kSaveTags[] = {{"save", &CVelmora::TagSave}, {"load", &CVelmora::TagLoad}};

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

}  // namespace velmora
