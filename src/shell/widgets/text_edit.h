// A one-line text edit of our own, the part the text field and the input
// dialog share: the text within its bound, the caret, the input method's
// composition shown at the caret, horizontal scrolling that keeps the caret
// visible, and its picture (black text on white with a caret).
#pragma once
#include <cstdint>
#include <string>

#include "platform/imm.h"
#include "platform/window_types.h"
#include "resources/geometry.h"
#include "shell/widgets/widget_font.h"

namespace velmora {

class ISurface;

class CTextEdit {
public:
    // What a message did: nothing of the edit's, the caret or the composition moved, or the text changed.
    enum Effect { kIgnored, kTaken, kMoved, kChanged };
    static constexpr uint32_t kTextColor = 0xFF000000u;
    static constexpr uint32_t kBackground = 0xFFFFFFFFu;
    static constexpr uint32_t kBlinkTime = 530;  // ms of each caret phase, on and off
    // The bound of a text whose owner sets none, as a system edit box has one.
    static constexpr size_t kDefaultLimit = 32767;  // characters

    [[nodiscard]] bool SetFont(const std::string& face, int32_t height) { return m_font.Open(face, height); }
    // The most characters the text holds (a character of two UTF-16 units
    // counts once; 0 is kDefaultLimit): typing and pasting stop there, and a
    // longer text is cut to it.
    void SetLimit(size_t characters);
    // UTF-8, cut to the bound; the caret goes to the end, the composition is dropped.
    void SetText(const std::string& text);
    std::string GetText() const;            // UTF-8
    size_t GetCaret() const { return m_caret; }  // in UTF-16 units
    const std::u16string& GetComposition() const { return m_composition; }

    // The keyboard and input-method messages of a focused edit: WM_CHAR
    // (printable characters, Backspace, Ctrl+V), WM_KEYDOWN (Left, Right,
    // Home, End, Delete) and the WM_IME_ composition messages. Enter, Tab and
    // Escape are the owner's; other control characters are taken and type nothing.
    Effect OnMessage(uint32_t message, platform::WPARAM wParam, platform::LPARAM lParam, platform::HIMC context);

    // Draws into rect of target (clipped to it), the caret when asked; scrolls
    // first so that the caret shows. Only the characters that show are
    // measured and drawn, so its cost does not grow with the text.
    void Draw(ISurface& target, const IntRect& rect, bool caret);
    int32_t GetCaretX() const { return m_caretX; }  // from the rect's left edge, as last drawn

private:
    Effect Insert(std::u16string text);
    Effect Type(char16_t unit);
    Effect Erase(bool before);     // the character before or after the caret
    size_t Previous(size_t at) const;  // a character of two units is stepped over whole
    size_t Next(size_t at) const;

    CWidgetFont m_font;
    std::u16string m_text;
    size_t m_limit = kDefaultLimit;
    size_t m_caret = 0;
    std::u16string m_composition;
    char16_t m_highSurrogate = 0;  // the first half of a character typed as two units
    size_t m_first = 0;            // the first unit drawn at the rect's left edge (composition included)
    int32_t m_caretX = 0;
};

}  // namespace velmora
