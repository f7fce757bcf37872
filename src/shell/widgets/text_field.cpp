// The text field: its life on the game window, its keys and its picture.
#include "shell/widgets/text_field.h"

#include <algorithm>

#include "display/layer.h"
#include "display/graphics_renderer.h"
#include "graphics/surface.h"
#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/virtual_keys.h"
#include "resources/float_to_int.h"
#include "shell/window.h"

namespace velmora {

using namespace platform;

namespace {
enum : WPARAM { kEnterChar = 13 };
constexpr int32_t kMaxFontHeight = 255;  // the system font's largest size
}  // namespace

CTextField::CTextField(std::shared_ptr<IGraphicsRenderer> renderer)
    : m_renderer(std::move(renderer)), m_clock([] { return timeGetTime(); }) {
    if (!m_renderer) return;
    m_layer = m_renderer->CreateLayer();
    m_layer->SetVisible(false);  // until shown
}

CTextField::~CTextField() {
    if (m_layer) m_layer->SetVisible(false);
    if (!m_window) return;
    if (m_context) ImmReleaseContext(m_window->GetHandle(), m_context);
    m_window->RemoveListener(this);
}

bool CTextField::Show(int32_t x, int32_t y, int32_t width, int32_t height, const std::string& text) {
    m_x = x, m_y = y, m_width = width, m_height = height;
    const bool opening = !m_window;
    if (!m_window) {
        if (g_windowList.empty()) return true;
        m_window = g_windowList.front();
        m_created = m_blinkStart = m_clock();
        m_window->AddListener(this, [this](HWND window, uint32_t message, WPARAM wParam, LPARAM lParam,
                                           LRESULT& result) {
            return OnContainerMessage(window, message, wParam, lParam, result);
        });
        m_context = ImmGetContext(m_window->GetHandle());  // text input on, the keys ours
    }
    (void)m_edit.SetFont(kFace, std::min(height, kMaxFontHeight));  // without a face the field shows no text
    if (!text.empty()) m_edit.SetText(text);
    if (m_layer) {
        m_surface = m_renderer->CreateSurface();
        if (m_surface->Create(std::max(width, 1), std::max(height, 1), kFormatAlpha, 0)) m_surface = nullptr;
        m_layer->SetSurface(m_surface);
        m_layer->SetX(static_cast<float>(x));
        m_layer->SetY(static_cast<float>(y));
        m_layer->SetVisible(m_surface != nullptr && width > 0 && height > 0);
    }
    // Opened, the field reports the text it offers, as a typed one: Enter
    // alone then leaves the default in the variable, not an earlier value.
    if (opening || !text.empty()) {
        Changed();
    } else {
        Redraw();
    }
    return false;
}

bool CTextField::OnContainerMessage(HWND, uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT&) {
    switch (message) {
    case WM_CHAR:
        if (wParam == kEnterChar) {  // swallowed; it ends the field only after the first second
            if (m_clock() - m_created > kEnterDelay && m_onEnter) m_onEnter();
            return false;
        }
        break;
    case WM_SYSKEYDOWN:  // system keys are swallowed; Alt+F4 still closes the game
        if (wParam == VK_F4) PostMessage(m_window->GetHandle(), WM_DESTROY, 0, 0);
        return false;
    case WM_KEYUP:
        return false;
    default:
        break;
    }
    switch (m_edit.OnMessage(message, wParam, lParam, m_context)) {
    case CTextEdit::kIgnored: return true;
    case CTextEdit::kTaken: return false;
    case CTextEdit::kMoved: m_blinkStart = m_clock(); Redraw(); return false;
    case CTextEdit::kChanged: m_blinkStart = m_clock(); Changed(); return false;
    }
    return false;
}

void CTextField::Changed() {
    Redraw();
    if (m_onChange) m_onChange(m_edit.GetText());
}

void CTextField::Update() {
    if (m_window && IsCaretPhase() != m_caretShown) Redraw();
}

bool CTextField::IsCaretPhase() const { return ((m_clock() - m_blinkStart) / CTextEdit::kBlinkTime) % 2 == 0; }

void CTextField::Redraw() {
    m_caretShown = IsCaretPhase();
    if (m_surface) {
        m_surface->MarkDirty();
        m_edit.Draw(*m_surface, IntRect(0, 0, m_width, m_height), m_caretShown);
        m_layer->AddChangeFlags(kChangeContent);  // power saving draws the change
    }
    if (m_context) {  // the input method's window follows the caret
        // Sums held to int: a script may place the field at the far end of its range.
        const int32_t caretX = SaturateToInt32(static_cast<double>(m_x) + m_edit.GetCaretX());
        const int32_t bottom = SaturateToInt32(static_cast<double>(m_y) + m_height);
        (void)ImmSetCompositionWindow(m_context, RECT{caretX, m_y, SaturateToInt32(caretX + 1.0), bottom});
    }
}

}  // namespace velmora
