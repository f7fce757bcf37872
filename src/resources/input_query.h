// What the rest of the engine asks of the input object: the state of an input
// code and the pointer. The shell's input classes implement it; layers and
// widgets, which cannot link the shell, find the process-wide current input
// object here.
#pragma once
#include "resources/geometry.h"

namespace velmora {

class IInputQuery {
public:
    virtual ~IInputQuery() = default;
    // Input codes: 0..255 virtual keys (1 and 2 the left and right mouse
    // buttons), 136/137 the wheel, 138..154 touch, 256..319 the game controller.
    virtual bool IsTriggered(int code) = 0;  // pressed, or repeating while held past the delay
    virtual bool IsDown(int code) = 0;
    virtual bool IsPressed(int code) = 0;    // down in this frame, up before
    virtual bool IsReleased(int code) = 0;   // up in this frame, down before
    virtual bool IsClicked(int code) = 0;    // pressed, or released for a release-click code
    // The pointer in the game's logical pixels; (-1, -1) when there is none.
    virtual FloatPoint GetMousePosition() = 0;
};

// The current input object: the first one made, until it is destroyed. Null when there is none.
IInputQuery* GetCurrentInput();
void SetCurrentInput(IInputQuery* input);

}  // namespace velmora
