// Names that scripts may use but that do nothing here: "lua" blocks already
// ran when their file loaded; the others serve other platforms.
#include "engine/velmora.h"
#include "engine/tags/tag_table.h"

namespace velmora {

namespace {
const TagEntry kIgnoredTags[] = {
    {"lua", &CVelmora::TagNothing, "*"},
    {"statusbar", &CVelmora::TagNothing, "*"},
    {"vibrate", &CVelmora::TagNothing, "*"},
    {"purchase", &CVelmora::TagNothing, "*"},
    {"trophy", &CVelmora::TagNothing, "*"},
};
}  // namespace

TagTable IgnoredTags() { return kIgnoredTags; }

// No attribute is read, so nothing is inserted, recorded or reported.
void CVelmora::TagNothing(CScriptBlock&, bool) {}

}  // namespace velmora
