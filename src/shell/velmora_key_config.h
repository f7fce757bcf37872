// The engine's key configuration: the default bindings, Enter that does not
// act while Alt is held (Alt+Enter switches full screen), and the record in
// slot saves.
#pragma once
#include <cstdint>

#include "resources/serializable.h"
#include "shell/key_config.h"

namespace velmora {

class CVelmoraKeyConfig : public CKeyConfig, public ISerializable {
public:
    // Actions as the per-frame update reads them.
    enum : int32_t {
        kAdvance = 0,
        kRightClick = 1,
        kLeaveRightClick = 2,
        kHideMessage = 3,
        kShowMessage = 4,
        kOpenBackLog = 5,
        kCloseBackLog = 6,
        kScrollBackLogUp = 7,
        kScrollBackLogDown = 8,
        kAutoModeOn = 9,
        kAutoModeOffByClick = 10,
        kAutoModeOff = 11,
        kSkipOn = 12,
        kSkipOff = 13,
        kControlSkip = 14,  // asked with IsActionDown
        kAvoidOn = 15,
        kAvoidOff = 16,
    };

    // The default bindings, asking the current input object.
    CVelmoraKeyConfig();
    explicit CVelmoraKeyConfig(IInputQuery* input);

    // False for an action bound to Enter while Alt is down and Enter clicked.
    bool IsActionClicked(int32_t action);

    // Field 1: the key codes of every action. The wheel flags are not part
    // of the record, so reading keeps the ones the object has.
    void Serialize(CSerializer& serializer) const override;
    void Deserialize(CSerializer& serializer) override;

private:
    void AddDefaultBindings();
};

}  // namespace velmora
