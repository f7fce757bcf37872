// The engine's input object: the game window's input with answers that Lua
// can force on any code for one frame, a one-finger touch that answers for
// the left button, and the choice to read input while in the background.
#pragma once
#include <array>

#include "shell/input.h"

namespace velmora {

class CVelmoraInput : public CInput {
public:
    // Bits of an override: bit 0 marks it active, the others answer one query each.
    enum : int {
        kOverrideActive = 0x01,
        kOverrideTriggered = 0x02,
        kOverrideDown = 0x04,
        kOverridePressed = 0x08,
        kOverrideReleased = 0x10,
        kOverrideClicked = 0x20,
    };

    explicit CVelmoraInput(platform::HWND window) : CInput(window) {}

    void Update(uint32_t now) override;  // then every override is gone
    bool IsTriggered(int code) override;
    bool IsDown(int code) override;
    bool IsPressed(int code) override;
    bool IsReleased(int code) override;
    bool IsClicked(int code) override;
    bool IsForeground() override;  // always while global capture is on

    // Lua's overrideKey: code -1 sets every code, 0..319 one; status -1
    // clears, any other value answers from its bits 1..5 until the next
    // Update. True for another code (nothing changes).
    [[nodiscard]] bool OverrideKey(int code, int status);
    void SetGlobalCapture(bool capture) { m_globalCapture = capture; }
    bool GetGlobalCapture() const { return m_globalCapture; }

private:
    // The override's answer when there is one, else the input's; for the left
    // button a false answer asks the one-finger touch code as well.
    template <typename RealAnswer>
    bool Answer(int code, int bit, RealAnswer real);

    std::array<int, kCodeCount> m_overrides{};
    int m_queryDepth = 0;
    bool m_globalCapture = false;
};

}  // namespace velmora
