// The message loop.
#include "shell/game_application.h"

#include "platform/message_queue.h"

namespace velmora {

int32_t CGameApplication::Run() {
    using namespace platform;
    bool input = false;  // input was dispatched since the last frame
    for (;;) {
        MSG message;
        if (PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            if (GetMessage(&message, nullptr, 0, 0) == 0) return 0;
            input = input || IsInputMessage(message);
            TranslateMessage(&message);
            DispatchMessage(&message);
            continue;
        }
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
