// The frame clock: paces frames to 60 per second while a full-window movie
// plays, and otherwise lets every idle pass run a frame at once.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>

namespace velmora {

class CFps {
public:
    using Clock = std::function<uint32_t()>;         // milliseconds, wrapping
    using Sleeper = std::function<void(uint32_t)>;   // waits that many milliseconds

    CFps();  // the engine's millisecond clock and a real sleep
    CFps(Clock clock, Sleeper sleep);
    virtual ~CFps();

    // Reads the clock and decides whether this frame is late. In free run it
    // never sleeps; otherwise it sleeps for the slack of the frame's budget
    // and carries the remainder into the next frame. A frame over budget is
    // late (it skips drawing) and its budget adds to the next frames' until
    // real time is caught up, or one second has passed, which starts afresh.
    void Tick();

    uint32_t GetNow() const;
    bool IsLate() const;
    float GetCarry() const;
    uint32_t GetFrameStart() const;  // 0 = not started
    bool IsFreeRun() const;
    void SetFreeRun(bool freeRun);

private:
    mutable std::mutex m_mutex;  // the modal-loop thread ticks too
    Clock m_clock;
    Sleeper m_sleep;
    int32_t m_frameRate = 60;
    float m_frameTime = 1000.0f / 60;  // ms per frame
    uint32_t m_now = 0;
    uint32_t m_frameStart = 0;
    float m_carry = 0.0f;  // ms carried into the next budget
    bool m_late = false;
    bool m_freeRun = false;
};

}  // namespace velmora
