// Default bindings, the Alt+Enter rule and the saved record.
#include "shell/velmora_key_config.h"

#include <initializer_list>

#include "resources/serializer.h"

namespace velmora {

namespace {

// The virtual-key codes of Enter and Alt, as IsActionClicked asks the input for them.
enum : int32_t { kEnter = 13, kAlt = 18 };

// Keyboard and mouse codes first, then touch gestures: 138..140 one to three
// fingers, 143 a long press, 151..154 swipes up, right, down and left.
const std::initializer_list<int32_t> kAnyInput = {1,   2,   13,  16,  17,  27,  32,  38,  40,  65,
                                                  136, 137, 138, 139, 140, 143, 151, 152, 153, 154};
const std::initializer_list<int32_t> kCancel = {2, 27, 139};
const std::initializer_list<int32_t> kBackLogUp = {38, 136, 151};

// Each action and the codes it listens to. A code may serve several actions, and the shared lists
// above give several actions the same codes.
const struct {
    int32_t action;
    std::initializer_list<int32_t> codes;
} kDefaultBindings[] = {
    {CVelmoraKeyConfig::kAdvance, {1, 13, 137, 138}},
    {CVelmoraKeyConfig::kRightClick, kCancel},
    {CVelmoraKeyConfig::kLeaveRightClick, kCancel},
    {CVelmoraKeyConfig::kHideMessage, {32, 154}},
    {CVelmoraKeyConfig::kShowMessage, kAnyInput},
    {CVelmoraKeyConfig::kOpenBackLog, kBackLogUp},
    {CVelmoraKeyConfig::kCloseBackLog, kCancel},
    {CVelmoraKeyConfig::kScrollBackLogUp, kBackLogUp},
    {CVelmoraKeyConfig::kScrollBackLogDown, {40, 137, 153}},
    {CVelmoraKeyConfig::kAutoModeOn, {65, 143}},
    {CVelmoraKeyConfig::kAutoModeOffByClick, kAnyInput},
    // Not the left button, Enter, the wheel down nor the one-finger touch.
    {CVelmoraKeyConfig::kAutoModeOff, {2, 16, 17, 27, 32, 38, 40, 65, 136, 139, 140, 143, 151, 152, 153, 154}},
    {CVelmoraKeyConfig::kSkipOn, {16, 152}},
    {CVelmoraKeyConfig::kSkipOff, kAnyInput},
    {CVelmoraKeyConfig::kControlSkip, {17, 140}},
};

}  // namespace

CVelmoraKeyConfig::CVelmoraKeyConfig() { AddDefaultBindings(); }

CVelmoraKeyConfig::CVelmoraKeyConfig(IInputQuery* input) : CKeyConfig(input) { AddDefaultBindings(); }

void CVelmoraKeyConfig::AddDefaultBindings() {
    // Codes are added one at a time in table order. Each action keeps its codes as a set, so a
    // repeated code is stored once.
    for (const auto& binding : kDefaultBindings) {
        for (int32_t code : binding.codes) AddBinding(binding.action, code);
    }
}

bool CVelmoraKeyConfig::IsActionClicked(int32_t action) {
    // The base check comes first, so the Alt test runs only for an action that would count as
    // clicked. The Alt test then vetoes it even when another bound code made the click: kAdvance
    // clicked by code 1 in the same frame as Alt+Enter still gives false.
    if (!CKeyConfig::IsActionClicked(action)) return false;
    const auto codes = GetKeyCodes().find(action);
    const bool boundToEnter = codes != GetKeyCodes().end() && codes->second.count(kEnter) != 0;
    return !(boundToEnter && GetInput()->IsDown(kAlt) && GetInput()->IsClicked(kEnter));
}

void CVelmoraKeyConfig::Serialize(CSerializer& serializer) const {
    // Field 1 is the field Deserialize seeks.
    serializer.SerializeIntSetMap(GetKeyCodes(), 1);
}

void CVelmoraKeyConfig::Deserialize(CSerializer& serializer) {
    // A true result leaves the current bindings, the defaults for a fresh object, untouched.
    if (serializer.SeekField(1, false)) return;
    uint32_t count = 0;
    serializer.ReadUInt32(count);
    KeyCodes& keyCodes = GetKeyCodes();
    // Clearing first makes the record replace the defaults entirely: an action missing from the
    // record ends up with no codes.
    keyCodes.clear();
    for (count = serializer.ClampCount(count, 8); count > 0; --count) {  // action and set size at least
        int32_t action = 0;
        std::set<int32_t> codes;
        serializer.ReadIntSetEntry(action, codes);
        // If the record repeats an action, its later entry replaces the earlier one.
        keyCodes[action] = std::move(codes);
    }
}

}  // namespace velmora
