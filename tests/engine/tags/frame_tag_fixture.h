// An engine that runs a script frame by frame with an injected clock and
// injected keys, for tags that make the script wait.
#pragma once
#include <string>

#include "engine/engine_fixture.h"
#include "shell/velmora_input.h"

namespace velmora::test {

class FrameTagTest : public EngineTest {
protected:
    enum : int { kEnter = 13, kControl = 17 };  // Control held is control skip

    // Boots script followed by a mark, so that the test sees when the script went on.
    bool Start(const std::string& script) {
        Engine().GetInput().SetGlobalCapture(true);  // keys are read without a focused window
        if (!Boot(script + "\n[vibrate n=done]\n[stop]\n")) return false;
        NewLog();
        return true;
    }
    void Frame() { Engine().Update(m_now += 10); }
    // Pressed in the next frame, released in the one after.
    void Tap(int code) {
        Engine().GetInput().DispatchKey(code, true);
        Engine().GetInput().DispatchKey(code, false);
    }
    STATUS Status() { return Engine().GetCaret().m_status; }
    // Whether the script reached the mark since the last look at the log.
    bool WentOn() { return NewLog().find("[vibrate n=\"done\"]") != std::string::npos; }

    uint32_t m_now = 1000;
};

}  // namespace velmora::test
