// The application object: the message loop, which runs one frame whenever
// no message waits, and lets a frame that showed nothing wait for the next
// tick or the next event, so that a game at rest does not spin.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/frame_pacer.h"
#include "shell/fps.h"

namespace velmora {

class CGameApplication {
public:
    CGameApplication() : CGameApplication(std::make_shared<CFps>(), platform::GetFramePacer()) {}
    CGameApplication(std::shared_ptr<CFps> fps, platform::CFramePacer& pacer)
        : m_fps(std::move(fps)), m_pacer(pacer) {}
    virtual ~CGameApplication() = default;

    // Dispatches waiting messages; when none waits, ticks the frame clock,
    // runs OnFrame and, unless the frame is late, OnRender. A frame that
    // presented nothing while the frame clock runs free (power saving with no
    // change, a hidden window) then waits for the pacer's next tick or an
    // event; the frame clock paces the others itself. 0 at WM_QUIT.
    virtual int32_t Run();
    virtual void OnFrame() = 0;
    virtual void OnRender() = 0;

protected:
    CFps& GetFps() { return *m_fps; }
    platform::CFramePacer& GetPacer() { return m_pacer; }

private:
    std::shared_ptr<CFps> m_fps;
    platform::CFramePacer& m_pacer;
};

}  // namespace velmora
