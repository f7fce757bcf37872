// Input-method contexts shaped like the Windows IMM calls, over SDL's text
// input. SDL text input stays off (play keys never reach an input method)
// until a context is taken with ImmGetContext. SDL's editing and text events
// then become WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION and
// WM_IME_ENDCOMPOSITION; text typed outside a composition stays WM_CHAR.
// SDL2 reports no candidate list and no open status. Window thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window_types.h"

namespace velmora::platform {

struct HIMC__;
using HIMC = HIMC__*;

enum : uint32_t {
    WM_IME_STARTCOMPOSITION = 0x010D,
    WM_IME_ENDCOMPOSITION = 0x010E,
    WM_IME_COMPOSITION = 0x010F,  // lParam: the GCS_ bits of what changed
    WM_IME_SETCONTEXT = 0x0281,
    WM_IME_NOTIFY = 0x0282,       // wParam: IMN_
};
enum : uint32_t { GCS_COMPSTR = 0x0008, GCS_RESULTSTR = 0x0800 };
enum : uint32_t { IMN_CHANGECANDIDATE = 3, IMN_CLOSECANDIDATE = 4, IMN_OPENCANDIDATE = 5, IMN_SETOPENSTATUS = 8 };

struct CANDIDATELIST {
    uint32_t dwSelection = 0;  // index of the selected candidate
    std::vector<std::u16string> candidates;
};

// The first context taken starts SDL text input for the window, with the
// text input area on its client area; null when window is not a top-level
// window. Each context taken is released once.
HIMC ImmGetContext(HWND window);
// Stops text input once the last context is released; a composition in
// progress is dropped. False for a context that is not held.
bool ImmReleaseContext(HWND window, HIMC context);
bool ImmSetOpenStatus(HIMC context, bool open);  // SDL2 has no open status: accepted, nothing changes
// Where the input method shows its composition and candidates: area in the
// window's client pixels (a text caret). False for no context.
bool ImmSetCompositionWindow(HIMC context, const RECT& area);
// The area last set, ImmGetContext's whole client area at first. False for no context.
bool ImmGetCompositionWindow(HIMC context, RECT* area);
// GCS_COMPSTR or GCS_RESULTSTR of the WM_IME_COMPOSITION being handled; empty otherwise.
std::u16string ImmGetCompositionStringW(HIMC context, uint32_t index);
// False when there is no list, which is always the case with SDL2 unless a test handed one in.
bool ImmGetCandidateListW(HIMC context, uint32_t index, CANDIDATELIST* list);

// Tests: the list ImmGetCandidateListW reports from now on; null for none.
void SetCandidateList(const CANDIDATELIST* list);

}  // namespace velmora::platform
