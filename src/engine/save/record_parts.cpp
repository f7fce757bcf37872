// The fields of the whole-state record and the tags the engine records in each.
#include "engine/save/record_parts.h"

#include "engine/save/record_fields.h"

namespace velmora::record {
namespace {

using Names = std::set<std::string>;

const Names kPageTags = {"print", "rt", "scein", "sceout", "fontinit", "font", "/font", "prohibit", "indent",
                         "wordparts", "ruby", "/ruby", "link", "/link", "voice", "/voice"};
const Names kProhibitTags = {"prohibit"};
const Names kLayoutTags = {"indent", "wordparts"};
const Names kLayerTags = {"lyc", "anime", "video", "lyprop", "lyedit", "lyevent", "lytween",
                          "setonclick", "setonrollover", "setonrollout", "setondragin", "setondrag", "setondragout",
                          "delonclick", "delonrollover", "delonrollout", "delondragin", "delondrag", "delondragout"};
// A "sefade" or "sepan" of an effect that is not playing, and a one-shot
// effect in older saves, leave a tag without a name, which the replay passes over.
const Names kEffectTags = {"seplay", "sefadein", "voice", ""};
const Names kMusicTags = {"splay", "sfadein", "sxfade", ""};
// Each engine event keeps the "seton" tag of its own event; one that is
// not a map's entry may be empty.
const Names kPushBlocks = {"setonpush"};
const Names kWindowButtonBlocks = {"setonwindowbutton"};
const Names kWindowButtonBlock = {"setonwindowbutton", ""};
const Names kDirectionBlock = {"setondirchg", ""};
const Names kModeBlocks[] = {
    {"setonautomodein", ""},    {"setonautomodeout", ""}, {"setoncommandskipin", ""}, {"setoncommandskipout", ""},
    {"setoncontrolskipin", ""}, {"setoncontrolskipout", ""}, {"setonhidein", ""},      {"setonhideout", ""},
    {"setonbacklogin", ""},     {"setonbacklogout", ""}};

std::vector<Part> MakeParts() {
    const auto setting = [](uint32_t id) { return Part{id, Shape::kSetting, "", nullptr, Keys::kOther, false, false}; };
    const auto events = [](uint32_t id, Shape shape, const Names& tags) {
        return Part{id, shape, "event blocks", &tags, Keys::kOther, false, false};
    };
    std::vector<Part> parts;
    for (const uint32_t id : {1, 72, 19, 2, 73, 74, 36, 71}) parts.push_back(setting(id));
    parts.push_back({3, Shape::kPositions, "position", nullptr, Keys::kOther, false, false});
    parts.push_back({4, Shape::kPositions, "call stack", nullptr, Keys::kOther, false, false});
    for (const uint32_t id : {6, 51, 7, 8, 5, 9, 39, 57, 58, 35, 68, 81, 82, 11, 12, 63, 13, 14, 59, 60, 15, 16, 62,
                              52, 61, 17, 37, 20, 18, 79})
        parts.push_back(setting(id));
    parts.push_back(events(56, Shape::kTagsByNumber, kPushBlocks));
    parts.push_back(events(78, Shape::kTagsByNumber, kPushBlocks));  // repeating keys
    for (uint32_t event = 0; event < std::size(kModeBlocks); ++event)
        parts.push_back(events(40 + event, Shape::kOneTag, kModeBlocks[event]));
    parts.push_back(events(83, Shape::kTagsByNumber, kWindowButtonBlocks));
    parts.push_back(events(77, Shape::kOneTag, kWindowButtonBlock));
    parts.push_back(events(33, Shape::kOneTag, kDirectionBlock));
    for (const HookField& hook : kHookFields) parts.push_back(setting(hook.id));
    parts.push_back(setting(85));  // the window's caption
    parts.push_back({24, Shape::kTagLists, "page tags", &kPageTags, Keys::kMessageLayers, true, false});
    parts.push_back({25, Shape::kFontStacks, "font stacks", nullptr, Keys::kMessageLayers, true, false});
    parts.push_back({66, Shape::kTagsByKey, "page-start prohibit tags", &kProhibitTags, Keys::kMessageLayers, true,
                     false});
    // The pending tags wait for the next page: a load does not run them.
    parts.push_back({67, Shape::kTagsByKey, "pending prohibit tags", &kProhibitTags, Keys::kMessageLayers, false,
                     false});
    parts.push_back({75, Shape::kTagsByKey, "page-start layout tags", &kLayoutTags, Keys::kMessageLayers, true, false});
    parts.push_back({76, Shape::kTagsByKey, "pending layout tags", &kLayoutTags, Keys::kMessageLayers, false, false});
    parts.push_back(setting(86));  // the indents open when each page began: a load opens them only on its layers
    parts.push_back({26, Shape::kTagLists, "layer tags", &kLayerTags, Keys::kLayerIds, true, false});
    parts.push_back({53, Shape::kTagsByKey, "sound effects", &kEffectTags, Keys::kOther, true, true});
    parts.push_back(setting(28));  // whether music plays: its tag follows only then
    parts.push_back({29, Shape::kOneTag, "music", &kMusicTags, Keys::kOther, true, false});
    parts.push_back(setting(65));  // the key configuration
    parts.push_back(setting(30));  // the variables
    parts.push_back({64, Shape::kNames, "layer tree", nullptr, Keys::kMessageLayers, false, false});
    parts.push_back({31, Shape::kBackLog, "back-log", &kPageTags, Keys::kOther, false, false});
    return parts;
}

}  // namespace

const std::vector<Part>& Parts() {
    static const std::vector<Part> parts = MakeParts();
    return parts;
}

}  // namespace velmora::record
