// The text field of the "ime" tag's field form: a borderless one-line edit
// of our own at a rectangle of the game window, drawn over the scene (white,
// black text, a blinking caret) in "ＭＳ ゴシック" at the field's height. While
// it exists it takes the game window's keys: typing through text input with
// the composition at the caret, Left, Right, Home, End, Backspace, Delete,
// Ctrl+V; it reports the text after every change and ends on Enter.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/imm.h"
#include "platform/window_types.h"
#include "shell/widgets/text_edit.h"

namespace velmora {

class CWindow;
class IGraphicsRenderer;
class ILayer;
class ISurface;

class CTextField {
public:
    using ChangeFunction = std::function<void(const std::string& text)>;  // UTF-8
    using EnterFunction = std::function<void()>;
    using Clock = std::function<uint32_t()>;  // milliseconds, wrapping
    static constexpr char kFace[] = "ＭＳ ゴシック";
    static constexpr uint32_t kEnterDelay = 1000;  // an Enter this soon after creation only is swallowed

    // Draws through renderer's layers and surfaces; null draws nothing.
    explicit CTextField(std::shared_ptr<IGraphicsRenderer> renderer);
    CTextField(const CTextField&) = delete;
    CTextField& operator=(const CTextField&) = delete;
    virtual ~CTextField();  // lets the game window, its keys and the text input go

    // At (x, y, width, height) of the game window's client area: the first
    // call creates the field (listening to the front window of the window
    // list), later ones move, resize and re-font it; a non-empty text
    // replaces the content. The text is reported to on change when the field
    // opens and when the text is replaced. True on failure: there is no game window.
    [[nodiscard]] virtual bool Show(int32_t x, int32_t y, int32_t width, int32_t height, const std::string& text);
    virtual int32_t GetX() const { return m_x; }
    virtual int32_t GetY() const { return m_y; }
    virtual int32_t GetClientWidth() const { return m_width; }
    virtual int32_t GetClientHeight() const { return m_height; }
    virtual std::string GetText() const { return m_window ? m_edit.GetText() : std::string(); }
    virtual void SetOnChange(ChangeFunction function) { m_onChange = std::move(function); }  // the text after each change
    virtual void SetOnEnter(EnterFunction function) { m_onEnter = std::move(function); }
    // The game window's listener: true passes the message on.
    virtual bool OnContainerMessage(platform::HWND window, uint32_t message, platform::WPARAM wParam,
                                    platform::LPARAM lParam, platform::LRESULT& result);
    virtual void Update();  // the caret blinks by the clock

    // What the stage draws over the scene, in window pixels (hidden until shown); null without a renderer.
    const std::shared_ptr<ILayer>& GetLayer() const { return m_layer; }
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    const CTextEdit& GetEdit() const { return m_edit; }

private:
    bool IsCaretPhase() const;  // the caret shows now
    void Redraw();
    void Changed();  // a redraw, and the text to on change

    std::shared_ptr<IGraphicsRenderer> m_renderer;
    int32_t m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    ChangeFunction m_onChange;
    EnterFunction m_onEnter;
    Clock m_clock;
    uint32_t m_created = 0;
    uint32_t m_blinkStart = 0;  // the caret shows from here on, then blinks
    bool m_caretShown = false;
    CWindow* m_window = nullptr;  // the game window listened to; borrowed
    platform::HIMC m_context = nullptr;
    CTextEdit m_edit;
    std::shared_ptr<ISurface> m_surface;
    std::shared_ptr<ILayer> m_layer;
};

}  // namespace velmora
