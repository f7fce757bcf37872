// The application object: the message loop, which runs one frame whenever
// no message waits.
#pragma once
#include <cstdint>
#include <memory>

#include "shell/fps.h"

namespace velmora {

class CGameApplication {
public:
    CGameApplication() : CGameApplication(std::make_shared<CFps>()) {}
    explicit CGameApplication(std::shared_ptr<CFps> fps) : m_fps(std::move(fps)) {}
    virtual ~CGameApplication() = default;

    // Dispatches waiting messages; when none waits, ticks the frame clock,
    // runs OnFrame and, unless the frame is late, OnRender. 0 at WM_QUIT.
    virtual int32_t Run();
    virtual void OnFrame() = 0;
    virtual void OnRender() = 0;

protected:
    CFps& GetFps() { return *m_fps; }

private:
    std::shared_ptr<CFps> m_fps;
};

}  // namespace velmora
