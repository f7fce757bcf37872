// Text entry through the input method, drawn by the game: CIme takes the
// game window's character and input-method messages, keeps the typed text
// (UTF-8), the composition string and the candidate list, and prints them
// into a text layer after every change. The "ime" tag makes one.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/imm.h"
#include "platform/window_types.h"

namespace velmora {

class CTextLayer;
class CWindow;

class CIme {
public:
    using ChangeFunction = std::function<void(const std::string& text)>;
    using EnterFunction = std::function<void()>;
    static constexpr uint32_t kCompositionStyle = 0x20;  // style bit of the composition string

    CIme();
    CIme(const CIme&) = delete;
    CIme& operator=(const CIme&) = delete;
    virtual ~CIme();  // Disable

    // Listens to the game window (the front of the window list, when there is
    // one), takes its input-method context and draws text into layer. True,
    // with nothing enabled, when there is no layer.
    [[nodiscard]] virtual bool Enable(std::shared_ptr<CTextLayer> layer, const std::string& text);
    virtual std::string GetText() { return m_text; }
    virtual void SetOnChange(ChangeFunction function) { m_onChange = std::move(function); }  // text before each redraw
    virtual void SetOnEnter(EnterFunction function) { m_onEnter = std::move(function); }
    // The window listener; true passes the message on.
    virtual bool OnMessage(platform::HWND window, uint32_t message, platform::WPARAM wParam,
                           platform::LPARAM lParam, platform::LRESULT& result);
    // The text, the composition (in the composition style) and the cursor or
    // the candidates; the input method's own windows go to the caret after the text.
    virtual void Redraw();
    virtual void Disable();  // the text is emptied; the window and its context are let go

private:
    bool OnCharacter(char16_t unit);  // WM_CHAR
    void OnCandidates();
    void Append(char16_t unit);
    void PlaceCompositionWindow();  // at the caret after the typed text

    std::shared_ptr<CTextLayer> m_layer;
    std::string m_text;
    ChangeFunction m_onChange;
    EnterFunction m_onEnter;
    bool m_entered = false;       // after Enter every message passes on
    bool m_open = false;          // the input method is open: characters arrive as compositions
    std::string m_composition;
    std::vector<std::string> m_candidates;
    platform::HIMC m_context = nullptr;
    CWindow* m_window = nullptr;  // the window listened to; borrowed
    char16_t m_highSurrogate = 0;  // the first half of a character typed as a surrogate pair
};

}  // namespace velmora
