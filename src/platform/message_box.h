// Message boxes with an OK button, or OK and Cancel.
#pragma once
#include "platform/window_types.h"

namespace velmora::platform {

// Writes the caption and the text (UTF-8) to standard error and, on a real
// display, shows them in a modal box of our own until the player answers:
// the text wrapped to the screen in a Japanese-capable face, the buttons of
// type (MB_OK or MB_OKCANCEL); Enter is OK (Cancel with MB_DEFBUTTON2),
// Escape and the window's close button are Cancel where there is one, else OK. Returns IDOK or IDCANCEL;
// dismissed, when given, tells whether the box was closed by Escape or its
// close button rather than by a button or Enter. With no display (the
// offscreen or dummy video driver), with VELMORA_NO_MESSAGEBOX=1 in the
// environment, or once the game is ending (IsTerminating, termination_signals.h),
// no box appears and the call returns IDOK at once.
int32_t MessageBox(HWND owner, const char* text, const char* caption, uint32_t type, bool* dismissed = nullptr);
// Whether MessageBox would show a box and wait for the player.
bool CanShowMessageBox();

}  // namespace velmora::platform
