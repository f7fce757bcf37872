// Message box layout and drawing: wrapping by the face's advances, the
// buttons centred in a bar, the whole picture in memory.
#include "platform/sdl/message_box_picture.h"

#include <algorithm>


namespace velmora::platform {

namespace {
// Pixel height passed to MessageBoxFace::Open.
constexpr int32_t kFontSize = 16;  // pixels
// The space around the text and above and below the buttons.
constexpr int32_t kMargin = 16;
constexpr int32_t kButtonMinWidth = 88, kButtonHeight = 28, kButtonGap = 8, kButtonPadding = 16;
constexpr int32_t kMinTextWidth = 160;
// Colours are 0xRRGGBB; BoxPicture adds the opaque alpha.
constexpr uint32_t kTextArea = 0xFFFFFF, kButtonBar = 0xF0F0F0, kInk = 0x000000;
constexpr uint32_t kButtonFace = 0xE1E1E1, kButtonEdge = 0xADADAD, kDefaultEdge = 0x0078D7;
}  // namespace

// In English where the face has no Japanese: the player must tell the buttons apart.
std::u32string MessageBoxPicture::CancelLabel() const {
    // Any one missing glyph makes the whole label English.
    const std::u32string label = DecodeUtf8("キャンセル");
    for (char32_t c : label)
        if (!m_face.HasGlyph(c)) return U"Cancel";
    return label;
}

// Returns true only when no face opens. Make then lays out the buttons, wraps and cuts the text,
// sizes the picture and draws it, in that order.
bool MessageBoxPicture::Make(const std::string& text, uint32_t type, int32_t maxWidth, int32_t maxHeight) {
    if (m_face.Open(kFontSize)) return true;
    m_buttons.clear();
    m_buttons.push_back({IDOK, U"OK", 0, 0, 0, 0});
    // The low nibble of type chooses the buttons and 0xF00 the default. Any button set other than
    // MB_OKCANCEL gives OK alone.
    if ((type & 0x0F) == MB_OKCANCEL) m_buttons.push_back({IDCANCEL, CancelLabel(), 0, 0, 0, 0});
    m_defaultButton = (type & 0xF00) == MB_DEFBUTTON2 && m_buttons.size() > 1 ? m_buttons[1].id : IDOK;
    // Starts one gap short so that n buttons get n-1 gaps: two 88-px buttons give -8 + 96 + 96 =
    // 184.
    int32_t barWidth = -kButtonGap;
    for (Button& button : m_buttons) {
        int32_t labelWidth = 0;
        for (char32_t c : button.label) labelWidth += m_face.GetAdvance(c);
        // Labels narrower than the minimum get the minimum width: an "OK" of 20 px gives 52, so
        // 88.
        button.width = std::max(kButtonMinWidth, labelWidth + 2 * kButtonPadding);
        button.height = kButtonHeight;
        barWidth += button.width + kButtonGap;
    }

    // The wrap width is never under 160, so a maxWidth below 192 still gives a box wider than
    // maxWidth.
    Wrap(DecodeUtf8(text), std::max(maxWidth - 2 * kMargin, kMinTextWidth));
    const int32_t barHeight = kButtonHeight + 2 * kMargin;
    // Kept at least 1 so the division below cannot be by zero.
    const int32_t lineHeight = std::max(m_face.GetLineHeight(), 1);
    // A text taller than the screen is cut: the buttons must stay reachable.
    const size_t fitting = static_cast<size_t>(std::max((maxHeight - barHeight - 2 * kMargin) / lineHeight, 1));
    if (m_lines.size() > fitting) m_lines.resize(fitting);

    int32_t textWidth = 0;
    for (const std::u32string& line : m_lines) {
        int32_t width = 0;
        for (char32_t c : line) width += m_face.GetAdvance(c);
        textWidth = std::max(textWidth, width);
    }
    const int32_t width = std::max(textWidth, barWidth) + 2 * kMargin;
    const int32_t textHeight = static_cast<int32_t>(m_lines.size()) * lineHeight + 2 * kMargin;
    // Centres the bar: a 300-px box with a 184-px bar starts at 58.
    int32_t x = (width - barWidth) / 2;
    for (Button& button : m_buttons) {
        button.x = x;
        // The bar is one margin, a button and another margin tall, so the buttons sit in its
        // middle.
        button.y = textHeight + kMargin;
        x += button.width + kButtonGap;
    }
    // The picture starts white. Draw then paints the bar over the part below textHeight.
    m_picture.Resize(width, textHeight + barHeight, kTextArea);
    Draw(width, textHeight);
    return false;
}

// Greedy by characters: a line breaks after its last blank when it has one
// (words of Latin text stay whole), else at the character that overflows.
void MessageBoxPicture::Wrap(const std::u32string& text, int32_t width) {
    // If "hello worl" is 100 px at a width of 100, adding 'd' breaks after the blank: "hello" ends
    // the line and "world" goes on to the next.
    m_lines.clear();
    std::u32string line;
    int32_t lineWidth = 0;
    for (char32_t c : text) {
        // Dropped so that CRLF counts as a single break.
        if (c == U'\r') continue;
        if (c == U'\n') {
            m_lines.push_back(std::move(line));
            line.clear();
            lineWidth = 0;
            continue;
        }
        const int32_t advance = m_face.GetAdvance(c);
        // !line.empty() puts a character wider than the whole width on a line of its own instead
        // of looping.
        if (lineWidth + advance > width && !line.empty()) {
            const size_t blank = line.find_last_of(U' ');
            std::u32string rest;
            // A blank that ends the line leaves nothing to carry over, so the line breaks before
            // the overflowing character, blank included.
            if (blank != std::u32string::npos && blank + 1 < line.size()) {
                rest = line.substr(blank + 1);
                line.erase(blank);
            }
            m_lines.push_back(std::move(line));
            line = std::move(rest);
            lineWidth = 0;
            for (char32_t r : line) lineWidth += m_face.GetAdvance(r);
        }
        line += c;
        lineWidth += advance;
    }
    m_lines.push_back(std::move(line));
    while (m_lines.size() > 1 && m_lines.back().empty()) m_lines.pop_back();  // a text's closing newlines
}

void MessageBoxPicture::Draw(int32_t width, int32_t textHeight) {
    // The first baseline lies one ascent below the top margin, and each later line one line height
    // lower.
    int32_t baseline = kMargin + m_face.GetAscent();
    for (const std::u32string& line : m_lines) {
        m_face.Draw(m_picture, kMargin, baseline, line, kInk);
        baseline += m_face.GetLineHeight();
    }
    m_picture.Fill(0, textHeight, width, m_picture.height - textHeight, kButtonBar);
    for (const Button& button : m_buttons) {
        // The default button's outline is blue. The full rectangle is filled in the edge colour,
        // then a face colour one pixel in, leaving a 1-px border.
        const uint32_t edge = button.id == GetDefaultButton() ? kDefaultEdge : kButtonEdge;
        m_picture.Fill(button.x, button.y, button.width, button.height, edge);
        m_picture.Fill(button.x + 1, button.y + 1, button.width - 2, button.height - 2, kButtonFace);
        int32_t labelWidth = 0;
        for (char32_t c : button.label) labelWidth += m_face.GetAdvance(c);
        // Centres the label's line box within the button's height, then puts the baseline one
        // ascent below its top.
        const int32_t labelBaseline =
            button.y + (button.height - m_face.GetLineHeight()) / 2 + m_face.GetAscent();
        m_face.Draw(m_picture, button.x + (button.width - labelWidth) / 2, labelBaseline, button.label, kInk);
    }
}

// Button rectangles are half-open. A point on no button gives 0.
int32_t MessageBoxPicture::ButtonAt(int32_t x, int32_t y) const {
    for (const Button& button : m_buttons)
        if (x >= button.x && x < button.x + button.width && y >= button.y && y < button.y + button.height)
            return button.id;
    return 0;
}

// IDCANCEL exists only as the second button.
int32_t MessageBoxPicture::GetCancelButton() const {
    return m_buttons.size() > 1 ? IDCANCEL : IDOK;
}

}  // namespace velmora::platform
