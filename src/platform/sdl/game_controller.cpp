// The first attached joystick as DirectInput's joystick state.
#include "platform/game_controller.h"

#include <SDL.h>

#include <algorithm>
#include <iterator>

namespace velmora::platform {

namespace {

// The first joystick that opens, or null.
SDL_Joystick* OpenFirstAttached() {
    SDL_JoystickUpdate();  // takes in joysticks plugged in since the last look
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        // A device that fails to open is skipped, so the next index is still tried.
        if (SDL_Joystick* joystick = SDL_JoystickOpen(i)) return joystick;
    }
    return nullptr;
}

}  // namespace

// Maps SDL's -32768..32767 onto -1000..1000: -32768 gives 0*2000/65535-1000 = -1000, 0 gives
// 65536000/65535 = 1000, then 0, and 32767 gives 2000-1000 = 1000. The largest product, 131070000,
// fits in int32.
int32_t ScaleAxis(int16_t value) {
    return (static_cast<int32_t>(value) + 32768) * 2000 / 65535 - 1000;
}

// Directions become hundredths of a degree clockwise from up; any other hat value, centred
// included, becomes kPovCentered.
uint32_t HatToPov(uint8_t hat) {
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return kPovCentered;
    }
}

std::unique_ptr<CGameController> CGameController::OpenFirst() {
    // Read in the background too, as the engine's controller always was; the
    // input object decides what counts while the window has no focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return nullptr;
    SDL_Joystick* joystick = OpenFirstAttached();
    // With no joystick the subsystem reference just taken is dropped, so only a controller that
    // exists holds one.
    if (!joystick) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        return nullptr;
    }
    return std::unique_ptr<CGameController>(new CGameController(joystick));
}

CGameController::~CGameController() {
    Close();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);  // the reference OpenFirst took
}

void CGameController::Close() {
    if (m_joystick) SDL_JoystickClose(m_joystick);
    // Nulling keeps a later Close, or the destructor's, from closing the joystick twice.
    m_joystick = nullptr;
}

void CGameController::Poll() {
    SDL_JoystickUpdate();
}

HRESULT CGameController::GetDeviceState(DIJOYSTATE* state) {
    // A closed or unplugged joystick reads as lost input until Acquire opens one again.
    if (!m_joystick || !SDL_JoystickGetAttached(m_joystick)) return DIERR_INPUTLOST;
    DIJOYSTATE read;
    int32_t* const axes[] = {&read.lX, &read.lY, &read.lZ, &read.lRx, &read.lRy, &read.lRz,
                             &read.rglSlider[0], &read.rglSlider[1]};
    // Axes past the eighth are ignored: the first six fill X, Y, Z and the rotations, and the next
    // two fill the sliders.
    const int axisCount = std::min<int>(SDL_JoystickNumAxes(m_joystick), std::size(axes));
    for (int i = 0; i < axisCount; ++i) *axes[i] = ScaleAxis(SDL_JoystickGetAxis(m_joystick, i));
    const int hatCount = std::min<int>(SDL_JoystickNumHats(m_joystick), std::size(read.rgdwPOV));
    for (int i = 0; i < hatCount; ++i) read.rgdwPOV[i] = HatToPov(SDL_JoystickGetHat(m_joystick, i));
    const int buttonCount = std::min<int>(SDL_JoystickNumButtons(m_joystick), std::size(read.rgbButtons));
    for (int i = 0; i < buttonCount; ++i) read.rgbButtons[i] = SDL_JoystickGetButton(m_joystick, i) ? 0x80 : 0;
    *state = read;
    return S_OK;
}

HRESULT CGameController::Acquire() {
    if (m_joystick && SDL_JoystickGetAttached(m_joystick)) return S_OK;
    // The joystick that is reopened is the first attached, which may not be the one that was lost.
    Close();
    m_joystick = OpenFirstAttached();
    return m_joystick ? S_OK : DIERR_NOTACQUIRED;
}

}  // namespace velmora::platform
