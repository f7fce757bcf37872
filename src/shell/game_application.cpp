// The message loop.
#include "shell/game_application.h"

#include <algorithm>

#include "platform/message_queue.h"
#include "platform/termination_signals.h"

namespace velmora {

int32_t CGameApplication::Run() {
    using namespace platform;
    bool input = false;          // input was dispatched since the last frame
    uint64_t dispatching = 0;    // when the first message since the last frame was taken; 0: none was
    for (;;) {
        MSG message;
        // A flood of messages (another client resizing the window back to
        // back) holds neither the frame nor a termination request, which the
        // frame takes, for longer than kMessageTime.
        const bool bounded = dispatching != 0 && (m_pacer.Now() - dispatching >= kMessageTime ||
                                                  IsTerminationRequested());
        // Nor does a frame run once the close has quit, however long its saves took.
        if (bounded && PeekMessage(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return 0;
        if (!bounded && PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            if (dispatching == 0) dispatching = std::max<uint64_t>(m_pacer.Now(), 1);
            if (GetMessage(&message, nullptr, 0, 0) == 0) return 0;
            input = input || IsInputMessage(message);
            TranslateMessage(&message);
            DispatchMessage(&message);
            continue;
        }
        dispatching = 0;
        m_pacer.BeginFrame(input);
        input = false;
        const uint64_t start = m_pacer.Now();
        const uint64_t presents = m_pacer.GetPresentCount();
        m_fps->Tick();
        OnFrame();
        if (!m_fps->IsLate()) OnRender();
        if (m_pacer.GetPresentCount() != presents) m_pacer.RecordDrawingTime(m_pacer.GetLastPresentStart() - start);
        // The next frame reads its input as late as its drawing allows; input ends the wait at once.
        if (m_fps->IsFreeRun()) WaitForMessageOrFrame(m_pacer);
    }
}

}  // namespace velmora
