// The whole-state record of a slot save: every engine setting a load needs,
// and the recorded tags from which the scene is rebuilt. One list of fields
// serves writing and reading, so both keep the same order (an untagged
// serializer reads purely in sequence).
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "stage/stage.h"
#include "resources/file.h"
#include "engine/save/record_fields.h"
#include "save/save_data.h"
#include "save/saved_position.h"
#include "engine/velmora.h"
#include "script/velmora_variables.h"
#include "shell/velmora_input.h"
#include "shell/velmora_key_config.h"
#include "text/back_log.h"

namespace velmora {
namespace {

using record::Field;
using record::InScope;
using record::Map;
using record::Object;
using record::ObjectMap;
using record::Scope;
using record::ScopedList;
using record::Strings;

constexpr uint32_t kCaptionField = 85;  // after the ids of the older files, which lack it
constexpr uint32_t kPageStartIndentsField = 86;  // older files lack it too: their pages begin unindented

void BlockNumberMap(CSerializer& s, std::map<int32_t, CScriptBlock>& map, uint32_t id) {
    Map(s, map, id, CScriptBlock{}, [](CSerializer& s, CScriptBlock& block) { return Object(s, block); });
}

// By message layer, the indents open when its page began: an unmarked
// count, then each x and closing string, in an unnamed scope.
void IndentsByLayer(CSerializer& s, CSaveData::IndentMap& map, uint32_t id) {
    Map(s, map, id, CTextLayer::CIndents{}, [](CSerializer& s, CTextLayer::CIndents& indents) {
        return InScope(s, [&] {
            uint32_t count = static_cast<uint32_t>(std::min(indents.x.size(), indents.closing.size()));
            if (record::Count(s, 0, count, 8)) return;
            if (!s.IsReading()) {
                for (uint32_t i = 0; i < count; ++i) {
                    s.WriteFloat(indents.x[i]);
                    s.WriteString(indents.closing[i]);
                }
                return;
            }
            indents = {};
            for (; count > 0; --count) {
                float x = 0.0f;
                std::string closing;
                s.ReadFloat(x);
                s.ReadString(closing);
                indents.x.push_back(x);
                indents.closing.push_back(std::move(closing));
            }
        });
    });
}

template <typename TList>
void ListMap(CSerializer& s, std::map<std::string, TList>& map, uint32_t id) {
    Map(s, map, id, TList{}, [](CSerializer& s, TList& list) {
        return ScopedList(s, list, typename TList::value_type{}, [&s](auto& item) {
            s.IsReading() ? item.Deserialize(s) : item.Serialize(s);
        });
    });
}

void TweenLists(CSerializer& s, CVelmora::TweenLists& map, uint32_t id) {
    Map(s, map, id, CTextLayer::TweenList{}, [](CSerializer& s, CTextLayer::TweenList& list) {
        s.SerializeExtensionList(list, 0, kSavedTweenInfoDefault);
        return false;
    });
}

void Hook(CSerializer& s, CVelmora& engine, LuaHook hook, uint32_t id) {
    std::string name = engine.GetHookName(hook);
    Field(s, name, id);
    if (s.IsReading()) engine.SetHookName(hook, name);
}

}  // namespace

bool CSaveData::WriteState(CSerializer& serializer, bool withBackLog) {
    // Every position, the current one too, carries the tag it stands on (or
    // after), so that a load can find it again in a changed script (a block
    // left by a return would be older than the position).
    const auto& scripts = m_engine->GetScripts();
    const CCaret* before = nullptr;
    const auto hold = [&scripts, &before](CCaret& caret) {
        // A deep recursion returns to one place many times: its tag is looked for once.
        if (before && before->m_file == caret.m_file && before->m_index == caret.m_index) {
            caret.m_heldBlock = before->m_heldBlock;
        } else {
            const auto script = scripts.find(caret.m_file);
            caret.m_heldBlock = script != scripts.end() ? HeldBlock(script->second, caret.m_index) : CScriptBlock{};
        }
        before = &caret;
    };
    const CVelmora::SavedState state = m_engine->GetSavedState();
    for (CCaret& caret : state.callStack) hold(caret);
    hold(state.caret);
    std::vector<std::string> layerTree;
    for (const auto& set : m_engine->GetStage().GetTextLayerSets())
        if (set.second.attached) layerTree.push_back(set.first);
    ExchangeState(serializer, withBackLog, layerTree, false);
    return false;
}

bool CSaveData::ReadState(CSerializer& serializer, int32_t version, std::string* refusal, bool foreign) {
    std::vector<std::string> ownHooks;  // as the game has named them in this run
    for (const record::HookField& field : record::kHookFields) ownHooks.push_back(m_engine->GetHookName(field.hook));
    FreshScripts fresh;  // a file's positions' scripts as they are now
    std::string why = CheckState(serializer, &fresh, foreign);
    if (why.empty()) {
        ForgetEditedScripts(fresh);
        if (m_engine->Boot(true)) why = "the boot script cannot be loaded";
    }
    if (!why.empty()) {
        if (refusal) *refusal = why;
        return true;
    }
    std::vector<std::string> layerTree;  // for the scene rebuild
    ExchangeState(serializer, true, layerTree, foreign);
    if (foreign) KeepOwnHooks(ownHooks);
    if (!serializer.IsUntagged()) {  // a state in memory is no load
        MarkLoadedTags(foreign);
        m_loadedForeign = foreign;
    }
    ResumeWaits();
    RepairPositions(fresh);
    RebuildScene(layerTree, version);
    return false;
}

// The engine calls a hook's function with no tag of the scripts to hold it
// to: a save from elsewhere names none but the one the game has named there
// in this run. Another is left uncalled and the game's own kept, where
// refusing the save would cost the player a save the game may well have
// made (before saves were signed, or in a scene that names other hooks).
void CSaveData::KeepOwnHooks(const std::vector<std::string>& ownHooks) {
    for (size_t i = 0; i < std::size(record::kHookFields); ++i) {
        const record::HookField& field = record::kHookFields[i];
        const std::string saved = m_engine->GetHookName(field.hook);
        if (saved.empty() || saved == ownHooks[i]) continue;
        m_engine->SetHookName(field.hook, ownHooks[i]);
        m_engine->Log(1, "The save from elsewhere names the Lua function \"%s\" for %s, which the game has not named "
                         "there: it is not called, and the game's own stays.",
                      saved.c_str(), field.name);
    }
}

void CSaveData::ForgetEditedScripts(const FreshScripts& fresh) {
    // A loaded script's Lua blocks were run and emptied; their text is no
    // edit. The reader's targets are: an [/if] moved on its line moves them.
    const auto same = [](const CScriptBlocks& loaded, const CScriptBlocks& now) {
        if (loaded.size() != now.size()) return false;
        for (size_t i = 0; i < now.size(); ++i) {
            CScriptBlock block = now.Get(i);
            if (block.GetName() == "lua") block.SetAttribute("script", "");
            const CScriptBlock old = loaded.Get(i);
            if (old.GetLine() != block.GetLine() || old.GetName() != block.GetName() ||
                old.GetAttributes() != block.GetAttributes())
                return false;
        }
        return true;
    };
    const auto& scripts = m_engine->GetScripts();
    for (const auto& [name, read] : fresh) {
        const auto loaded = scripts.find(name);
        if (loaded != scripts.end() && !same(loaded->second, read->GetBlocks())) m_engine->ForgetScript(name);
    }
}

void CSaveData::MarkLoadedTags(bool foreign) {
    const CVelmora::SavedState v = m_engine->GetSavedState();
    const auto mark = [](CScriptBlock& tag) { tag.SetAttribute(CVelmora::kVerbatimMark, "1"); };
    const auto markHandler = [&mark](CScriptBlock& block) {
        if (block.GetAttributes().count("handler")) mark(block);
    };
    std::vector<CCaret*> carets = {&v.caret};
    for (CCaret& caret : v.callStack) carets.push_back(&caret);
    for (CCaret* caret : carets) {
        caret->m_loadedTags = caret->m_pendingTags.size();
        if (foreign)
            for (CScriptBlock& tag : caret->m_pendingTags) mark(tag);
    }
    if (!foreign) return;
    for (auto* events : {&v.pushEvents, &v.keyRepeatEvents, &v.windowButtonEvents})
        for (auto& entry : *events) markHandler(entry.second);
    for (CScriptBlock& block : v.modeEvents) markHandler(block);
    markHandler(v.windowButtonEvent);
    markHandler(v.screenDirectionEvent);
    for (BlockLists* lists : {&m_pageTags, &m_layerTags})
        for (auto& entry : *lists)
            for (CScriptBlock& tag : entry.second) markHandler(tag);
    for (CBackLog::TagList& tags : v.backLog->GetPageTags())
        for (CScriptBlock& tag : tags) markHandler(tag);
}

void CSaveData::ResumeWaits() {
    const CVelmora::SavedState state = m_engine->GetSavedState();
    // A transition that a click may cut waits for its tween, which no save
    // holds: after a load its end would never come.
    const auto resume = [](CCaret& caret) {
        if (caret.m_status == kStateWait || caret.m_status == kStateTransition) caret.m_status = kStateRun;
    };
    for (CCaret& caret : state.callStack) resume(caret);
    resume(state.caret);
}

void CSaveData::ExchangeState(CSerializer& s, bool withBackLog, std::vector<std::string>& layerTree, bool foreign) {
    CVelmora& e = *m_engine;
    const CVelmora::SavedState v = e.GetSavedState();
    const bool reading = s.IsReading();
    Field(s, v.autoModeAllowed, 1);
    Field(s, v.autoMode, 72);
    ObjectMap(s, v.autoModeIcons, 19);
    Field(s, v.skipAllowed, 2);
    Field(s, v.commandSkip, 73);
    Field(s, v.controlSkip, 74);
    Strings(s, v.macroFiles, 36);
    Field(s, v.alreadyReadTracking, 71);
    Scope(s, v.caret, 3);
    uint32_t depth = static_cast<uint32_t>(v.callStack.size());
    if (!record::Count(s, 4, depth, 1)) {
        if (!reading) {
            for (CCaret& caret : v.callStack) (void)Object(s, caret);
        } else {
            v.callStack.clear();
            for (; depth > 0 && v.callStack.size() < CVelmora::kMaxCallDepth; --depth) {
                CCaret caret;
                if (Object(s, caret)) break;
                v.callStack.push_back(std::move(caret));
            }
        }
    }
    Field(s, v.rightClickAllowed, 6);
    Field(s, v.rightClickFile, 51);
    Field(s, v.inRightClick, 7);
    Field(s, v.rightClickDepth, 8);
    Field(s, v.autosaveMode, 5);
    Field(s, v.debugMode, 9);
    Field(s, v.debugLevel, 39);
    Field(s, v.autoModeStopByClick, 57);
    Field(s, v.autoModeStopByStop, 58);
    Strings(s, v.autoModeSyncSounds, 35);
    Field(s, v.unreadSkipAllowed, 68);
    Field(s, v.avoidPicture, 81);
    Field(s, v.avoidWindowButtonMode, 82);
    Field(s, v.messageLayer, 11);
    Strings(s, v.messageLayerStack, 12);
    Scope(s, v.defaultFontProperty, 63);
    TweenLists(s, v.revealTweens, 13);
    TweenLists(s, v.secondTweens, 14);
    TweenLists(s, v.sceneInTweens, 59);
    TweenLists(s, v.sceneOutTweens, 60);
    Field(s, v.hideAllowed, 15);
    Strings(s, v.hideLayers, 16);
    Field(s, v.backLogLayer, 62);
    Field(s, v.backLogFlags[0], 52);  // writing on
    Field(s, v.backLogFlags[1], 61);  // keeps fonts
    Field(s, v.backLogAllowed, 17);
    Strings(s, v.backLogHideLayers, 37);
    ObjectMap(s, v.backLogIcons, 20);
    ObjectMap(s, v.glyphs, 18);
    Field(s, v.mouseAutoHideDelay, 79);
    BlockNumberMap(s, v.pushEvents, 56);
    BlockNumberMap(s, v.keyRepeatEvents, 78);
    for (uint32_t event = 0; event < CVelmora::kModeEventCount; ++event)  // ids 40 to 49 in event order
        Scope(s, v.modeEvents[event], 40 + event);
    BlockNumberMap(s, v.windowButtonEvents, 83);
    Scope(s, v.windowButtonEvent, 77);
    Scope(s, v.screenDirectionEvent, 33);
    for (const record::HookField& field : record::kHookFields) Hook(s, e, field.hook, field.id);
    // The window title, which no recorded tag brings back; a save made before
    // any "caption" leaves the title as it is.
    std::string caption = v.caption;
    Field(s, caption, kCaptionField);
    if (reading && !caption.empty()) v.caption = caption;
    ListMap(s, m_pageTags, 24);
    ListMap(s, m_fontStacks, 25);
    ObjectMap(s, m_pageStartProhibitTags, 66);
    ObjectMap(s, m_pendingProhibitTags, 67);
    ObjectMap(s, m_pageStartLayoutTags, 75);
    ObjectMap(s, m_pendingLayoutTags, 76);
    IndentsByLayer(s, m_pageStartIndents, kPageStartIndentsField);
    ListMap(s, m_layerTags, 26);
    ObjectMap(s, m_soundEffectTags, 53);
    Field(s, m_musicPlaying, 28);
    if (m_musicPlaying) Scope(s, m_musicTag, 29);
    if (reading) v.keyConfig = std::make_shared<CVelmoraKeyConfig>(&e.GetInput());  // an older file has none
    Scope(s, *v.keyConfig, 65);
    if (!reading) {
        Scope(s, v.variables, 30);
    } else if (!s.SeekField(30, true)) {
        v.variables.Read(s, !foreign);  // a scope's "g." and "s." names: from the player's own saves alone
        s.LeaveScope();
    }
    Strings(s, layerTree, 64);
    if (reading) v.backLog = e.MakeBackLog();
    if (withBackLog) Scope(s, *v.backLog, 31);
}

}  // namespace velmora
