// The dialog: the message box of a message, and the input panel's keys,
// clicks and picture.
#include "shell/widgets/dialog.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "display/layer.h"
#include "display/graphics_renderer.h"
#include "graphics/surface.h"
#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/virtual_keys.h"
#include "resources/string_helpers.h"
#include "shell/widgets/widget_drawing.h"
#include "shell/window.h"

namespace velmora {

using namespace platform;

namespace {

// Both buttons have this size; GetControlRect places them and ControlAt hit-tests them.
constexpr int32_t kButtonWidth = 100, kButtonHeight = 30;
// The character codes WM_CHAR brings for these keys. OnOwnerMessage drops them, because their
// WM_KEYDOWN has already acted and the edit must not take them as text.
enum : WPARAM { kTab = 9, kEnter = 13, kEscape = 27 };
// The panel's colours: a window face, a blue caption bar and frame, grey buttons.
constexpr uint32_t kWindowFace = 0xFFF0F0F0u, kCaptionBar = 0xFF2B579Au, kCaptionText = 0xFFFFFFFFu,
                   kEditBorder = 0xFF7A7A7Au, kButtonFace = 0xFFE1E1E1u, kButtonBorder = 0xFFADADADu,
                   kFocusBorder = 0xFF0078D7u, kLabel = 0xFF000000u;

// A box closed without a button (Escape, its close button) cancels, even
// when its only button is OK. One that closed with the game's window is as
// none: no answer, and no second box before the window's close is taken.
int32_t MessageBoxOrNothing(HWND owner, const std::string& text, const std::string& caption, uint32_t type) {
    MessageBoxEnd end;
    const int32_t answer = MessageBox(owner, text.c_str(), caption.c_str(), type, &end);
    // The order matters: a box that never showed or that closed with the window gives 0 before the
    // dismissal check, so such a box cannot answer Cancel.
    return !end.shown || end.windowClosed ? 0 : end.dismissed ? IDCANCEL : answer;
}

bool Contains(const IntRect& rect, int32_t x, int32_t y) {
    // A point on the right or bottom edge, as IntRect reports them, counts as inside.
    return x >= rect.GetLeft() && x <= rect.GetRight() && y >= rect.GetTop() && y <= rect.GetBottom();
}

}  // namespace

CDialog::CDialog(std::shared_ptr<IGraphicsRenderer> renderer)
    : m_renderer(std::move(renderer)), m_clock([] { return timeGetTime(); }), m_messageBox(MessageBoxOrNothing),
      m_boxClock([] { return timeGetTime(); }) {
    // Without a renderer there is no layer. OpenPanel then creates no surface, and Redraw only
    // moves the input method window.
    if (!m_renderer) return;
    m_layer = m_renderer->CreateLayer();
    m_layer->SetVisible(false);
}

CDialog::~CDialog() { Destroy(); }

void CDialog::SetMessageBox(MessageBoxFunction box, Clock clock) {
    m_messageBox = std::move(box);
    m_boxClock = std::move(clock);
}

bool CDialog::Fail(Callback& callback) {
    if (callback) callback(0, std::string());
    return true;
}

bool CDialog::Show(CWindow* owner, const std::string& caption, const std::string& text, bool twoButtons,
                   bool inputMode, Callback callback) {
    // Every check runs before any member changes, so a refused Show leaves an open dialog and its
    // callback as they were.
    if (m_open || !owner || owner->GetClientWidth() <= 0 || owner->GetClientHeight() <= 0) return Fail(callback);
    m_inputMode = inputMode;
    m_twoButtons = twoButtons;
    m_callback = std::move(callback);
    std::vector<std::string> lines;
    // The lines are split only to size the panel and to build the text a read-only edit would
    // hold.
    SplitString(text.c_str(), lines, "\n", "", kCharsetUtf8);
    if (!inputMode) {
        std::string shown;  // what the read-only edit would hold
        // For example, "a\nb" becomes "a\r\nb\r\n". The box itself gets the original text, and
        // this copy goes to the callback.
        for (const std::string& line : lines) shown += line + "\r\n";
        ShowMessage(*owner, caption, text, shown, twoButtons);
        return false;
    }
    OpenPanel(*owner, caption, text, static_cast<int32_t>(lines.size()));
    return false;
}

// The box blocks: frames pause until it is answered.
void CDialog::ShowMessage(CWindow& owner, const std::string& caption, const std::string& text,
                          const std::string& shown, bool twoButtons) {
    m_open = true;
    int32_t answer = 0;
    // The box is shown again when answered within kGuard. If it opened at 1000 ms, an answer at
    // 1200 (200 < 500) reopens it and an answer at 1600 is kept. The unsigned subtraction stays
    // right across a clock wrap.
    for (;;) {
        const uint32_t opened = m_boxClock();
        answer = m_messageBox(owner.GetHandle(), text, caption, twoButtons ? MB_OKCANCEL : MB_OK);
        // Without the zero test, a box that cannot appear would be retried forever.
        if (answer == 0 || m_boxClock() - opened >= kGuard) break;  // no box: nothing to guard
    }
    m_open = false;
    // The callback is moved out and m_open is already false, so a callback that calls Show again
    // finds the dialog free and installs its own callback.
    Callback callback = std::move(m_callback);
    m_callback = nullptr;
    // A question no box could ask is no yes; a message alone has only its OK.
    const bool ok = answer == 0 ? !twoButtons : answer != IDCANCEL;
    if (callback) callback(ok ? 1 : 0, shown);
}

void CDialog::OpenPanel(CWindow& owner, const std::string& caption, const std::string& text, int32_t lines) {
    const int32_t ownerWidth = owner.GetClientWidth(), ownerHeight = owner.GetClientHeight();
    const int32_t width = std::min(kClientWidth, ownerWidth);
    // For example, an 800x600 owner and one line give a 240x80 client area at (280, 260). The
    // caption bar sits above it, from y 236.
    const int32_t height = std::min(kLineHeight * lines + 60, ownerHeight);
    m_client = IntRect((ownerWidth - width) / 2, (ownerHeight - height) / 2, width, height);
    m_caption = Utf8ToUtf16(caption);
    (void)m_edit.SetFont(kFace, kFontHeight);  // without the face the panel shows no text
    (void)m_font.Open(kFace, kFontHeight);
    m_edit.SetText(text);
    m_focus = kEditId;
    m_pressed = 0;
    m_open = true;
    // m_opened starts the guard time that Answer checks; the caret blink restarts at the same
    // moment.
    m_opened = m_blinkStart = m_clock();
    m_owner = &owner;
    // The listener's result decides whether the game window handles the message as well; it stays
    // in place until Destroy removes it.
    m_owner->AddListener(this, [this](HWND window, uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        return OnOwnerMessage(window, message, wParam, lParam, result);
    });
    // The owner's input method context is held while the panel is open and released in Destroy.
    m_context = ImmGetContext(m_owner->GetHandle());
    if (m_layer) {
        m_surface = m_renderer->CreateSurface();
        // A true result from Create means failure. The layer is then hidden and Redraw draws
        // nothing, but the panel still takes keys. The surface height includes the caption bar.
        if (m_surface->Create(width, height + kCaptionHeight, kFormatAlpha, 0)) m_surface = nullptr;
        m_layer->SetSurface(m_surface);
        m_layer->SetX(static_cast<float>(m_client.GetLeft()));
        m_layer->SetY(static_cast<float>(m_client.GetTop() - kCaptionHeight));
        m_layer->SetVisible(m_surface != nullptr);
    }
    Redraw();
}

// Destroy can run on a closed dialog: it hides the layer, drops the callback without calling it,
// and returns early when there is no owner.
void CDialog::Destroy() {
    m_open = false;
    m_pressed = 0;
    m_callback = nullptr;
    if (m_layer) m_layer->SetVisible(false);
    if (!m_owner) return;
    if (m_context) ImmReleaseContext(m_owner->GetHandle(), m_context);
    m_context = nullptr;
    m_owner->RemoveListener(this);
    m_owner = nullptr;
}

IntRect CDialog::GetControlRect(int32_t id) const {
    const int32_t left = m_client.GetLeft(), top = m_client.GetTop();
    const int32_t width = m_client.GetWidth(), height = m_client.GetHeight();
    // The buttons sit 40 px above the bottom, inside the 60 px the height formula leaves under the
    // edit.
    const int32_t buttonTop = top + height - 40;
    // pairX centres a button in each half. With width 240, pairX is (120-100)/2 = 10, so OK is at
    // left+10 and Cancel at left+130; a single OK is at left+70.
    const int32_t pairX = (width / 2 - kButtonWidth) / 2;
    switch (id) {
    case kEditId: return IntRect(left + 10, top + 10, width - 20, height - 60);
    case kOkId:
        return IntRect(left + (m_twoButtons ? pairX : (width - kButtonWidth) / 2), buttonTop, kButtonWidth, kButtonHeight);
    case kCancelId:
        // With one button, Cancel gets an empty rect, so ControlAt skips it and a click cannot hit
        // it.
        if (!m_twoButtons) break;
        return IntRect(left + width / 2 + pairX, buttonTop, kButtonWidth, kButtonHeight);
    default: break;
    }
    return IntRect(0, 0, 0, 0);
}

int32_t CDialog::ControlAt(int32_t x, int32_t y) const {
    for (int32_t id : {kEditId, kOkId, kCancelId}) {
        const IntRect rect = GetControlRect(id);
        if (rect.GetWidth() > 0 && rect.GetHeight() > 0 && Contains(rect, x, y)) return id;
    }
    return 0;
}

bool CDialog::OnOwnerMessage(HWND, uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT&) {
    // While closed, every message passes on to the game.
    if (!m_open) return true;
    switch (message) {
    case WM_KEYDOWN:
        switch (wParam) {
        // Answer may ignore the key within the guard time, but the key is still kept from the
        // game.
        case VK_TAB: MoveFocus(); return false;
        case VK_RETURN: Answer(1); return false;
        case VK_ESCAPE: Answer(0); return false;
        case VK_SPACE:  // a focused button is pressed by Space
            if (m_focus != kEditId) {
                Answer(m_focus == kOkId ? 1 : 0);
                return false;
            }
            break;
        default: break;
        }
        break;
    case WM_CHAR:
        // While a button has the focus, every character is dropped, since the edit is not
        // receiving input.
        if (wParam == kTab || wParam == kEnter || wParam == kEscape || m_focus != kEditId) return false;
        break;
    case WM_KEYUP:
        // Key releases never reach the game while the panel is open.
        return false;
    case WM_LBUTTONDOWN: {
        const int32_t x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        // The control under the press is remembered for the release test; a press outside every
        // control gives 0.
        m_pressed = ControlAt(x, y);
        if (m_pressed == kEditId && m_focus != kEditId) {
            m_focus = kEditId;
            m_blinkStart = m_clock();
            Redraw();
        }
        // A press inside the panel, caption bar included, is kept from the game; a press outside
        // passes on and leaves the panel open.
        return !Contains(IntRect(m_client.GetLeft(), m_client.GetTop() - kCaptionHeight, m_client.GetWidth(),
                                 m_client.GetHeight() + kCaptionHeight), x, y);
    }
    case WM_LBUTTONUP: {
        const int32_t pressed = std::exchange(m_pressed, 0);
        const int32_t released = ControlAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // A click answers only when it is pressed and released on the same button. Pressing OK and
        // releasing on Cancel passes the release on and gives no answer.
        if (pressed != released || (pressed != kOkId && pressed != kCancelId)) return true;
        Answer(pressed == kOkId ? 1 : 0);
        return false;
    }
    default:
        break;
    }
    // All other messages go to the edit, and only while it has the focus.
    if (m_focus != kEditId) return true;
    switch (m_edit.OnMessage(message, wParam, lParam, m_context)) {
    case CTextEdit::kIgnored: return true;
    case CTextEdit::kTaken: return false;
    case CTextEdit::kMoved:
    // A caret move or a text change restarts the blink, so the caret shows at once at its new
    // place.
    case CTextEdit::kChanged: m_blinkStart = m_clock(); Redraw(); return false;
    }
    return false;
}

void CDialog::Answer(int32_t button) {
    // The panel and its callback then stay as they are; the key that caused this is still kept
    // from the game.
    if (m_clock() - m_opened < kGuard) return;  // too soon: a key meant for the game
    const std::string text = m_edit.GetText();
    Callback callback = std::move(m_callback);
    m_callback = nullptr;
    // The edit's text is read before this point.
    Destroy();  // before the callback, which may open the next dialog
    if (callback) callback(button, text);
}

void CDialog::MoveFocus() {
    switch (m_focus) {
    case kEditId: m_focus = kOkId; break;
    // The focus cycles edit, OK, Cancel, edit; with one button it cycles edit, OK, edit.
    case kOkId: m_focus = m_twoButtons ? kCancelId : kEditId; break;
    default: m_focus = kEditId; break;
    }
    m_blinkStart = m_clock();
    Redraw();
}

// With blink time B, elapsed times 0..B-1 give an even quotient (caret shown), B..2B-1 an odd one
// (hidden), and so on.
bool CDialog::IsCaretPhase() const { return ((m_clock() - m_blinkStart) / CTextEdit::kBlinkTime) % 2 == 0; }

void CDialog::Update() {
    // A redraw happens only when the blink phase differs from what was last drawn, not on every
    // frame.
    if (m_open && m_inputMode && m_focus == kEditId && IsCaretPhase() != m_caretShown) Redraw();
}

void CDialog::Redraw() {
    // This records the drawn caret state that Update compares against.
    m_caretShown = m_focus == kEditId && IsCaretPhase();
    if (m_surface) {
        ISurface& surface = *m_surface;
        surface.MarkDirty();
        const int32_t width = m_client.GetWidth(), height = m_client.GetHeight() + kCaptionHeight;
        const IntRect all(0, 0, width, height);
        FillRect(surface, all, kWindowFace, all);
        FillRect(surface, IntRect(0, 0, width, kCaptionHeight), kCaptionBar, all);
        DrawString(surface, m_font, 6, (kCaptionHeight - m_font.GetHeight()) / 2, m_caption, kCaptionText,
                   IntRect(0, 0, width - 6, kCaptionHeight));
        FrameRect(surface, all, kCaptionBar, 1, all);
        const IntRect edit = GetControlRect(kEditId);
        // Owner client pixels become surface pixels by subtracting the client origin and adding
        // the caption height. For example, the edit at (290, 270) with the client at (280, 260) is
        // at (10, 34).
        const IntRect inPanel(edit.GetLeft() - m_client.GetLeft(), edit.GetTop() - m_client.GetTop() + kCaptionHeight,
                              edit.GetWidth(), edit.GetHeight());
        // The border is drawn one pixel outside the edit's rect, so the text area keeps its full
        // size.
        FrameRect(surface, IntRect(inPanel.GetLeft() - 1, inPanel.GetTop() - 1, inPanel.GetWidth() + 2,
                                   inPanel.GetHeight() + 2), m_focus == kEditId ? kFocusBorder : kEditBorder, 1, all);
        m_edit.Draw(surface, inPanel, m_caretShown);
        DrawButton(kOkId, u"OK");
        if (m_twoButtons) DrawButton(kCancelId, u"Cancel");
        m_layer->AddChangeFlags(kChangeContent);  // power saving draws the change
    }
    // The composition window is placed in owner client pixels, not surface pixels, at a
    // one-pixel-wide rect at the caret.
    if (m_context && m_focus == kEditId) {  // the input method's window follows the caret
        const IntRect edit = GetControlRect(kEditId);
        const int32_t caretX = edit.GetLeft() + m_edit.GetCaretX();
        (void)ImmSetCompositionWindow(m_context, RECT{caretX, edit.GetTop(), caretX + 1, edit.GetBottom() + 1});
    }
}

void CDialog::DrawButton(int32_t id, const char16_t* label) {
    const IntRect rect = GetControlRect(id);
    const IntRect inPanel(rect.GetLeft() - m_client.GetLeft(), rect.GetTop() - m_client.GetTop() + kCaptionHeight,
                          rect.GetWidth(), rect.GetHeight());
    const IntRect all(0, 0, m_client.GetWidth(), m_client.GetHeight() + kCaptionHeight);
    FillRect(*m_surface, inPanel, kButtonFace, all);
    if (m_focus == id)
        FrameRect(*m_surface, inPanel, kFocusBorder, 2, all);
    else
        FrameRect(*m_surface, inPanel, kButtonBorder, 1, all);
    const std::u16string text = label;
    // A label wider than its button gets a negative offset and is clipped to the button's rect.
    const int32_t x = inPanel.GetLeft() + (inPanel.GetWidth() - MeasureString(m_font, text)) / 2;
    const int32_t y = inPanel.GetTop() + (inPanel.GetHeight() - m_font.GetHeight()) / 2;
    DrawString(*m_surface, m_font, x, y, text, kLabel, inPanel);
}

}  // namespace velmora
