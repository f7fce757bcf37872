// The engine's touch object: gestures become input codes of the input
// object, 138..140 for one to three fingers, 143 a long press and 151..154
// swipes up, right, down and left, each clicked on its release.
#pragma once
#include "shell/multi_touch.h"

namespace velmora {

class CInputBase;

class CVelmoraTouch : public CMultiTouch {
public:
    enum : int {
        kOneFinger = 138,
        kTwoFingers = 139,
        kThreeFingers = 140,
        kLongPress = 143,
        kSwipeFirst = 151,  // + swipe direction
    };

    // input: the input object the gestures go to (the current one when null);
    // it learns that these codes click on their release.
    CVelmoraTouch(CWindow* window, CInputBase* input);

    // While a dialog is open gestures do nothing; the touch mode still follows the fingers.
    void SetSuspended(bool suspended) { m_suspended = suspended; }
    bool IsSuspended() const { return m_suspended; }

protected:
    void OnFirstTouch() override;
    void OnTouchStart(int count) override;
    void OnLongPress() override;
    void OnPrimaryMove() override;
    void OnTouchEnd(int count) override;
    void OnSwipe(int direction, const CSample& oldest) override;
    void OnAllReleased() override;

private:
    CInputBase* m_input;  // borrowed: the engine builds the input first and drops it last
    bool m_suspended = false;
};

}  // namespace velmora
