// The scene rebuild of a load: the recorded tags run again through the
// dispatcher, with replay set, while the run state is 13 (loading), so that
// none records itself again or makes the script wait.
#include <string>
#include <vector>

#include "display/layer_set.h"
#include "stage/stage.h"
#include "resources/clock.h"
#include "resources/number_parsing.h"
#include "save/save_container.h"
#include "save/save_data.h"
#include "engine/velmora.h"
#include "script/velmora_variables.h"
#include "text/text_layer.h"

namespace velmora {
namespace {

constexpr int32_t kWhiteMultiplyVersion = 1003;  // older saves wrote colour multiply 0 for none

bool CreatesLayer(const CScriptBlock& tag) {
    const std::string& name = tag.GetName();
    return name == "lyc" || name == "anime" || name == "video";
}

}  // namespace

void CSaveData::MigrateColorMultiply() {
    for (auto& entry : m_layerTags) {
        for (CScriptBlock& tag : entry.second) {
            if (tag.GetName() != "lyprop" && tag.GetName() != "anime") continue;
            const auto& attributes = tag.GetAttributes();
            const auto multiply = attributes.find("colormultiply");
            if (multiply != attributes.end() && Strtoul32(multiply->second.c_str(), nullptr, 16) == 0)
                tag.SetAttribute("colormultiply", "FFFFFF");
        }
    }
}

bool CSaveData::ReplayTag(const CScriptBlock& tag) {
    // A close or a termination signal stops the rebuild: the recorded tags are
    // whole already, so the save the close writes still holds the saved scene.
    if (m_replayStopped || (m_replayStopped = m_engine->IsCloseWaiting(m_replayLook))) return true;
    m_engine->ExecuteTag(tag, true);
    return false;
}

void CSaveData::ReplayPageTags() {
    CVelmora& e = *m_engine;
    const CVelmora::SavedState v = e.GetSavedState();
    CStage& stage = e.GetStage();
    for (const auto& [layer, tags] : m_pageTags) {
        stage.CreateTextLayerSet(layer, 0);
        v.messageLayer = layer;
        // The scene-in and scene-out effects are not replayed: the last of them decides how the page shows.
        bool sceneOut = false;
        for (const CScriptBlock& tag : tags) {
            if (tag.GetName() == "scein" || tag.GetName() == "sceout")
                sceneOut = tag.GetName() == "sceout";
            else
                (void)ReplayTag(tag);
        }
        CLinkableTextLayer* text = stage.GetCurrentTextLayer().get();
        if (!text) continue;
        if (sceneOut) {
            text->TweenNewChars(e.CurrentTweens(v.sceneOutTweens), false);
            text->FinishInTweens();
        } else {
            text->TweenNewChars(e.CurrentTweens(v.sceneInTweens), false);
        }
    }
}

void CSaveData::RebuildScene(const std::vector<std::string>& layerTree, int32_t version) {
    CVelmora& e = *m_engine;
    const CVelmora::SavedState v = e.GetSavedState();
    CStage& stage = e.GetStage();
    if (v.caret.m_status != kStateLoading) (void)v.caret.SetStatus(kStateLoading);
    e.SwitchLongPress();
    m_replayStopped = false;
    m_replayLook = GetTickMilliseconds();

    for (const std::string& name : layerTree) stage.CreateTextLayerSet(name, 1);
    v.fontStacks = m_fontStacks;
    for (const auto& [layer, fonts] : m_fontStacks) {
        if (fonts.empty()) continue;
        // A layer the record has no fonts for keeps the one its boot gave it.
        v.fontStacks[layer] = fonts;
        stage.CreateTextLayerSet(layer, 0);
        if (stage.GetCurrentTextLayer()) stage.GetCurrentTextLayer()->GetProperty() = fonts.back();
    }
    // A page begun inside an indent goes on indented; only a layer the fonts made takes one.
    for (const auto& [layer, indents] : m_pageStartIndents) {
        if (stage.GetTextLayerSets().count(layer) == 0) continue;
        stage.CreateTextLayerSet(layer, 0);
        stage.GetCurrentTextLayer()->ResumeIndents(indents);
    }
    for (const Blocks* pageStart : {&m_pageStartProhibitTags, &m_pageStartLayoutTags}) {
        for (const auto& [layer, tag] : *pageStart) {
            stage.CreateTextLayerSet(layer, 0);
            (void)ReplayTag(tag);
        }
    }
    const std::string current = v.messageLayer;
    ReplayPageTags();
    // The back-log's message layer may come from a "backlog" tag, which is
    // not recorded: without it the back-log could not open after a load.
    if (stage.GetTextLayerSets().count(v.backLogLayer) == 0) stage.CreateTextLayerSet(v.backLogLayer, 0);
    stage.CreateTextLayerSet(current, 0);
    v.messageLayer = current;
    v.variables.SetString("s.current_message_layer", current);

    if (version < kWhiteMultiplyVersion) MigrateColorMultiply();
    // Every layer exists before any tag changes one, whatever the order of the ids.
    for (const bool creating : {true, false})
        for (const auto& entry : m_layerTags)
            for (const CScriptBlock& tag : entry.second)
                if (CreatesLayer(tag) == creating) (void)ReplayTag(tag);
    for (const auto& entry : v.glyphs) {
        for (const std::string* name : {&entry.second.m_lineLayer, &entry.second.m_pageLayer}) {
            if (name->empty()) continue;
            if (const auto glyph = e.FindStageLayer(*name)) glyph->SetVisible(false);
        }
    }

    if (!v.caption.empty()) e.ShowCaption();

    if (m_musicPlaying) (void)ReplayTag(m_musicTag);
    for (const auto& entry : m_soundEffectTags) (void)ReplayTag(entry.second);

    e.RestorePreviousState();
    e.SetAutoMode(false, false);
    e.SetCommandSkip(false, false);
    e.SetControlSkip(false);
}

}  // namespace velmora
