// Message boxes with an OK button, or OK and Cancel.
#pragma once
#include "platform/window_types.h"

namespace velmora::platform {

// How a box ended, for callers that must tell the player's answer from none.
struct MessageBoxEnd {
    bool shown = false;          // it appeared at all
    bool dismissed = true;       // closed rather than answered by a button or Enter
    bool windowClosed = false;   // closed, or not shown, since another window of the game was asked to close
};

// Writes the caption and the text (UTF-8) to standard error and, on a real
// display, shows them in a modal box of our own until the player answers:
// the text wrapped to the screen in a Japanese-capable face (else any face
// the system has), the buttons of type (MB_OK or MB_OKCANCEL); Enter is OK
// (Cancel with MB_DEFBUTTON2), Escape, the window's close button and a
// termination signal are Cancel where there is one, else OK. A close asked
// of another window of the game (the owner's close button) closes the box
// the same way, and that window then gets its close; one that waits already
// keeps the box from showing. Returns IDOK or
// IDCANCEL; end, when given, tells how the box ended. A box that is not
// shown (no display: the offscreen or dummy video driver,
// VELMORA_NO_MESSAGEBOX=1 in the environment, once the game is ending
// (IsTerminating, termination_signals.h), or no video, font or window for
// it) counts as closed at once: a question is never answered yes but by
// the player. The box's window has the class "VelmoraMessageBox" and the
// caption as its name.
int32_t MessageBox(HWND owner, const char* text, const char* caption, uint32_t type, MessageBoxEnd* end = nullptr);
// Whether MessageBox would show a box and wait for the player.
bool CanShowMessageBox();

}  // namespace velmora::platform
