// Event blocks: "lyevent" binds, removes, enables and disables a layer's
// pointer handlers; the "seton…" tags register a copy of themselves as the
// block of one event and the "delon…" tags remove it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "stage/stage.h"
#include "graphics/velmora_layer.h"
#include "graphics/video_layer.h"
#include "save/save_data.h"
#include "engine/velmora.h"
#include "sound/sound_manager.h"
#include "engine/tags/layer_lookup.h"
#include "engine/tags/tag_attributes.h"
#include "engine/tags/tag_table.h"

namespace velmora {

namespace {
// The 21 events, in the order of their names below; the first six are the
// layer's pointer kinds (ILayer::EVENT_TYPE).
enum Event : int {
    kClick, kRollover, kRollout, kDragIn, kDrag, kDragOut, kPush, kAutoModeIn, kAutoModeOut, kCommandSkipIn,
    kCommandSkipOut, kControlSkipIn, kControlSkipOut, kHideIn, kHideOut, kBackLogIn, kBackLogOut, kWindowButton,
    kDirChg, kVideoFinish, kSoundFinish, kEventCount
};
const char* const kEventNames[kEventCount] = {
    "click", "rollover", "rollout", "dragin", "drag", "dragout", "push", "automodein", "automodeout",
    "commandskipin", "commandskipout", "controlskipin", "controlskipout", "hidein", "hideout", "backlogin",
    "backlogout", "windowbutton", "dirchg", "videofinish", "soundfinish"};
const char* const kLayerEventTypes[] = {"click", "rollover", "rollout", "dragin", "drag", "dragout"};

constexpr char kSeton[] = "seton";
constexpr char kDelon[] = "delon";

// A seton tag takes its action and the attributes that pick its target (and
// how it acts); the delon tag takes those that pick the target.
#define VELMORA_EVENT_PAIR(name, target, extra)                                            \
    {"seton" name, &CVelmora::TagSetonEvent, "file label call:switch handler " target " " extra}, \
    {"delon" name, &CVelmora::TagDelonEvent, target}
const TagEntry kEventTags[] = {
    {"lyevent", &CVelmora::TagLyevent, "id type mode penetration:switch file label call:switch handler"},
    VELMORA_EVENT_PAIR("click", "id", "penetration:switch"),
    VELMORA_EVENT_PAIR("rollover", "id", "penetration:switch"),
    VELMORA_EVENT_PAIR("rollout", "id", ""),
    VELMORA_EVENT_PAIR("dragin", "id", ""),
    VELMORA_EVENT_PAIR("drag", "id", ""),
    VELMORA_EVENT_PAIR("dragout", "id", ""),
    VELMORA_EVENT_PAIR("push", "key", "keyrepeat:switch"),
    VELMORA_EVENT_PAIR("automodein", "", ""),
    VELMORA_EVENT_PAIR("automodeout", "", ""),
    VELMORA_EVENT_PAIR("commandskipin", "", ""),
    VELMORA_EVENT_PAIR("commandskipout", "", ""),
    VELMORA_EVENT_PAIR("controlskipin", "", ""),
    VELMORA_EVENT_PAIR("controlskipout", "", ""),
    VELMORA_EVENT_PAIR("hidein", "", ""),
    VELMORA_EVENT_PAIR("hideout", "", ""),
    VELMORA_EVENT_PAIR("backlogin", "", ""),
    VELMORA_EVENT_PAIR("backlogout", "", ""),
    VELMORA_EVENT_PAIR("windowbutton", "button", ""),
    VELMORA_EVENT_PAIR("dirchg", "", ""),
    VELMORA_EVENT_PAIR("videofinish", "id", ""),
    VELMORA_EVENT_PAIR("soundfinish", "id", ""),
};
#undef VELMORA_EVENT_PAIR

// The event a "seton"/"delon" name (prefix given) stands for; kEventCount for none.
Event EventOf(const std::string& name, const char* prefix) {
    const size_t length = std::strlen(prefix);
    if (name.compare(0, length, prefix) != 0) return kEventCount;
    for (int event = 0; event < kEventCount; ++event)
        if (name.compare(length, std::string::npos, kEventNames[event]) == 0) return static_cast<Event>(event);
    return kEventCount;
}

bool IsLayerEvent(Event event) { return event <= kDragOut; }

// Click and rollover take the frame's one event unless the tag lets them
// through to the layers below; the other kinds always pass.
bool IsForced(const CScriptBlock& tag, int kind) {
    if (kind > ILayer::kEventRollover) return true;
    return HasAttribute(tag, "penetration") && tag.GetAttribute("penetration") != "0";
}

// Forgets the recorded "seton" and "delon" tags of a layer's event.
void ForgetLayerHandler(CSaveData& save, const std::string& id, Event event) {
    for (const char* prefix : {kSeton, kDelon}) save.RemoveRecordedBlock(id, prefix + std::string(kEventNames[event]), {});
}

// Records the newest "seton" or "delon" tag of a layer's event, in place of
// the one recorded before: only the last sets the handler, and a button
// whose handler is set again and again must not grow its record for ever.
void RecordLayerHandler(CSaveData& save, const std::string& id, Event event, const CScriptBlock& tag) {
    ForgetLayerHandler(save, id, event);
    save.GetLayerTags()[id].push_back(tag);
}

// The engine's block of a mode event, by the event's place in ModeEvent.
CVelmora::ModeEvent ModeEventOf(Event event) {
    return static_cast<CVelmora::ModeEvent>(event - kAutoModeIn + CVelmora::kAutoModeIn);
}
}  // namespace

TagTable EventTags() { return kEventTags; }

ILayer::Handler CVelmora::MakeEventHandler(int kind, bool force, const CScriptBlock& block) {
    return [this, kind, force, block] { RaiseEvent(static_cast<ILayer::EVENT_TYPE>(kind), force, block); };
}

void CVelmora::TagLyevent(CScriptBlock& tag, bool replay) {
    const std::string id = ReadAttribute(tag, "id");
    const auto node = FindLayerNode(*m_stage, id);
    if (!node) return ReportScriptError(1, tag, kLayerNotFound);  // a hotspot that never answers
    const std::string type = ReadAttribute(tag, "type");
    const auto found = std::find(std::begin(kLayerEventTypes), std::end(kLayerEventTypes), type);
    if (found == std::end(kLayerEventTypes)) return;
    const int kind = static_cast<int>(found - std::begin(kLayerEventTypes));

    switch (ReadChoice(tag, "mode", {"init", "reset", "enable", "disable"})) {
    case 0:  // init
        node->SetHandler(kind, MakeEventHandler(kind, IsForced(tag, kind), tag));
        if (node->GetKind() == CLayerSet::kSingleLayer) node->SetHandlerEnabled(kind, true);
        if (replay) return;
        m_saveData->RemoveRecordedBlock(id, "lyevent", {{"type", type}});  // whatever their mode
        m_saveData->GetLayerTags()[id].push_back(tag);
        return;
    case 1:  // reset: no handler of the kind is left, whoever set it
        node->SetHandler(kind, ILayer::Handler());
        if (node->GetKind() == CLayerSet::kSingleLayer) node->SetHandlerEnabled(kind, true);
        if (replay) return;
        m_saveData->RemoveRecordedBlock(id, "lyevent", {{"type", type}});
        ForgetLayerHandler(*m_saveData, id, static_cast<Event>(kind));
        return;
    case 2: {  // enable: the disable records of the node and of every node below it go
        node->SetHandlerEnabled(kind, true);
        if (replay) return;
        m_saveData->RemoveRecordedBlock(id, "lyevent", {{"mode", "disable"}, {"type", type}});
        CVelmoraLayer::NameMap below;
        node->CollectChildren(below, id + ".");
        for (const auto& entry : below)
            m_saveData->RemoveRecordedBlock(entry.first, "lyevent", {{"mode", "disable"}, {"type", type}});
        return;
    }
    case 3: {  // disable: each node of the subtree keeps its own record, so a load disables it again
        node->SetHandlerEnabled(kind, false);
        if (replay) return;
        m_saveData->RecordBlockById(tag, {"mode", "type"});
        CVelmoraLayer::NameMap below;
        node->CollectChildren(below, id + ".");
        std::vector<std::string> paths;
        for (const auto& entry : below) paths.push_back(entry.first);
        std::sort(paths.begin(), paths.end());  // a stable record order
        for (const std::string& path : paths) {
            tag.SetAttribute("id", path);
            m_saveData->RecordBlockById(tag, {"mode", "type"});
        }
        return;
    }
    default:
        return;
    }
}

void CVelmora::TagSetonEvent(CScriptBlock& tag, bool replay) {
    // A block that names only a label returns to the file that registered it.
    if (HasAttribute(tag, "label") && !HasAttribute(tag, "file")) tag.SetAttribute("file", m_caret.m_file);
    const Event event = EventOf(tag.GetName(), kSeton);
    if (IsLayerEvent(event)) {
        const std::string id = ReadAttribute(tag, "id");
        const auto node = FindLayerNode(*m_stage, id);
        if (!node) return ReportScriptError(1, tag, kLayerNotFound);
        node->SetHandler(event, MakeEventHandler(event, IsForced(tag, event), tag));  // enable flags stay
        if (!replay) RecordLayerHandler(*m_saveData, id, event, tag);
        return;
    }
    switch (event) {
    case kPush: {
        const int32_t key = ReadInteger(tag, "key");
        const bool repeating = HasAttribute(tag, "keyrepeat") && tag.GetAttribute("keyrepeat") != "0";
        (repeating ? m_keyRepeatEvents : m_pushEvents)[key] = tag;
        return;
    }
    case kWindowButton:
        if (HasAttribute(tag, "button"))
            m_windowButtonEvents[ReadInteger(tag, "button")] = tag;
        else
            m_windowButtonEvent = tag;
        return;
    case kDirChg:
        m_screenDirectionEvent = tag;
        return;
    case kVideoFinish: {
        const auto node = FindLayerNode(*m_stage, ReadAttribute(tag, "id"));
        if (!node) return ReportScriptError(1, tag, kLayerNotFound);
        if (const auto video = node->GetVideo()) video->SetEndCallback(MakeEventHandler(0, true, tag));  // a layer without video: nothing
        return;
    }
    case kSoundFinish: {
        uint32_t channel = 0;
        if (CSoundManager* manager = FindFinishChannel(tag, channel))
            manager->SetFinishCallback(channel, MakeEventHandler(0, true, tag));
        return;
    }
    case kEventCount:
        return;
    default:
        m_modeEvents[ModeEventOf(event)] = tag;
        return;
    }
}

void CVelmora::TagDelonEvent(CScriptBlock& tag, bool replay) {
    const Event event = EventOf(tag.GetName(), kDelon);
    if (IsLayerEvent(event)) {
        const std::string id = ReadAttribute(tag, "id");
        const auto node = FindLayerNode(*m_stage, id);
        if (!node) return ReportScriptError(1, tag, kLayerNotFound);
        node->SetHandler(event, ILayer::Handler());  // the enable flag stays
        if (!replay) RecordLayerHandler(*m_saveData, id, event, tag);
        return;
    }
    switch (event) {
    case kPush: {
        const int32_t key = ReadInteger(tag, "key");
        m_pushEvents.erase(key);
        m_keyRepeatEvents.erase(key);
        return;
    }
    case kWindowButton:
        if (HasAttribute(tag, "button"))
            m_windowButtonEvents.erase(ReadInteger(tag, "button"));
        else
            m_windowButtonEvent = CScriptBlock();
        return;
    case kDirChg:
        m_screenDirectionEvent = CScriptBlock();
        return;
    case kVideoFinish: {
        const auto node = FindLayerNode(*m_stage, ReadAttribute(tag, "id"));
        if (!node) return ReportScriptError(1, tag, kLayerNotFound);
        if (const auto video = node->GetVideo()) video->SetEndCallback(std::function<void()>());  // a layer without video: nothing
        return;
    }
    case kSoundFinish: {
        uint32_t channel = 0;
        if (CSoundManager* manager = FindFinishChannel(tag, channel)) manager->ClearFinishCallback(channel);
        return;
    }
    case kEventCount:
        return;
    default:
        m_modeEvents[ModeEventOf(event)] = CScriptBlock();
        return;
    }
}

CSoundManager* CVelmora::FindFinishChannel(const CScriptBlock& tag, uint32_t& channel) {
    if (!HasAttribute(tag, "id")) {
        channel = m_musicChannel;  // the music playing now; a later track does not take the callback
        return m_musicManager.get();
    }
    const auto found = m_soundEffectIds.find(tag.GetAttribute("id"));
    if (found == m_soundEffectIds.end()) return nullptr;
    channel = found->second;
    return m_soundEffectManager.get();
}

}  // namespace velmora
