// The application object: the message loop, which runs one frame whenever
// no message waits, and then waits for the next frame's start or the next
// event, so that a game at rest does not spin and a frame reads its input as
// late as its drawing allows.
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

    // Dispatches waiting messages; when none waits (or after kMessageTime
    // of them, or once a termination request waits; WM_QUIT still ends the
    // loop then, with no frame after it), tells the pacer whether the frame
    // answers input (a click, a key or a wheel notch was among them), ticks
    // the frame clock, runs OnFrame and, unless the frame is late, OnRender.
    // While the frame clock runs free, the loop then waits until the
    // pacer's start of the next frame (ahead of its tick by the time the
    // last frames took to draw), or until an event; a present has slept to
    // its tick already. The frame clock paces a movie's frames itself. 0 at
    // WM_QUIT.
    virtual int32_t Run();
    // The longest the messages between two frames are handled for: two
    // frames' time, nanoseconds of the pacer's clock.
    static constexpr uint64_t kMessageTime = 2 * platform::CFramePacer::kPeriod;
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
