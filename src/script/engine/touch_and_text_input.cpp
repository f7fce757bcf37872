// The engine's touch and text-input objects: the long-press switch and the
// "ime" input's lifetime.
#include "script/engine/velmora.h"
#include "shell/ime/ime.h"
#include "shell/velmora_touch.h"

namespace velmora {

void CVelmora::SwitchLongPress() {
    m_touch->SetLongPressEnabled(m_autoModeAllowed && m_caret.m_status == kStateClickWait);
}

void CVelmora::SetIme(std::unique_ptr<CIme> ime) { m_ime = std::move(ime); }

// The input object is still inside its own Enter handling: it goes when the next frame starts.
void CVelmora::OnTextInputClosed() {
    PostTask([this] { m_ime.reset(); });
    RestorePreviousState();
}

}  // namespace velmora
