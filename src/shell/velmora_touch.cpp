// Gestures as input codes.
#include "shell/velmora_touch.h"

#include "shell/input_base.h"

namespace velmora {

CVelmoraTouch::CVelmoraTouch(CWindow* window, CInputBase* input)
    : CMultiTouch(window), m_input(input ? input : dynamic_cast<CInputBase*>(GetCurrentInput())) {
    if (m_input)
        m_input->SetReleaseClickCodes({kOneFinger, kTwoFingers, kThreeFingers, kLongPress, kSwipeFirst + kSwipeUp,
                                       kSwipeFirst + kSwipeRight, kSwipeFirst + kSwipeDown, kSwipeFirst + kSwipeLeft});
}

// The left button is no longer polled and the pointer follows the fingers.
void CVelmoraTouch::OnFirstTouch() {
    if (m_input) m_input->SetTouchMode(true);
}

void CVelmoraTouch::OnTouchStart(int count) {
    if (m_suspended || !m_input) return;
    for (int code : {kOneFinger, kTwoFingers, kThreeFingers}) {
        if (code - kOneFinger + 1 == count) m_input->DispatchKey(code, true);
        else m_input->ResetKey(code);
    }
    m_input->SetMousePosition(count == 1 ? GetPosition() : IntPoint(-1, -1));
}

void CVelmoraTouch::OnLongPress() {
    if (m_suspended || !m_input) return;
    m_input->ResetKey(kOneFinger);
    m_input->DispatchClick(kLongPress);
}

void CVelmoraTouch::OnPrimaryMove() {
    if (m_suspended || !m_input) return;
    m_input->SetMousePosition(GetPosition());
}

void CVelmoraTouch::OnTouchEnd(int count) {
    if (m_suspended || !m_input || count < 1 || count > 3) return;
    m_input->DispatchKey(kOneFinger + count - 1, false);
}

void CVelmoraTouch::OnSwipe(int direction, const CSample&) {
    if (m_suspended || !m_input) return;
    if (direction >= kSwipeUp && direction <= kSwipeLeft) m_input->DispatchClick(kSwipeFirst + direction);
    m_input->ResetKey(kOneFinger);
    m_input->ResetKey(kTwoFingers);
}

// The input waits for the touch codes to go up, then hides the pointer until the mouse moves.
void CVelmoraTouch::OnAllReleased() {
    if (m_input) m_input->SetTouchMode(false);
}

}  // namespace velmora
