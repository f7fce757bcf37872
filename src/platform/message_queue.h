// The posted-message queue and the message loop's calls, shaped like the
// Windows calls of the same names. SDL events are turned into messages here:
// input (keys, characters, mouse, wheel) and WM_PAINT are queued; changes of
// size, position, show state, focus and display, and a close request, are
// sent to the window at once, as Windows sends them.
#pragma once
#include "platform/window_types.h"

namespace velmora::platform {

class CFramePacer;

// Queues a message; window null makes it a thread message (hwnd null in
// MSG). False when window is neither null nor a window. Safe from any thread.
bool PostMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
// WM_QUIT with wParam = exitCode comes once every queued message but
// WM_PAINT has been taken (as on Windows, a paint waits behind it).
void PostQuitMessage(int32_t exitCode);
// Fills message with the first waiting message for window (null: any) whose
// number lies in first..last (both 0: any); PM_REMOVE takes it off the queue.
// False when none waits. Never waits itself.
bool PeekMessage(MSG* message, HWND window, uint32_t first, uint32_t last, uint32_t flags);
// Waits for a message and takes it: 0 for WM_QUIT, else 1.
int32_t GetMessage(MSG* message, HWND window, uint32_t first, uint32_t last);
// Characters come from the window system's text input rather than from key
// messages, so this only answers whether message is a key message.
bool TranslateMessage(const MSG* message);
// Calls the procedure of message->hwnd; 0 for thread messages and for windows destroyed meanwhile.
LRESULT DispatchMessage(const MSG* message);
// True for the player's input that a frame answers at once: a mouse button
// or a key going down or up, a character, a wheel notch. Not moves of the
// mouse or of a finger (touches come as one message whatever they do), which
// stream in while a transition runs and would take its frames off their ticks.
bool IsInputMessage(const MSG& message);

// True when a close or quit waits: a window's close request or Alt+F4 from
// the window system, or a queued WM_CLOSE, WM_DESTROY, SC_CLOSE or WM_QUIT.
// Reads the window system's events (which also answers its "still alive?"
// pings) but handles and takes none: a long busy frame calls it to know
// whether to end early. Other threads see the queued messages only.
bool IsClosePending();

// The wait between two frames: returns at once when a message or WM_QUIT
// already waits, else waits until the pacer's start of the next frame or
// until a window-system event (input, a message posted from another thread)
// arrives. True when it ended before the start. Call it on the window thread.
bool WaitForMessageOrFrame(CFramePacer& pacer);

}  // namespace velmora::platform
