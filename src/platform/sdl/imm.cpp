// Input-method contexts over SDL text input, and the composition messages.
#include "platform/imm.h"

#include <SDL.h>

#include <map>
#include <optional>

#include "platform/charset.h"
#include "platform/sdl/imm_translator.h"
#include "platform/message_queue.h"
#include "platform/sdl/window_state.h"

namespace velmora::platform {

namespace {

// A composition message dropped with its window leaves its strings behind:
// past this many the oldest go.
constexpr size_t kMaxPendingStrings = 64;

struct CompositionStrings {
    std::u16string composition;
    std::u16string result;
};

int32_t g_contexts = 0;       // contexts taken and not released
bool g_composing = false;     // between WM_IME_STARTCOMPOSITION and WM_IME_ENDCOMPOSITION as posted
std::u16string g_composition;  // as the last editing event left it
// Each posted WM_IME_COMPOSITION carries a key in wParam to the strings of
// its moment, so that two changes translated in one batch read as two.
std::map<WPARAM, CompositionStrings> g_pending;
WPARAM g_nextKey = 1;
CompositionStrings g_current;  // of the message being handled
std::optional<CANDIDATELIST> g_candidates;
RECT g_compositionArea{0, 0, 0, 0};  // in the window's client pixels

HIMC ContextOf(HWND window) { return reinterpret_cast<HIMC>(window); }

void PostComposition(HWND window, uint32_t changes, const std::u16string& result) {
    while (g_pending.size() >= kMaxPendingStrings) g_pending.erase(g_pending.begin());
    const WPARAM key = g_nextKey++;
    g_pending[key] = {g_composition, result};
    if (!PostMessage(window, WM_IME_COMPOSITION, key, changes)) g_pending.erase(key);
}

void EndComposition(HWND window) {
    g_composing = false;
    g_composition.clear();
    PostMessage(window, WM_IME_ENDCOMPOSITION, 0, 0);
}

}  // namespace

HIMC ImmGetContext(HWND window) {
    const WindowState* state = FindWindowState(window);
    if (!state || !state->native) return nullptr;
    if (g_contexts++ == 0) {
        // Until a caret is given, the area is the client area: the game's text is inside it.
        g_compositionArea = {0, 0, state->rect.right - state->rect.left, state->rect.bottom - state->rect.top};
        SDL_Rect area{0, 0, g_compositionArea.right, g_compositionArea.bottom};
        SDL_SetTextInputRect(&area);
        SDL_StartTextInput();
    }
    return ContextOf(window);
}

bool ImmReleaseContext(HWND window, HIMC context) {
    if (!context || context != ContextOf(window) || g_contexts == 0) return false;
    if (--g_contexts == 0) {
        SDL_StopTextInput();
        g_composing = false;
        g_composition.clear();
    }
    return true;
}

bool ImmSetOpenStatus(HIMC context, bool) { return context != nullptr; }

bool ImmSetCompositionWindow(HIMC context, const RECT& area) {
    if (!context || g_contexts == 0) return false;
    g_compositionArea = area;
    SDL_Rect rect{area.left, area.top, area.right - area.left, area.bottom - area.top};
    SDL_SetTextInputRect(&rect);
    return true;
}

bool ImmGetCompositionWindow(HIMC context, RECT* area) {
    if (!context || g_contexts == 0 || !area) return false;
    *area = g_compositionArea;
    return true;
}

std::u16string ImmGetCompositionStringW(HIMC context, uint32_t index) {
    if (!context) return std::u16string();
    if (index == GCS_COMPSTR) return g_current.composition;
    if (index == GCS_RESULTSTR) return g_current.result;
    return std::u16string();
}

bool ImmGetCandidateListW(HIMC context, uint32_t index, CANDIDATELIST* list) {
    if (!context || index != 0 || !list || !g_candidates) return false;
    *list = *g_candidates;
    return true;
}

void SetCandidateList(const CANDIDATELIST* list) {
    if (list) g_candidates = *list;
    else g_candidates.reset();
}

void TranslateEditing(HWND window, const std::string& text) {
    if (text.empty()) {
        if (!g_composing) return;
        g_composition.clear();  // the player cancelled the composition
        PostComposition(window, GCS_COMPSTR, std::u16string());
        EndComposition(window);
        return;
    }
    if (!g_composing) {
        g_composing = true;
        PostMessage(window, WM_IME_STARTCOMPOSITION, 0, 0);
    }
    g_composition = Utf8ToUtf16(text);
    PostComposition(window, GCS_COMPSTR, std::u16string());
}

bool TranslateCompositionResult(HWND window, const std::string& text) {
    if (!g_composing) return true;
    g_composition.clear();
    PostComposition(window, GCS_RESULTSTR, Utf8ToUtf16(text));
    EndComposition(window);
    return false;
}

void OnCompositionTaken(WPARAM wParam) {
    const auto it = g_pending.find(wParam);
    if (it == g_pending.end()) {
        g_current = CompositionStrings();
        return;
    }
    g_current = std::move(it->second);
    g_pending.erase(it);
}

}  // namespace velmora::platform
