// The "dialog" tag's dialog. A message (read-only text) is the platform's own
// message box with OK, or OK and Cancel; it blocks until answered. A text
// input is a panel of our own drawn over the game window: a caption bar over
// a client area with a one-line edit and OK (and Cancel) buttons, keys from
// the game window (Tab moves the focus, Enter answers OK, Escape Cancel),
// while frames go on. Either answers through the callback (1 OK or 0 Cancel,
// which a message box closed by Escape or its close button also answers; the
// edit's text in UTF-8); an answer within 500 ms of opening is ignored
// (the message box is shown again), so that a key meant for the game does
// not answer it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/imm.h"
#include "platform/window_types.h"
#include "resources/geometry.h"
#include "shell/widgets/text_edit.h"
#include "shell/widgets/widget_font.h"

namespace velmora {

class CWindow;
class IGraphicsRenderer;
class ILayer;
class ISurface;

class CDialog {
public:
    using Callback = std::function<void(int32_t button, const std::string& text)>;  // 1 OK, 0 Cancel; UTF-8
    using Clock = std::function<uint32_t()>;  // milliseconds, wrapping
    // Shows a blocking box (texts in UTF-8, type MB_OK or MB_OKCANCEL) and
    // gives IDOK, IDCANCEL (also for a box closed without a button), or 0
    // when no box appeared (no display, no font) or it closed with the
    // game's window: a question is then answered Cancel, a message OK.
    using MessageBoxFunction =
        std::function<int32_t(platform::HWND owner, const std::string& text, const std::string& caption, uint32_t type)>;
    enum : int32_t { kEditId = 100, kOkId = 101, kCancelId = 102 };  // the controls
    static constexpr uint32_t kGuard = 500;          // ms after opening in which no answer counts
    static constexpr int32_t kClientWidth = 240;
    static constexpr int32_t kLineHeight = 20;       // client height: 20 per line + 60
    static constexpr int32_t kCaptionHeight = 24;    // the caption bar above the client area
    static constexpr char kFace[] = "Tahoma";
    static constexpr int32_t kFontHeight = 20;

    // Draws its panel through renderer's layers and surfaces; null draws nothing.
    explicit CDialog(std::shared_ptr<IGraphicsRenderer> renderer);
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;
    virtual ~CDialog();  // Destroy

    // Opens the dialog over owner (the game window) with the caption and the
    // text (UTF-8, lines split at "\n"): OK and Cancel with twoButtons, an
    // editable text holding text in input mode. True on failure (a dialog is
    // open, no owner or an owner without a client area); the callback then
    // gets (0, "") at once, so that whoever waits for it stops waiting. A
    // message answers before Show returns.
    [[nodiscard]] virtual bool Show(CWindow* owner, const std::string& caption, const std::string& text,
                                    bool twoButtons, bool inputMode, Callback callback);
    // The most characters the input panels that follow take (0: CTextEdit::kDefaultLimit).
    void SetTextLimit(size_t characters) { m_edit.SetLimit(characters); }
    virtual void Destroy();  // closes without an answer; safe when closed
    virtual bool IsOpen() const { return m_open; }
    // The owner's listener while an input panel is open: true passes the message on.
    virtual bool OnOwnerMessage(platform::HWND window, uint32_t message, platform::WPARAM wParam,
                                platform::LPARAM lParam, platform::LRESULT& result);
    virtual void Update();  // the edit's caret blinks by the clock

    // What the stage draws over the scene, in window pixels (hidden while closed); null without a renderer.
    const std::shared_ptr<ILayer>& GetLayer() const { return m_layer; }
    // The input panel's client area and controls in the owner's client pixels (empty when absent).
    IntRect GetClientRect() const { return m_client; }
    IntRect GetControlRect(int32_t id) const;
    int32_t GetFocus() const { return m_focus; }  // a control id
    std::string GetText() const { return m_edit.GetText(); }
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    // The message box and the clock that times its answers.
    void SetMessageBox(MessageBoxFunction box, Clock clock);

private:
    bool Fail(Callback& callback);  // (0, "") to the callback; true
    void ShowMessage(CWindow& owner, const std::string& caption, const std::string& text, const std::string& shown,
                     bool twoButtons);
    void OpenPanel(CWindow& owner, const std::string& caption, const std::string& text, int32_t lines);
    void Answer(int32_t button);  // ignored within the guard time
    void MoveFocus();             // edit, OK, Cancel, edit...
    int32_t ControlAt(int32_t x, int32_t y) const;  // 0 for none
    bool IsCaretPhase() const;
    void Redraw();
    void DrawButton(int32_t id, const char16_t* label);

    std::shared_ptr<IGraphicsRenderer> m_renderer;
    bool m_open = false;
    bool m_inputMode = false;
    bool m_twoButtons = false;
    Callback m_callback;
    Clock m_clock;
    MessageBoxFunction m_messageBox;
    Clock m_boxClock;
    uint32_t m_opened = 0;
    uint32_t m_blinkStart = 0;
    bool m_caretShown = false;
    std::u16string m_caption;
    IntRect m_client{0, 0, 0, 0};  // in the owner's client pixels
    int32_t m_focus = kEditId;
    int32_t m_pressed = 0;         // the button the left mouse button went down on
    CWindow* m_owner = nullptr;    // listened to while the panel is open; borrowed
    platform::HIMC m_context = nullptr;
    CTextEdit m_edit;
    CWidgetFont m_font;            // caption and buttons
    std::shared_ptr<ISurface> m_surface;
    std::shared_ptr<ILayer> m_layer;
};

}  // namespace velmora
