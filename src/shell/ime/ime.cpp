// The input method's text entry and how it is drawn.
#include "shell/ime/ime.h"

#include "platform/charset.h"
#include "platform/window_manager.h"
#include "resources/float_to_int.h"
#include "resources/string_helpers.h"
#include "shell/window.h"
#include "text/text_layer.h"

namespace velmora {

using namespace platform;

namespace {

enum : char16_t { kBackspace = 8, kEnter = 13, kDelete = 127, kLastControl = 29 };
constexpr LPARAM kHideImeWindows = 0x3FFFFFF0;  // clears the ISC_SHOW bits of WM_IME_SETCONTEXT

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Where the last character of UTF-8 text starts, by the lead bytes; a
// character cut short at the end counts from its lead byte.
size_t LastCharacterStart(const std::string& text) {
    size_t start = 0;
    for (size_t at = 0; at < text.size(); at += CharacterLength(static_cast<unsigned char>(text[at]), kCharsetUtf8))
        start = at;
    return start;
}

}  // namespace

CIme::CIme() = default;

CIme::~CIme() { Disable(); }

bool CIme::Enable(std::shared_ptr<CTextLayer> layer, const std::string& text) {
    Disable();
    if (!layer) return true;
    if (!g_windowList.empty()) {
        m_window = g_windowList.front();
        m_window->AddListener(this, [this](HWND window, uint32_t message, WPARAM wParam, LPARAM lParam,
                                           LRESULT& result) { return OnMessage(window, message, wParam, lParam, result); });
        m_context = ImmGetContext(m_window->GetHandle());
    }
    m_layer = std::move(layer);
    m_text = text;
    Redraw();
    if (m_context) ImmSetOpenStatus(m_context, false);  // the input method starts closed
    return false;
}

void CIme::Disable() {
    m_entered = m_open = false;
    m_text.clear();
    m_composition.clear();
    m_candidates.clear();
    m_highSurrogate = 0;
    if (!m_window) return;
    if (m_context) {
        ImmSetOpenStatus(m_context, false);
        ImmReleaseContext(m_window->GetHandle(), m_context);
        m_context = nullptr;
    }
    m_window->RemoveListener(this);
    m_window = nullptr;
}

bool CIme::OnMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (!m_layer || m_entered) return true;
    switch (message) {
    case WM_CHAR:
        return OnCharacter(static_cast<char16_t>(wParam));
    case WM_IME_STARTCOMPOSITION:
        m_composition.clear();
        m_candidates.clear();
        return false;
    case WM_IME_ENDCOMPOSITION:
        m_composition.clear();
        m_candidates.clear();
        Redraw();
        return false;
    case WM_IME_COMPOSITION:
        if (lParam & GCS_RESULTSTR) {
            m_text += Utf16ToUtf8(ImmGetCompositionStringW(m_context, GCS_RESULTSTR));
            m_composition.clear();
            m_candidates.clear();
            Redraw();
        }
        if (lParam & GCS_COMPSTR) {
            m_composition = Utf16ToUtf8(ImmGetCompositionStringW(m_context, GCS_COMPSTR));
            Redraw();
        }
        return false;  // the input method's own composition window gets nothing
    case WM_IME_SETCONTEXT:
        result = DefWindowProc(window, WM_IME_SETCONTEXT, wParam, lParam & kHideImeWindows);
        return false;
    case WM_IME_NOTIFY:
        if (wParam == IMN_CHANGECANDIDATE || wParam == IMN_OPENCANDIDATE) OnCandidates();
        else if (wParam == IMN_CLOSECANDIDATE) m_candidates.clear();
        else if (wParam == IMN_SETOPENSTATUS) m_open = !m_open;
        return false;
    default:
        return true;
    }
}

bool CIme::OnCharacter(char16_t unit) {
    if (unit == kBackspace) {
        m_highSurrogate = 0;
        m_text.erase(LastCharacterStart(m_text));
        Redraw();
    } else if (unit == kEnter) {
        if (m_onChange) m_onChange(m_text);
        if (m_onEnter) m_onEnter();
        m_entered = true;
    } else if (unit >= 1 && unit <= kLastControl) {
        // other control characters: taken, nothing typed
    } else if (m_open) {
        return true;  // typing arrives as the input method's results
    } else if (unit != 0 && unit != kDelete) {
        Append(unit);
    }
    return false;
}

// A character of one UTF-16 unit, or the second half of a pair, goes in as UTF-8.
void CIme::Append(char16_t unit) {
    if (IsHighSurrogate(unit)) {
        m_highSurrogate = unit;
        return;
    }
    std::u16string character;
    if (IsLowSurrogate(unit)) {
        if (m_highSurrogate == 0) return;  // half a character is no character
        character = {m_highSurrogate, unit};
    } else {
        character = {unit};
    }
    m_highSurrogate = 0;
    m_text += Utf16ToUtf8(character);
    Redraw();
}

void CIme::OnCandidates() {
    CANDIDATELIST list;
    if (!ImmGetCandidateListW(m_context, 0, &list)) return;
    m_composition.clear();
    m_candidates.clear();
    for (size_t i = 0; i < list.candidates.size(); ++i) {
        m_candidates.push_back(Utf16ToUtf8(list.candidates[i]));
        if (i == list.dwSelection) m_composition = m_candidates.back();  // a selection past the end selects none
    }
    Redraw();
}

void CIme::Redraw() {
    if (!m_layer || m_entered) return;
    if (m_onChange) m_onChange(m_text);
    m_layer->StopAllTweens();
    m_layer->Print(m_text.c_str());
    PlaceCompositionWindow();  // where the composition begins
    uint32_t& style = m_layer->GetProperty().style;
    const uint32_t saved = style;
    style |= kCompositionStyle;
    m_layer->Print(m_composition.c_str());
    style = saved;
    if (m_candidates.empty()) {
        m_layer->Print("_");  // the cursor
        return;
    }
    m_layer->NewLine(false);
    for (const std::string& candidate : m_candidates)
        m_layer->Print((candidate == m_composition ? "[" + candidate + "] " : candidate + " ").c_str());
}

// The input method opens its own windows (its candidates) by this area: the
// text layer's caret, where the stage shows it in the window.
void CIme::PlaceCompositionWindow() {
    if (!m_context) return;
    const FloatRect caret = m_layer->GetCaretRectInWorld();
    const int32_t left = TruncateToInt32(caret.GetLeft()), top = TruncateToInt32(caret.GetTop());
    const int32_t right = TruncateToInt32(caret.GetLeft() + caret.GetWidth());
    const int32_t bottom = TruncateToInt32(caret.GetTop() + caret.GetHeight());
    (void)ImmSetCompositionWindow(m_context, RECT{left, top, right + 1, bottom + 1});
}

}  // namespace velmora
