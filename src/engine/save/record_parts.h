// The fields of the whole-state record in the order whole_state.cpp writes
// them, each with its shape: the one list by which the checks of a load walk
// a record (record_walk.h). A field the record gains must be named here, or
// the record test fails; a field that holds tags names the tags the engine
// records there.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace velmora::record {

enum class Shape {
    kSetting,       // no tag, font or message-layer name
    kPositions,     // the position and the call stack, read by the check before the walk
    kTagLists,      // by text key, a list of tags
    kTagsByKey,     // by text key, one tag
    kTagsByNumber,  // by int32 key, one tag
    kOneTag,        // one tag in the field's scope
    kFontStacks,    // by message layer, a list of fonts
    kNames,         // a list of message-layer names
    kBackLog,       // the back-log pages, each with its tags
};

// What the text keys of a field name.
enum class Keys { kOther, kMessageLayers, kLayerIds };

struct Part {
    uint32_t id;
    Shape shape;
    const char* where;                 // the field's name in a refusal: "page tags"
    const std::set<std::string>* tags;  // the tags the engine records there; null when it holds none
    Keys keys;
    bool rebuilds;     // a load runs its tags again to rebuild the scene
    bool playsSounds;  // each tag with a name starts a sound channel
};

// Every field of the record, in writing order.
const std::vector<Part>& Parts();

}  // namespace velmora::record
