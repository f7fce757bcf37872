// The list of the tag library's theme tables that the engine's constructor enters.
#include "engine/tags/tag_table.h"

namespace velmora {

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
