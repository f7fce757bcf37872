// The list of the tag library's theme tables that the engine's constructor
// enters, and the reading of an entry's attribute list.
#include "engine/tags/tag_table.h"

#include <cctype>
#include <cstring>

namespace velmora {

namespace {
// Whether key is the listed name, or the name's stem and digits when it ends in '#'.
bool Matches(const char* name, size_t length, const std::string& key) {
    if (length == 1 && name[0] == '*') return true;
    if (name[length - 1] != '#') return key.size() == length && key.compare(0, length, name, length) == 0;
    const size_t stem = length - 1;
    if (key.size() <= stem || key.compare(0, stem, name, stem) != 0) return false;
    for (size_t i = stem; i < key.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(key[i]))) return false;
    return true;
}
}  // namespace

AttributeKind KindOfAttribute(const TagEntry& entry, const std::string& key) {
    for (const char* name = entry.attributes; *name != '\0';) {
        const size_t length = std::strcspn(name, " ");
        const size_t stem = std::strcspn(name, " :");
        if (stem != 0 && Matches(name, stem, key)) {
            const std::string kind(name + stem, length - stem);
            return kind == ":color" ? AttributeKind::kColor : kind == ":switch" ? AttributeKind::kSwitch
                                                                                  : AttributeKind::kText;
        }
        name += length;
        name += std::strspn(name, " ");
    }
    return AttributeKind::kNotTaken;
}

std::vector<TagTable> ThemeTagTables() {
    return {
        IgnoredTags(),
        LayerCreationTags(),
        LayerPropertyTags(),
        LayerImageTags(),
        TweenTags(),
        AnimationTags(),
        SoundTags(),
        DebugTags(),
        SystemTags(),
        VarTags(),
        TransitionTags(),
        VideoTags(),
        SaveTags(),
        EventTags(),
        SliderTags(),
        ModeTags(),
        WaitTags(),
        MessageTags(),
        FontTags(),
        TextStyleTags(),
        FileTags(),
    };
}

}  // namespace velmora
