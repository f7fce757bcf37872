// The check of what a load replays: the tags the engine records in each part
// of a slot save, read before anything changes and held to their lists and
// bounds, and the tags acting beyond the scene that a save may carry only
// where the game's scripts hold them.
#include "engine/save/replay_check.h"

#include <algorithm>
#include <memory>
#include <set>

#include "engine/caret.h"
#include "engine/save/record_fields.h"
#include "engine/tags/tag_attributes.h"
#include "engine/velmora.h"
#include "resources/dynamic_variables.h"
#include "resources/file.h"
#include "sound/sound_manager.h"
#include "text/back_log.h"
#include "text/font_property.h"

namespace velmora::replay {
namespace {

using Names = std::set<std::string>;

// The tags the engine records, by the part of the save that holds them.
const Names kPageTags = {"print", "rt", "scein", "sceout", "fontinit", "font", "/font", "prohibit", "indent",
                         "wordparts", "ruby", "/ruby", "link", "/link", "voice", "/voice"};
const Names kProhibitTags = {"prohibit"};
const Names kLayoutTags = {"indent", "wordparts"};
const Names kLayerTags = {"lyc", "anime", "video", "lyprop", "lyedit", "lyevent", "lytween",
                          "setonclick", "setonrollover", "setonrollout", "setondragin", "setondrag", "setondragout",
                          "delonclick", "delonrollover", "delonrollout", "delondragin", "delondrag", "delondragout"};
// A one-shot effect, and a "sefade" or "sepan" of an effect that is not
// playing, leave a tag without a name, which the replay passes over.
const Names kEffectTags = {"seplay", "sefadein", "voice", ""};
const Names kMusicTags = {"splay", "sfadein", "sxfade", ""};
// A tag that puts an event block where an event runs it: "link", "lyevent",
// "lytween" and every "seton" tag.
bool IsEventBlock(const std::string& name) {
    return name == "link" || name == "lyevent" || name == "lytween" || name.rfind("seton", 0) == 0;
}

// Tags acting beyond the scene, whatever their attributes.
const Names kBeyondScene = {
    "callnative", "debug", "debugprint", "debugreload",  // plug-ins, the debug server and link, the log
    "dialog", "openbrowser", "exec",                      // the desktop: boxes, programs, the window
    "file", "httpget", "httppost", "unison",              // files and the network
    "save", "load", "reset", "exit",                      // saves and the life of the game
    "lysave", "savess",                                   // pictures written to the save folder
    "tag",                                                // any tag its text builds
};

// A variable that outlives the slot: the global and system files hold it.
// A name still to be worked out ("$") may become one.
bool IsLastingVariable(const std::string& name) {
    return name.rfind("g.", 0) == 0 || name.rfind("s.", 0) == 0 || name.rfind('$', 0) == 0;
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

std::string Unrecorded(const std::string& tag, const std::string& where) {
    return "it holds a tag the engine never records there (" + Quoted(tag) + " in its " + where + ")";
}

// The saved copy of a tag of a script: the same name and attributes, but
// for the "file" that the engine gives a copy whose tag had none.
bool SameAttributes(const CScriptBlock::Attributes& written, const CScriptBlock::Attributes& saved) {
    size_t extra = 0;
    for (const auto& [key, value] : saved) {
        const auto found = written.find(key);
        if (found == written.end()) {
            if (key != "file") return false;
            ++extra;
        } else if (found->second != value) {
            return false;
        }
    }
    return written.size() + extra == saved.size();
}

// The pixels of the rectangle that "lyc" fills when it has a size and a colour (no picture).
int64_t RectanglePixels(const CScriptBlock& tag) {
    const auto& attributes = tag.GetAttributes();
    if (!attributes.count("width") || !attributes.count("height") || !attributes.count("color")) return 0;
    const int64_t width = ToInteger(tag.GetAttribute("width")), height = ToInteger(tag.GetAttribute("height"));
    return width > 0 && height > 0 ? width * height : 0;
}

std::string TooMany(int64_t limit, const std::string& what) {
    return "it holds more than " + std::to_string(limit) + " " + what;
}

class CReplayCheck {
public:
    CReplayCheck(CSerializer& s, CVelmora& engine, const std::vector<std::string>& scripts,
                 const std::map<std::string, CScriptBlocks>& fresh)
        : m_s(s), m_engine(engine), m_scripts(scripts), m_fresh(fresh) {}

    // The parts in writing order: the serializer meets unnamed scopes only forward.
    std::string Run(const std::vector<CCaret>& positions);

private:
    // The game's tags that act beyond the scene, or queue one that does,
    // gathered from the scripts when a save first holds such a tag.
    const std::vector<CScriptBlock>& ScriptTags();
    void Collect(const CScriptBlocks& blocks);
    bool StandsInScripts(const CScriptBlock& tag);
    // A tag queued to run as the game runs: anything the scene may do, and
    // what acts beyond it only as the game's scripts have it.
    std::string CheckQueued(const CScriptBlock& tag, const std::string& where);
    // The tag is one of names; an event block's handler may run.
    std::string CheckTag(const CScriptBlock& tag, const Names& names, const std::string& where);
    // The container at id (0: the count right here), absent or with a raw
    // count within limit, each entry read by entry(done), which returns a
    // refusal or sets done when the data has run out.
    template <typename TEntry>
    std::string Walk(uint32_t id, size_t limit, const std::string& what, TEntry entry);
    // One tag in its own scope, checked; done when none is left.
    std::string Tag(bool& done, const Names& names, const std::string& where);
    // Lists of tags by message layer or by layer id.
    std::string TagLists(uint32_t id, const Names& names, const std::string& where, bool byMessageLayer);
    std::string Tags(uint32_t id, const Names& names, const std::string& where);  // one tag by message layer
    std::string EventBlocks();
    std::string FontStacks();
    std::string SoundEffects();
    std::string Music();
    std::string BackLog();

    // A message layer is made for each name the save gives one under.
    std::string MessageLayer(const std::string& name);
    std::string LayerTree();  // the message layers placed in the layer tree

    CSerializer& m_s;
    CVelmora& m_engine;
    const std::vector<std::string>& m_scripts;
    const std::map<std::string, CScriptBlocks>& m_fresh;
    std::vector<CScriptBlock> m_scriptTags;
    bool m_collected = false;
    size_t m_videos = 0;
    int64_t m_pixels = 0;
    std::set<std::string> m_messageLayers;
};

const std::vector<CScriptBlock>& CReplayCheck::ScriptTags() {
    if (m_collected) return m_scriptTags;
    m_collected = true;
    for (const auto& entry : m_engine.GetScripts()) Collect(entry.second);
    for (const auto& entry : m_fresh) Collect(entry.second);
    std::vector<std::string> names = m_scripts;
    names.push_back(CDynamicVariables::GetInstance()->GetString("ini.Boot"));
    for (std::string name : names) {
        if (m_engine.GetScripts().count(name) || m_fresh.count(name)) continue;
        CVelmora::Blocks blocks;
        CVelmora::Labels labels;
        std::vector<std::string> warnings;
        if (IsNameConfined(name, m_engine.GetCharset()) && !CVelmora::ReadScript(name, blocks, labels, warnings))
            Collect(blocks);
    }
    return m_scriptTags;
}

void CReplayCheck::Collect(const CScriptBlocks& blocks) {
    for (size_t i = 0; i < blocks.size(); ++i) {
        CScriptBlock block = blocks.Get(i);
        const CScriptBlock queued(block.GetAttribute("handler"));
        if (ActsBeyondScene(block) || ActsBeyondScene(queued)) m_scriptTags.push_back(std::move(block));
    }
}

bool CReplayCheck::StandsInScripts(const CScriptBlock& tag) {
    const bool queuedByEvent = tag.GetAttributes().count("handler") != 0;
    const std::vector<CScriptBlock>& scriptTags = ScriptTags();
    return std::any_of(scriptTags.begin(), scriptTags.end(), [&](const CScriptBlock& written) {
        // The tag itself, or the tag an event block queues: its handler with all the block's attributes.
        const bool named = written.GetName() == tag.GetName() ||
                           (queuedByEvent && written.GetAttribute("handler") == tag.GetName());
        return named && SameAttributes(written.GetAttributes(), tag.GetAttributes());
    });
}

std::string CReplayCheck::CheckQueued(const CScriptBlock& tag, const std::string& where) {
    if (!ActsBeyondScene(tag) || StandsInScripts(tag)) return {};
    return "it holds a tag acting beyond the scene that the game's scripts do not hold as written (" +
           Quoted(tag.GetName()) + " in its " + where + ")";
}

std::string CReplayCheck::CheckTag(const CScriptBlock& tag, const Names& names, const std::string& where) {
    if (names.count(tag.GetName()) == 0) return Unrecorded(tag.GetName(), where);
    if (tag.GetName() == "video" && ++m_videos > kMaxVideoLayers) return TooMany(kMaxVideoLayers, "video layers");
    if (tag.GetName() == "lyc" && (m_pixels += RectanglePixels(tag)) > kMaxRectanglePixels)
        return TooMany(kMaxRectanglePixels, "pixels in the rectangles of its layers");
    if (!IsEventBlock(tag.GetName()) || tag.GetAttributes().count("handler") == 0) return {};
    // When the event comes, the handler runs with the block's attributes.
    CScriptBlock queued(tag.GetAttribute("handler"));
    queued.SetAttributes(tag.GetAttributes());
    return CheckQueued(queued, where);
}

template <typename TEntry>
std::string CReplayCheck::Walk(uint32_t id, size_t limit, const std::string& what, TEntry entry) {
    if (m_s.SeekField(id, false)) return {};
    uint32_t count = 0;
    m_s.ReadUInt32(count);
    if (count > limit) return TooMany(limit, what);
    bool done = false;
    for (; count > 0 && !done; --count)
        if (std::string why = entry(done); !why.empty()) return why;
    return {};
}

std::string CReplayCheck::Tag(bool& done, const Names& names, const std::string& where) {
    CScriptBlock tag;
    done = record::Object(m_s, tag);
    return done ? std::string() : CheckTag(tag, names, where);
}

std::string CReplayCheck::MessageLayer(const std::string& name) {
    m_messageLayers.insert(name);
    return m_messageLayers.size() > kMaxMessageLayers ? TooMany(kMaxMessageLayers, "message layers") : "";
}

std::string CReplayCheck::TagLists(uint32_t id, const Names& names, const std::string& where, bool byMessageLayer) {
    return Walk(id, kMaxEntries, "entries in its " + where, [&](bool&) {
        std::string key;
        m_s.ReadString(key);
        if (byMessageLayer)
            if (std::string why = MessageLayer(key); !why.empty()) return why;
        return Walk(0, kMaxTags, "tags in one list of its " + where,
                    [&](bool& done) { return Tag(done, names, where); });
    });
}

std::string CReplayCheck::Tags(uint32_t id, const Names& names, const std::string& where) {
    return Walk(id, kMaxEntries, "entries in its " + where, [&](bool& done) {
        std::string key;
        m_s.ReadString(key);
        if (std::string why = MessageLayer(key); !why.empty()) return why;
        return Tag(done, names, where);
    });
}

std::string CReplayCheck::EventBlocks() {
    // Each engine event keeps the "seton" tag of its own event, or nothing.
    const auto keyed = [this](uint32_t id, const std::string& name) {
        return Walk(id, kMaxEntries, "entries in its event blocks", [&](bool& done) {
            int32_t key = 0;
            m_s.ReadInt32(key);
            return Tag(done, {"seton" + name}, "event blocks");
        });
    };
    const auto single = [this](uint32_t id, const std::string& name) {
        CScriptBlock tag;
        return record::Scope(m_s, tag, id) ? std::string() : CheckTag(tag, {"seton" + name, ""}, "event blocks");
    };
    static const char* const kModeEvents[CVelmora::kModeEventCount] = {
        "automodein", "automodeout", "commandskipin", "commandskipout", "controlskipin",
        "controlskipout", "hidein", "hideout", "backlogin", "backlogout"};
    std::string why = keyed(56, "push");
    if (why.empty()) why = keyed(78, "push");
    for (uint32_t event = 0; event < CVelmora::kModeEventCount && why.empty(); ++event)
        why = single(40 + event, kModeEvents[event]);
    if (why.empty()) why = keyed(83, "windowbutton");
    if (why.empty()) why = single(77, "windowbutton");
    if (why.empty()) why = single(33, "dirchg");
    return why;
}

std::string CReplayCheck::FontStacks() {
    return Walk(25, kMaxEntries, "entries in its font stacks", [this](bool&) {
        std::string key;
        m_s.ReadString(key);
        if (std::string why = MessageLayer(key); !why.empty()) return why;
        return Walk(0, kMaxFonts, "fonts in one of its font stacks", [this](bool& done) {
            CFontProperty font;
            done = record::Object(m_s, font);
            return std::string();
        });
    });
}

std::string CReplayCheck::SoundEffects() {
    size_t playing = 0;  // a tag with a name starts a channel
    return Walk(53, kMaxEntries, "entries in its sound effects", [&](bool& done) {
        std::string key;
        m_s.ReadString(key);
        CScriptBlock tag;
        if ((done = record::Object(m_s, tag))) return std::string();
        if (!tag.GetName().empty() && ++playing > CSoundManager::kMaxChannels)
            return TooMany(CSoundManager::kMaxChannels, "sound effects, more than can play at once");
        return CheckTag(tag, kEffectTags, "sound effects");
    });
}

std::string CReplayCheck::Music() {
    bool playing = false;
    m_s.ReadBool(playing, 28);
    CScriptBlock tag;
    if (!playing || record::Scope(m_s, tag, 29)) return {};
    return CheckTag(tag, kMusicTags, "music");
}

std::string CReplayCheck::LayerTree() {
    return Walk(64, kMaxMessageLayers, "message layers in its layer tree", [this](bool&) {
        std::string name;
        m_s.ReadString(name);
        return MessageLayer(name);
    });
}

std::string CReplayCheck::BackLog() {
    const std::shared_ptr<CBackLog> backLog = m_engine.MakeBackLog();
    if (record::Scope(m_s, *backLog, 31)) return {};
    if (backLog->GetPages().size() > CBackLog::kMaxPages) return TooMany(CBackLog::kMaxPages, "back-log pages");
    for (const CBackLog::TagList& tags : backLog->GetPageTags()) {
        if (tags.size() > kMaxTags) return TooMany(kMaxTags, "tags on one of its back-log pages");
        for (const CScriptBlock& tag : tags)
            if (std::string why = CheckTag(tag, kPageTags, "back-log"); !why.empty()) return why;
    }
    return {};
}

std::string CReplayCheck::Run(const std::vector<CCaret>& positions) {
    for (const CCaret& position : positions) {
        if (position.m_pendingTags.size() > kMaxTags) return TooMany(kMaxTags, "pending tags in one position");
        for (const CScriptBlock& tag : position.m_pendingTags)
            if (std::string why = CheckQueued(tag, "pending tags"); !why.empty()) return why;
    }
    std::string why = EventBlocks();
    if (why.empty()) why = TagLists(24, kPageTags, "page tags", true);
    if (why.empty()) why = FontStacks();
    if (why.empty()) why = Tags(66, kProhibitTags, "page-start prohibit tags");
    if (why.empty()) why = Tags(67, kProhibitTags, "pending prohibit tags");
    if (why.empty()) why = Tags(75, kLayoutTags, "page-start layout tags");
    if (why.empty()) why = Tags(76, kLayoutTags, "pending layout tags");
    if (why.empty()) why = TagLists(26, kLayerTags, "layer tags", false);
    if (why.empty()) why = SoundEffects();
    if (why.empty()) why = Music();
    if (why.empty()) why = LayerTree();
    if (why.empty()) why = BackLog();
    return why;
}

}  // namespace

bool ActsBeyondScene(const CScriptBlock& tag) {
    const std::string& name = tag.GetName();
    if (kBeyondScene.count(name)) return true;
    // Tags that write variables named by their attributes.
    if (name == "var") return IsLastingVariable(tag.GetAttribute("name"));
    if (name == "backloglayer") {
        for (const auto& [key, value] : tag.GetAttributes())
            if (key.rfind("get_", 0) == 0 && IsLastingVariable(value)) return true;
    }
    return false;
}

std::string CheckReplay(CSerializer& serializer, CVelmora& engine, const std::vector<CCaret>& positions,
                        const std::vector<std::string>& scripts,
                        const std::map<std::string, CScriptBlocks>& fresh) {
    return CReplayCheck(serializer, engine, scripts, fresh).Run(positions);
}

}  // namespace velmora::replay
