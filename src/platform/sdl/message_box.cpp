// Message boxes: always on standard error, in a window of our own only on a
// real display. SDL's own box draws with the X server's core fonts, which
// hold no Japanese, so the text is drawn here with FreeType.
#include "platform/message_box.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/termination_signals.h"
#include "platform/sdl/message_box_picture.h"
#include "platform/sdl/native_window.h"
#include "platform/sdl/window_state.h"
#include "platform/sdl/x11_event_passes.h"
#include "platform/sdl/x11_window.h"

namespace velmora::platform {

namespace {

bool IsHeadlessDriver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

}  // namespace

// A box must never wait for a player who is not there: tests and runs
// without a display get none, and neither does a game that is ending (a
// termination signal came, or the window system took its window or display).
bool CanShowMessageBox() {
    if (IsTerminating()) return false;
    const char* suppressed = std::getenv("VELMORA_NO_MESSAGEBOX");
    if (suppressed && std::strcmp(suppressed, "1") == 0) return false;
    if (SDL_WasInit(SDL_INIT_VIDEO)) return !IsHeadlessDriver(SDL_GetCurrentVideoDriver());
    if (IsHeadlessDriver(std::getenv("SDL_VIDEODRIVER"))) return false;
    const auto isSet = [](const char* name) { return std::getenv(name) && *std::getenv(name); };
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");  // an empty value names no display
}

namespace {

constexpr uint32_t kPollMilliseconds = 10;  // between looks for the player's answer
constexpr char kBoxClass[] = "VelmoraMessageBox";  // its window's class, which window managers and tests look for

// What a box answers when the player did not answer it (closed, or never
// shown): Cancel where it has one, so that a question is never a yes.
int32_t UnansweredButton(uint32_t type) { return (type & 0x0F) == MB_OKCANCEL ? IDCANCEL : IDOK; }

// Events of the box's own window. The keyboard belongs to a modal box
// wherever the focus is, as a window manager may not give it the focus.
bool IsBoxEvent(const SDL_Event& event, uint32_t box) {
    switch (event.type) {
    case SDL_WINDOWEVENT: return event.window.windowID == box;
    case SDL_KEYDOWN: return true;
    case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: return event.button.windowID == box;
    default: return false;
    }
}

// Presses meant for other windows are dropped while the box is up, as a
// modal box keeps them from them. Their other events, releases included (so
// that no key stays down for them), wait for the box to close.
bool IsPress(const SDL_Event& event) {
    switch (event.type) {
    case SDL_TEXTINPUT: case SDL_TEXTEDITING: case SDL_MOUSEMOTION: case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEWHEEL: return true;
    default: return false;
    }
}

// Another window's change (exposed, resized, moved) replaces its like held
// before it: another program resizing the game window back to back while the
// box is up holds one of each.
void Hold(std::vector<SDL_Event>& held, const SDL_Event& event) {
    if (event.type == SDL_WINDOWEVENT)
        held.erase(std::remove_if(held.begin(), held.end(),
                                  [&](const SDL_Event& other) {
                                      return other.type == SDL_WINDOWEVENT &&
                                             other.window.windowID == event.window.windowID &&
                                             other.window.event == event.window.event;
                                  }),
                   held.end());
    held.push_back(event);
}

// A close asked of a window of the game that is still there: a window gone
// since asks nothing.
bool IsWindowClose(const SDL_Event& event) {
    return event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
           SDL_GetWindowFromID(event.window.windowID) != nullptr;
}

// Whether such a close waits in the queue already: a box shown now would
// close at once, and a script that asks again as soon as its box closed
// with the window would flash one box after another until the close is taken.
bool CloseWaits() {
    const int count = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    if (count <= 0) return false;
    std::vector<SDL_Event> waiting(static_cast<size_t>(count));
    const int peeked = SDL_PeepEvents(waiting.data(), count, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    return std::any_of(waiting.begin(), waiting.begin() + std::max(peeked, 0), IsWindowClose);
}

// True when the picture could not be put in the window.
bool Present(SDL_Window* window, const BoxPicture& picture) {
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target) return true;
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(picture.pixels.data()), picture.width, picture.height, 32, picture.width * 4,
        SDL_PIXELFORMAT_ARGB8888);
    if (!source) return true;
    const bool failed = SDL_BlitSurface(source, nullptr, target, nullptr) != 0;
    SDL_FreeSurface(source);
    return SDL_UpdateWindowSurface(window) != 0 || failed;
}

// Until the player answers: Enter, Escape, a button clicked, the box closed,
// or another window of the game asked to close (its close is then left for it).
int32_t RunBox(SDL_Window* window, const MessageBoxPicture& box, uint32_t shownAt, MessageBoxEnd& end) {
    const uint32_t id = SDL_GetWindowID(window);
    std::vector<SDL_Event> held;
    int32_t pressed = 0;  // the button under the mouse when it went down
    int32_t answer = 0;
    while (answer == 0) {
        // A termination signal answers as closing the box would: the game then saves and ends.
        if (IsTerminating()) {
            answer = box.GetCancelButton();
            end.dismissed = true;
        }
        // Polled, not waited for: SDL wakes a wait by a message to the box's
        // window, which another thread's event can send as the window goes (a
        // fatal X error).
        SDL_Event event;
        if (answer != 0) continue;
        BeginX11EventPass();
        if (!SDL_PollEvent(&event)) {
            SDL_Delay(kPollMilliseconds);
            continue;
        }
        if (!IsBoxEvent(event, id)) {
            if (!IsPress(event)) Hold(held, event);
            if (IsWindowClose(event)) {
                answer = box.GetCancelButton();
                end.dismissed = end.windowClosed = true;
            }
            continue;
        }
        switch (event.type) {
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                answer = box.GetCancelButton();
                end.dismissed = true;
            }
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED) (void)Present(window, box.GetPicture());
            break;
        case SDL_KEYDOWN:
            // A key held or pressed before the box appeared does not answer it.
            if (event.key.repeat || static_cast<int32_t>(event.key.timestamp - shownAt) < 0) break;
            if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)
                answer = box.GetDefaultButton();
            if (event.key.keysym.sym == SDLK_ESCAPE) {
                answer = box.GetCancelButton();
                end.dismissed = true;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) pressed = box.ButtonAt(event.button.x, event.button.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && pressed != 0 &&
                box.ButtonAt(event.button.x, event.button.y) == pressed)
                answer = pressed;
            pressed = 0;
            break;
        default: break;
        }
    }
    for (SDL_Event& event : held) SDL_PushEvent(&event);
    return answer;
}

// Shows the box until the player answers it; why it could not be shown, or null.
const char* ShowOwnBox(HWND owner, const char* text, const char* caption, uint32_t type, int32_t& answer,
                       MessageBoxEnd& end) {
    if (EnsureVideo()) return "the video system cannot be started";
    if (CloseWaits()) {
        end.windowClosed = true;
        return "a close of the game's window waits";
    }
    SDL_Window* parent = GetNativeWindow(owner);
    const int display = parent ? std::max(SDL_GetWindowDisplayIndex(parent), 0) : 0;
    SDL_Rect usable{0, 0, 800, 600};
    SDL_GetDisplayUsableBounds(display, &usable);
    MessageBoxPicture box;
    if (box.Make(text, type, usable.w * 3 / 4, usable.h * 9 / 10)) return "no font is found on this system";
    const BoxPicture& picture = box.GetPicture();
    SDL_Window* window = SDL_CreateWindow(caption, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                          SDL_WINDOWPOS_CENTERED_DISPLAY(display), picture.width, picture.height,
                                          SDL_WINDOW_HIDDEN | SDL_WINDOW_SKIP_TASKBAR);
    if (!window) return "its window cannot be made";
    SetX11ClassHint(window, kBoxClass);
    if (parent) SDL_SetWindowModalFor(window, parent);
    const uint32_t shownAt = SDL_GetTicks();
    if (Present(window, picture)) {
        SDL_DestroyWindow(window);
        return "its picture cannot be put in its window";
    }
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    (void)Present(window, picture);
    end.shown = true;
    end.dismissed = false;
    answer = RunBox(window, box, shownAt, end);
    SDL_DestroyWindow(window);
    return nullptr;
}

}  // namespace

int32_t MessageBox(HWND owner, const char* text, const char* caption, uint32_t type, MessageBoxEnd* end) {
    text = text ? text : "";
    caption = caption ? caption : "";
    if (*caption)
        std::fprintf(stderr, "%s: %s\n", caption, text);
    else
        std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    // Unless the player answers, the box counts as closed: a question is then a no.
    int32_t answer = UnansweredButton(type);
    MessageBoxEnd ended;
    if (CanShowMessageBox()) {
        // SDL's own box is no fallback: it waits in a process of its own, which
        // neither Escape nor a termination signal answers as a no.
        const char* why = ShowOwnBox(owner, text, caption, type, answer, ended);
        if (why) std::fprintf(stderr, "message box: not shown, since %s; it counts as closed.\n", why);
    }
    if (end) *end = ended;
    return answer;
}

}  // namespace velmora::platform
