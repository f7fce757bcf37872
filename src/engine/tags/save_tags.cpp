// The "save", "load" and "unison" tags. None records itself.
#include "stage/stage.h"
#include "save/save_data.h"
#include "engine/velmora.h"
#include "script/velmora_variables.h"
#include "engine/tags/tag_attributes.h"
#include "engine/tags/tag_table.h"

namespace velmora {
namespace {

const TagEntry kSaveTags[] = {
    {"save", &CVelmora::TagSave, "file"},
    {"load", &CVelmora::TagLoad, "file type time rule vague input"},
    {"unison", &CVelmora::TagUnison, "file server appname id pass"},
};

}  // namespace

TagTable SaveTags() { return kSaveTags; }

// A slot save of "file" (none: only the global and system files), with the
// back-log, forced; a file not written is reported as the tag's error, and
// its reason is left in "s.result" for the script (empty after a good save).
void CVelmora::TagSave(CScriptBlock& tag, bool replay) {
    const bool failed = m_saveData->Save(HasAttribute(tag, "file") ? ReadAttribute(tag, "file") : std::string(), true, true);
    m_variables->SetString("s.result", m_saveData->GetLastFailure());
    if (failed) ReportScriptError(1, tag, "セーブデータの書き込みに失敗しました。");
}

// A failed load leaves the engine as it was; a loaded game with a "type"
// shows itself through that transition. The rebuilt scene stands on the
// back pages: without a transition running it is shown as "type" 0 shows
// it, drawn before the next tag runs, so the player never resumes on an
// empty screen and a "takess" right after the load captures the loaded scene.
void CVelmora::TagLoad(CScriptBlock& tag, bool replay) {
    // A load that a loaded save queued would load again and again.
    if (m_runningLoadedTag)
        return Log(1, "%s: the save file was not loaded, since the save loaded before asked for it; the game goes on "
                   "as it was.", ReadAttribute(tag, "file").c_str());
    // A save from elsewhere chose where the game runs on: standing on the
    // game's own load of itself, or calling it, it would load for ever.
    if (m_loadUnwaited)
        return Log(1, "%s: the save file was not loaded, since the save loaded from elsewhere led to it before the "
                   "game waited; the game goes on as it was.", ReadAttribute(tag, "file").c_str());
    // A save from elsewhere is held to the game's scripts, read before its
    // first load a piece in each frame: the load waits meanwhile, and the
    // script with it, whatever asked for it (a script, Lua, a debug skip), so
    // the game keeps drawing and answering. A load asked for while one waits
    // takes its place, as it would have followed it. One asked for by a load
    // being made is refused by the load.
    if (!m_saveData->IsLoading() &&
        (!m_loadAfterScripts.GetName().empty() || m_saveData->ReadsGameScriptsFirst(ReadAttribute(tag, "file")))) {
        m_loadAfterScripts = tag;
        return;
    }
    LoadNow(tag, replay);
}

CVelmora::Flow CVelmora::TestScriptsForLoad() {
    if (!m_saveData->ReadGameScripts(CSaveData::kScriptSlice)) return Flow::kEndFrame;
    CScriptBlock tag = std::move(m_loadAfterScripts);
    m_loadAfterScripts = CScriptBlock();
    LoadNow(tag, false);
    return Flow::kLoop;
}

void CVelmora::LoadNow(CScriptBlock& tag, bool replay) {
    if (m_saveData->Load(ReadAttribute(tag, "file"), true)) return;
    // One that waits for the player at once (a click wait) has led nowhere yet.
    const bool runsOn = m_saveData->IsLoadedFromElsewhere() && m_caret.m_status == kStateRun;
    const bool typed = HasAttribute(tag, "type");
    if (typed) TagTrans(tag, replay);
    const bool shown = typed && m_debugSkipTarget == 0 && ReadAttribute(tag, "type") == "0";  // "trans" has
    if (!shown && m_stage->GetTransitionMode() == CStage::kNoTransition) ShowBackPages();
    m_loadUnwaited = runsOn;  // after the wait that shows the scene, which is the load's own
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
