// The tag map: the engine's own table and the tag library's theme tables,
// entered once by the constructor.
#include <cassert>
#include <utility>
#include <vector>

#include "engine/velmora.h"
#include "engine/tags/tag_table.h"

namespace velmora {

namespace {
// The script engine's tags: flow and macros.
const TagEntry kEngineTags[] = {
    {"tag", &CVelmora::TagTag, "data"},
    {"macroadd", &CVelmora::TagMacroadd, "file"},
    {"macrodel", &CVelmora::TagMacrodel, "file"},
    {"\vgoto", &CVelmora::TagGoto, "*"},
    {"jump", &CVelmora::TagJump, "file label"},
    {"call", &CVelmora::TagCall, "file label"},
    {"return", &CVelmora::TagReturn, ""},
    {"exit", &CVelmora::TagExit, ""},
    {"if", &CVelmora::TagIf, "estimate"},
    {"elseif", &CVelmora::TagIf, "estimate"},
    {"loop", &CVelmora::TagIf, "estimate"},
    {"stop", &CVelmora::TagStop, ""},
};
}  // namespace

TagTable EngineTags() { return kEngineTags; }

// A name enters only with its handler: names not built yet fall to the macro
// rule and the unknown-tag report.
void CVelmora::RegisterTags() {
    std::vector<TagTable> tables{EngineTags()};
    for (const TagTable& table : ThemeTagTables()) tables.push_back(table);
    for (const TagTable& table : tables) {
        for (const TagEntry& entry : table) {
            const bool added = m_tags.emplace(entry.name, &entry).second;
            assert(added && "a tag name is in two tables");
            (void)added;
        }
    }
}

}  // namespace velmora
