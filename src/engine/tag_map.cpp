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
    {"tag", &CVelmora::TagTag},       {"macroadd", &CVelmora::TagMacroadd}, {"macrodel", &CVelmora::TagMacrodel},
    {"\vgoto", &CVelmora::TagGoto},   {"jump", &CVelmora::TagJump},         {"call", &CVelmora::TagCall},
    {"return", &CVelmora::TagReturn}, {"exit", &CVelmora::TagExit},         {"if", &CVelmora::TagIf},
    {"elseif", &CVelmora::TagIf},     {"loop", &CVelmora::TagIf},           {"stop", &CVelmora::TagStop},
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
            const TagMember handler = entry.handler;
            TagHandler bound = [this, handler](CScriptBlock& tag, bool replay) { (this->*handler)(tag, replay); };
            const bool added = m_tags.emplace(entry.name, std::move(bound)).second;
            assert(added && "a tag name is in two tables");
            (void)added;
        }
    }
}

}  // namespace velmora
