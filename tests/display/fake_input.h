// The current input object of the pointer tests: the pointer and the left
// button's state are set by hand, one frame at a time.
#pragma once
#include "resources/input_query.h"

namespace velmora {

class CFakeInput : public IInputQuery {
public:
    enum Button { kUp, kPressed, kHeld, kReleased };
    CFakeInput() { SetCurrentInput(this); }
    ~CFakeInput() override { SetCurrentInput(nullptr); }

    bool IsTriggered(int code) override { return IsPressed(code); }
    bool IsDown(int code) override { return code == 1 && (m_button == kPressed || m_button == kHeld); }
    bool IsPressed(int code) override { return code == 1 && m_button == kPressed; }
    bool IsReleased(int code) override { return code == 1 && m_button == kReleased; }
    bool IsClicked(int code) override { return IsPressed(code); }
    FloatPoint GetMousePosition() override { return m_pointer; }

    void Set(float x, float y, Button button = kUp) {
        m_pointer = FloatPoint(x, y);
        m_button = button;
    }

private:
    FloatPoint m_pointer{-1.0f, -1.0f};
    Button m_button = kUp;
};

}  // namespace velmora
