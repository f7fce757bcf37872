// The tables that fill the engine's tag map: each theme file of the tag
// library has one, pairing tag names with the engine members that run them.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace velmora {

class CScriptBlock;
class CVelmora;

// A handler gets the tag's copy for this one run and whether a load replays it.
using TagMember = void (CVelmora::*)(CScriptBlock& tag, bool replay);

struct TagEntry {
    const char* name;  // compared exactly, case included
    TagMember handler;
    // The attributes the tag takes, as docs/tags.md names them in its entry,
    // separated by spaces: "key#" stands for key0, key1 and so on, "*" for any
    // name. The engine reports the others a script gives. A name may end in
    // the kind of its value, ":color" or ":switch", which the engine checks.
    const char* attributes;
};

// What an entry's list says of an attribute: not taken, taken as any text,
// or taken as a hexadecimal colour or as a switch.
enum class AttributeKind { kNotTaken, kText, kColor, kSwitch };

// The kind of the attribute key in the entry's list.
AttributeKind KindOfAttribute(const TagEntry& entry, const std::string& key);
// Whether the entry's list takes the attribute key.
inline bool TakesAttribute(const TagEntry& entry, const std::string& key) {
    return KindOfAttribute(entry, key) != AttributeKind::kNotTaken;
}

class TagTable {
public:
    template <size_t N>
    constexpr TagTable(const TagEntry (&entries)[N]) : m_entries(entries), m_count(N) {}  // a table converts
    const TagEntry* begin() const { return m_entries; }
    const TagEntry* end() const { return m_entries + m_count; }

private:
    const TagEntry* m_entries;
    size_t m_count;
};

// The script engine's own tags, flow and macros (engine/tag_map.cpp).
TagTable EngineTags();

// The theme tables, one per file of engine/tags/.
TagTable IgnoredTags();        // accepted and ignored names
TagTable LayerCreationTags();  // "lyc", "lydel", "animedel", "lyrename"
TagTable LayerPropertyTags();  // "lyprop", "lydrag"
TagTable LayerImageTags();     // "lyedit", "lysave", "lyshader"
TagTable TweenTags();          // "lytween", "lytweendel", "tweenset", "/tweenset"
TagTable AnimationTags();      // "anime"
TagTable SoundTags();          // music, effects and voices
TagTable DebugTags();          // calling Lua, debugging
TagTable SystemTags();         // window, keys, mouse, modes, reset, "ime"
TagTable VarTags();            // "var"
TagTable TransitionTags();     // "flip", "trans", "takess", "savess"
TagTable VideoTags();          // "video"
TagTable SaveTags();           // "save", "load"
TagTable EventTags();          // "lyevent", "seton…" and "delon…"
TagTable SliderTags();         // "slider", "uidel"
TagTable ModeTags();           // auto mode, skip, hide, back-log settings and "exec"
TagTable WaitTags();           // "@", "wait"
TagTable MessageTags();        // "print", "rt", "rp", "scein", "sceout", ruby and links
TagTable FontTags();           // "fontdefault", "fontinit", "font", "/font", "chgmsg", "/chgmsg"
TagTable TextStyleTags();      // "scetween", "prohibit", "indent", "wordparts", "glyph"
TagTable FileTags();           // "file", "httpget", "httppost"

// Every theme table, in the order the engine enters them after its own.
std::vector<TagTable> ThemeTagTables();

}  // namespace velmora
