// The check of what a load replays: the tags the engine records in each part
// of a slot save, read before anything changes and held to their lists and
// bounds, and the tags acting beyond the scene that a save may carry only
// where the game's scripts hold them.
#include "engine/save/replay_check.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "engine/caret.h"
#include "engine/save/record_walk.h"
#include "engine/tags/tag_attributes.h"
#include "engine/velmora.h"
#include "resources/file.h"
#include "resources/read_names.h"
#include "save/save_data.h"
#include "sound/sound_manager.h"
#include "text/back_log.h"
#include "text/font_property.h"

namespace velmora::replay {
namespace {

using Names = std::set<std::string>;

// The most names of scripts outside that listing one check looks up.
constexpr size_t kMaxScriptLookups = 64;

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
    "calllua",                                            // a function of the game's Lua
};

// A variable that outlives the slot: the global and system files hold it.
// A name still to be worked out ("$") may become one.
bool IsLastingVariable(const std::string& name) {
    return name.rfind("g.", 0) == 0 || name.rfind("s.", 0) == 0 || name.rfind('$', 0) == 0;
}

// The names "var" writes: the name itself, or (the forms that fill several,
// and "system=delete" with no name, which erases all) names made from it.
bool VarReachesLasting(const CScriptBlock& tag) {
    const auto& attributes = tag.GetAttributes();
    const auto name = attributes.find("name");
    if (name == attributes.end() || name->second.empty()) return true;
    return IsLastingVariable(name->second) || name->second == "g" || name->second == "s";
}

// The attribute that names the variable a tag writes.
bool NamesVariable(const std::string& tag, const std::string& key) {
    return (tag == "var" && key == "name") || key == "varname" || (tag == "slider" && key == "var_name");
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

std::string Unrecorded(const std::string& tag, const std::string& where) {
    return "it holds a tag the engine never records there (" + Quoted(tag) + " in its " + where + ")";
}

std::string TooMany(int64_t limit, const std::string& what) {
    return "it holds more than " + std::to_string(limit) + " " + what;
}

// Holds each part of the record to the tags the engine records there; a save
// from elsewhere also to the bounds of what a load takes, and what it queues
// beyond the scene to the game's scripts.
class CReplayCheck : public record::IVisitor {
public:
    CReplayCheck(CSerializer& s, CVelmora& engine, bool foreign) : m_s(s), m_engine(engine), m_foreign(foreign) {}

    std::string Run(const std::vector<CCaret>& positions);

    std::string Count(const record::Part& part, uint32_t count, bool inner) override;
    std::string Key(const record::Part& part, const std::string& key) override;
    std::string Tag(const record::Part& part, const std::string& key, const CScriptBlock& tag) override;
    std::string Font(const record::Part&, const std::string&) override { return {}; }

private:
    // Every script of the game, in its folder and its packs, read once for the engine.
    const CSaveData::GameScripts& Scripts();
    bool IsGameScript(const std::string& name);
    // Whether saved is written as it runs: the same attribute names; each
    // value the same, or written as "$" (worked out as the game ran) but in a
    // macro call or "tag", whose values become script; and the "file" that
    // the engine gives a link or "seton" block, when it names a script of the game.
    bool Matches(const CScriptBlock& written, const CScriptBlock& saved, bool literal);
    bool StandsInScripts(const CScriptBlock& tag);
    bool CompareWithScripts(const CScriptBlock& tag);  // StandsInScripts unless it knows already
    // A tag queued to run as the game runs: anything the scene may do, and
    // from a save from elsewhere, what acts beyond it or calls a macro only
    // as the game's scripts have it.
    std::string CheckQueued(const CScriptBlock& tag, const std::string& where);
    // What a load from elsewhere would take: video layers, filled
    // rectangles and sound channels within their bounds.
    std::string Bound(const record::Part& part, const CScriptBlock& tag);

    CSerializer& m_s;
    CVelmora& m_engine;
    const bool m_foreign;
    std::set<std::string> m_misses;  // names looked up that name no script
    size_t m_comparisons = 0;        // of saved tags with script tags
    // What StandsInScripts found for each saved tag: saves repeat their handlers.
    std::map<std::pair<std::string, CScriptBlock::Attributes>, bool> m_found;
    size_t m_videos = 0;
    int64_t m_pixels = 0;
    size_t m_channels = 0;
    std::set<std::string> m_messageLayers;  // a message layer is made for each name given one
};

const CSaveData::GameScripts& CReplayCheck::Scripts() {
    CSaveData& save = m_engine.GetSaveData();
    // Read before the load, a piece in each frame, unless the load could not
    // wait (its file replaced meanwhile, a slot under the global file's name
    // at the start); then all at once, but a close stops the reading.
    (void)save.ReadGameScripts(CSaveData::kAllScripts);
    return save.GetGameScripts();
}

bool CReplayCheck::IsGameScript(const std::string& name) {
    CSaveData& save = m_engine.GetSaveData();
    if (save.GetGameScripts().names.count(name)) return true;
    // A name the listing spelt otherwise (in another case, without ".iet"):
    // each is looked up once, and a save naming many is refused.
    if (m_misses.count(name) || m_misses.size() >= kMaxScriptLookups) return false;
    save.ReadGameScript(name);
    if (save.GetGameScripts().names.count(name)) return true;
    m_misses.insert(name);
    return false;
}

bool CReplayCheck::Matches(const CScriptBlock& written, const CScriptBlock& saved, bool literal) {
    const std::string& block = written.GetName();
    const bool fileAdded = block == "link" || block.rfind("seton", 0) == 0;
    const auto& writtenAttributes = written.GetAttributes();
    size_t compared = 0;
    for (const auto& [key, value] : saved.GetAttributes()) {
        if (IsInternalName(key)) continue;
        const auto found = writtenAttributes.find(key);
        if (found == writtenAttributes.end()) {
            if (key != "file" || !fileAdded || !IsGameScript(value)) return false;
        } else {
            ++compared;
            // A "$" value stands for any value, but a save never names a
            // lasting variable there: the global and system files would keep it.
            const bool lasting = IsLastingVariable(value) || value == "g" || value == "s";
            const bool any = !literal && found->second.rfind('$', 0) == 0 &&
                             !(lasting && NamesVariable(saved.GetName(), key));
            if (!any && found->second != value) return false;
        }
    }
    const size_t writtenCount = std::count_if(writtenAttributes.begin(), writtenAttributes.end(),
                                               [](const auto& entry) { return !IsInternalName(entry.first); });
    return compared == writtenCount;
}

bool CReplayCheck::StandsInScripts(const CScriptBlock& tag) {
    const auto found = m_found.find({tag.GetName(), tag.GetAttributes()});
    if (found != m_found.end()) return found->second;
    const bool stands = CompareWithScripts(tag);
    if (m_comparisons <= kMaxScriptComparisons)
        m_found.emplace(std::make_pair(tag.GetName(), tag.GetAttributes()), stands);
    return stands;
}

bool CReplayCheck::CompareWithScripts(const CScriptBlock& tag) {
    const bool queuedByEvent = tag.GetAttributes().count("handler") != 0;
    const bool literal = IsMacroCall(tag, m_engine) || tag.GetName() == "tag";
    const CSaveData::GameScripts& scripts = Scripts();
    const auto candidates = scripts.byName.find(tag.GetName());
    if (candidates == scripts.byName.end()) return false;
    for (const size_t index : candidates->second) {
        const CScriptBlock& written = scripts.tags[index];
        // The tag itself, or the tag an event block queues: its handler with all the block's attributes.
        const bool named = written.GetName() == tag.GetName() ||
                           (queuedByEvent && written.GetAttribute("handler") == tag.GetName());
        if (!named) continue;
        if (++m_comparisons > kMaxScriptComparisons) return false;
        if (Matches(written, tag, literal)) return true;
    }
    return false;
}

std::string CReplayCheck::CheckQueued(const CScriptBlock& tag, const std::string& where) {
    if (!m_foreign || !IsConfined(tag, m_engine) || StandsInScripts(tag)) return {};
    if (!m_engine.GetSaveData().GetGameScripts().read)
        return "the game is closing, and the game's scripts it is held to were not all read";
    if (m_comparisons > kMaxScriptComparisons)
        return "its tags acting beyond the scene would take more than " + std::to_string(kMaxScriptComparisons) +
               " comparisons with the game's scripts";
    return "it holds a tag acting beyond the scene that the game's scripts do not hold as written (" +
           Quoted(tag.GetName()) + " in its " + where + ")";
}

std::string CReplayCheck::Count(const record::Part& part, uint32_t count, bool inner) {
    // The player's own saves come back as the engine wrote them, however much they hold.
    if (!m_foreign) return {};
    const std::string where = part.where;
    const auto over = [count](size_t limit, const std::string& what) {
        return count > limit ? TooMany(static_cast<int64_t>(limit), what) : std::string();
    };
    switch (part.shape) {
    case record::Shape::kNames: return over(kMaxMessageLayers, "message layers in its " + where);
    case record::Shape::kBackLog:
        return inner ? over(kMaxTags, "tags on one of its back-log pages") : over(CBackLog::kMaxPages, "back-log pages");
    case record::Shape::kTagLists:
        if (inner) return over(kMaxTags, "tags in one list of its " + where);
        break;
    case record::Shape::kFontStacks:
        if (inner) return over(kMaxFonts, "fonts in one of its font stacks");
        break;
    default: break;
    }
    return over(kMaxEntries, "entries in its " + where);
}

std::string CReplayCheck::Key(const record::Part& part, const std::string& key) {
    if (!m_foreign || part.keys != record::Keys::kMessageLayers) return {};
    m_messageLayers.insert(key);
    return m_messageLayers.size() > kMaxMessageLayers ? TooMany(kMaxMessageLayers, "message layers") : "";
}

std::string CReplayCheck::Tag(const record::Part& part, const std::string&, const CScriptBlock& tag) {
    if (part.tags && part.tags->count(tag.GetName()) == 0) return Unrecorded(tag.GetName(), part.where);
    if (std::string why = Bound(part, tag); !why.empty()) return why;
    if (!IsEventBlock(tag.GetName()) || tag.GetAttributes().count("handler") == 0) return {};
    // When the event comes, the handler runs with the block's attributes.
    CScriptBlock queued(tag.GetAttribute("handler"));
    queued.SetAttributes(tag.GetAttributes());
    return CheckQueued(queued, part.where);
}

std::string CReplayCheck::Bound(const record::Part& part, const CScriptBlock& tag) {
    if (!m_foreign) return {};
    if (tag.GetName() == "video" && ++m_videos > kMaxVideoLayers) return TooMany(kMaxVideoLayers, "video layers");
    if (tag.GetName() == "lyc" && (m_pixels += RectanglePixels(tag)) > kMaxRectanglePixels)
        return TooMany(kMaxRectanglePixels, "pixels in the rectangles of its layers");
    if (part.playsSounds && !tag.GetName().empty() && ++m_channels > CSoundManager::kMaxChannels)
        return TooMany(CSoundManager::kMaxChannels, "sound effects, more than can play at once");
    return {};
}

std::string CReplayCheck::Run(const std::vector<CCaret>& positions) {
    for (const CCaret& position : positions) {
        if (m_foreign && position.m_pendingTags.size() > kMaxTags) return TooMany(kMaxTags, "pending tags in one position");
        for (const CScriptBlock& tag : position.m_pendingTags)
            if (std::string why = CheckQueued(tag, "pending tags"); !why.empty()) return why;
    }
    return record::Walk(m_s, *this, [this] { return m_engine.MakeBackLog(); });
}

}  // namespace

int64_t RectanglePixels(const CScriptBlock& tag) {
    const auto& attributes = tag.GetAttributes();
    if (!attributes.count("width") || !attributes.count("height") || !attributes.count("color")) return 0;
    const int64_t width = ToInteger(tag.GetAttribute("width")), height = ToInteger(tag.GetAttribute("height"));
    return width > 0 && height > 0 ? width * height : 0;
}

bool IsMacroCall(const CScriptBlock& tag, const CVelmora& engine) {
    const std::string& name = tag.GetName();
    return !name.empty() && !IsInternalName(name) && !engine.HasTag(name);
}

bool IsConfined(const CScriptBlock& tag, const CVelmora& engine) {
    return ActsBeyondScene(tag) || IsMacroCall(tag, engine);
}

bool ActsBeyondScene(const CScriptBlock& tag) {
    const std::string& name = tag.GetName();
    if (kBeyondScene.count(name)) return true;
    // Tags that write variables named by their attributes.
    if (name == "var") return VarReachesLasting(tag);
    if (name == "ime") return IsLastingVariable(tag.GetAttribute("varname"));
    if (name == "slider") return IsLastingVariable(tag.GetAttribute("var_name"));
    if (name == "backloglayer") {
        for (const auto& [key, value] : tag.GetAttributes())
            if (key.rfind("get_", 0) == 0 && IsLastingVariable(value)) return true;
    }
    return false;
}

std::string CheckReplay(CSerializer& serializer, CVelmora& engine, const std::vector<CCaret>& positions,
                        bool foreign) {
    return CReplayCheck(serializer, engine, foreign).Run(positions);
}

}  // namespace velmora::replay
