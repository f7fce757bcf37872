// The message loop.
#include "shell/game_application.h"

#include "platform/message_queue.h"

namespace velmora {

int32_t CGameApplication::Run() {
    using namespace platform;
    for (;;) {
        MSG message;
        if (PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            if (GetMessage(&message, nullptr, 0, 0) == 0) return 0;
            TranslateMessage(&message);
            DispatchMessage(&message);
            continue;
        }
        const uint64_t presents = m_pacer.GetPresentCount();
        m_fps->Tick();
        OnFrame();
        if (!m_fps->IsLate()) OnRender();
        if (m_fps->IsFreeRun() && m_pacer.GetPresentCount() == presents) WaitForMessageOrTick(m_pacer);
    }
}

}  // namespace velmora
