// The game controller: the first attached SDL joystick, read in the layout of
// DirectInput's 80-byte joystick state. SDL's virtual joysticks count as
// attached ones, so the controller can be tested without hardware.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/hresult.h"

struct _SDL_Joystick;

namespace velmora::platform {

constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001E);
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000C);
constexpr uint32_t kPovCentered = 0xFFFFFFFF;  // a hat in its middle, or no hat

// Axes -1000..1000; hats in hundredths of a degree clockwise from up; a
// button's byte has its high bit set while it is down.
struct DIJOYSTATE {
    int32_t lX = 0, lY = 0, lZ = 0;
    int32_t lRx = 0, lRy = 0, lRz = 0;
    int32_t rglSlider[2] = {0, 0};
    uint32_t rgdwPOV[4] = {kPovCentered, kPovCentered, kPovCentered, kPovCentered};
    uint8_t rgbButtons[32] = {};
};
static_assert(sizeof(DIJOYSTATE) == 80, "the joystick state is DirectInput's 80 bytes");

class CGameController {
public:
    // The first attached joystick that opens; null when there is none.
    static std::unique_ptr<CGameController> OpenFirst();
    ~CGameController();
    CGameController(const CGameController&) = delete;
    CGameController& operator=(const CGameController&) = delete;

    void Poll();  // takes in what the device reported since the last poll
    // S_OK, or DIERR_INPUTLOST once the joystick has gone (state untouched).
    HRESULT GetDeviceState(DIJOYSTATE* state);
    // Reopens the first attached joystick after a loss: S_OK, or
    // DIERR_NOTACQUIRED while none is attached.
    HRESULT Acquire();

private:
    explicit CGameController(_SDL_Joystick* joystick) : m_joystick(joystick) {}
    void Close();

    _SDL_Joystick* m_joystick = nullptr;
};

// An SDL axis value (-32768..32767) on DirectInput's range -1000..1000.
int32_t ScaleAxis(int16_t value);
// SDL hat bits as a point-of-view angle, kPovCentered for the middle.
uint32_t HatToPov(uint8_t hat);

}  // namespace velmora::platform
