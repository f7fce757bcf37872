// The one-line edit: editing by messages and its picture.
#include "shell/widgets/text_edit.h"

#include <algorithm>

#include "platform/charset.h"
#include "platform/clipboard.h"
#include "platform/virtual_keys.h"
#include "shell/widgets/widget_drawing.h"

namespace velmora {

using namespace platform;

namespace {

enum : char16_t { kBackspace = 8, kPaste = 22, kDeleteCharacter = 127, kFirstPrintable = 32 };

bool IsHigh(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

size_t CountCharacters(const std::u16string& text) {
    size_t count = 0;
    for (size_t at = 0; at < text.size(); ++count) at += IsSurrogatePair(text, at) ? 2 : 1;
    return count;
}

// The units of the first count characters of text (all of them when it holds fewer).
size_t UnitsOf(const std::u16string& text, size_t count) {
    size_t at = 0;
    for (size_t n = 0; n < count && at < text.size(); ++n) at += IsSurrogatePair(text, at) ? 2 : 1;
    return at;
}

// The text as the edit shows it, the composition standing at the caret,
// read in place: a frame copies only the characters it draws.
class CShownText {
public:
    CShownText(const std::u16string& text, const std::u16string& composition, size_t caret)
        : m_text(text), m_composition(composition), m_caret(caret) {}
    size_t Size() const { return m_text.size() + m_composition.size(); }
    size_t Next(size_t at) const { return IsPair(at) ? at + 2 : at + 1; }
    size_t Previous(size_t at) const { return at >= 2 && IsPair(at - 2) ? at - 2 : at - 1; }
    std::u16string Character(size_t at) const {
        return IsPair(at) ? std::u16string{Unit(at), Unit(at + 1)} : std::u16string(1, Unit(at));
    }

private:
    char16_t Unit(size_t at) const {
        if (at < m_caret) return m_text[at];
        if (at < m_caret + m_composition.size()) return m_composition[at - m_caret];
        return m_text[at - m_composition.size()];
    }
    bool IsPair(size_t at) const { return at + 1 < Size() && IsHigh(Unit(at)) && IsLow(Unit(at + 1)); }

    const std::u16string& m_text;
    const std::u16string& m_composition;
    size_t m_caret;
};

// Every character takes a pixel at least: no run of characters without
// pixels, however long, fits into the field, and so none is walked whole.
int32_t WidthOf(CWidgetFont& font, const CShownText& shown, size_t at) {
    return std::max(1, MeasureString(font, shown.Character(at)));
}

// The width of the characters from..to, measured no further than past limit.
int32_t Measure(CWidgetFont& font, const CShownText& shown, size_t from, size_t to, int32_t limit) {
    int32_t width = 0;
    for (size_t at = from; at < to && width <= limit; at = shown.Next(at)) width += WidthOf(font, shown, at);
    return width;
}

// The first character of the longest run that ends at end and, with width
// pixels after it, still fits into room.
size_t FirstFitting(CWidgetFont& font, const CShownText& shown, size_t end, int32_t width, int32_t room) {
    size_t first = end;
    while (first > 0) {
        const size_t before = shown.Previous(first);
        width += WidthOf(font, shown, before);
        if (width > room) break;
        first = before;
    }
    return first;
}

}  // namespace

void CTextEdit::SetLimit(size_t characters) {
    m_limit = characters != 0 ? characters : kDefaultLimit;
    m_text.resize(UnitsOf(m_text, m_limit));
    m_caret = std::min(m_caret, m_text.size());
}

void CTextEdit::SetText(const std::string& text) {
    m_text = Utf8ToUtf16(text);
    m_text.resize(UnitsOf(m_text, m_limit));
    m_caret = m_text.size();
    m_composition.clear();
    m_highSurrogate = 0;
    m_first = 0;
}

std::string CTextEdit::GetText() const { return Utf16ToUtf8(m_text); }

size_t CTextEdit::Previous(size_t at) const {
    if (at == 0) return 0;
    return at >= 2 && IsSurrogatePair(m_text, at - 2) ? at - 2 : at - 1;
}

size_t CTextEdit::Next(size_t at) const {
    if (at >= m_text.size()) return m_text.size();
    return IsSurrogatePair(m_text, at) ? at + 2 : at + 1;
}

CTextEdit::Effect CTextEdit::OnMessage(uint32_t message, WPARAM wParam, LPARAM lParam, HIMC context) {
    switch (message) {
    case WM_CHAR:
        return Type(static_cast<char16_t>(wParam));
    case WM_KEYDOWN: {
        const size_t before = m_caret;
        switch (wParam) {
        case VK_LEFT: m_caret = Previous(m_caret); break;
        case VK_RIGHT: m_caret = Next(m_caret); break;
        case VK_HOME: m_caret = 0; break;
        case VK_END: m_caret = m_text.size(); break;
        case VK_DELETE: return Erase(false);
        default: return kTaken;
        }
        return m_caret != before ? kMoved : kTaken;
    }
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
        m_composition.clear();
        return kMoved;
    case WM_IME_COMPOSITION: {
        Effect effect = kTaken;
        if (lParam & GCS_RESULTSTR) {
            m_composition.clear();
            effect = std::max(kMoved, Insert(ImmGetCompositionStringW(context, GCS_RESULTSTR)));
        }
        if (lParam & GCS_COMPSTR) {
            m_composition = ImmGetCompositionStringW(context, GCS_COMPSTR);
            effect = std::max(effect, kMoved);
        }
        return effect;
    }
    default:
        return kIgnored;
    }
}

CTextEdit::Effect CTextEdit::Type(char16_t unit) {
    if (unit == kBackspace) {
        m_highSurrogate = 0;
        return Erase(true);
    }
    if (unit == kPaste) {
        std::string text = GetClipboardText();
        const size_t lineBreak = text.find_first_of("\r\n");  // one line only: up to a line break, where there is one
        if (lineBreak != std::string::npos) text.erase(lineBreak);
        return Insert(Utf8ToUtf16(text));
    }
    if (unit < kFirstPrintable || unit == kDeleteCharacter) return kTaken;
    if (IsHigh(unit)) {
        m_highSurrogate = unit;
        return kTaken;
    }
    if (IsLow(unit)) {
        if (m_highSurrogate == 0) return kTaken;  // half a character is no character
        const char16_t pair[] = {m_highSurrogate, unit};
        m_highSurrogate = 0;
        return Insert(std::u16string(pair, 2));
    }
    m_highSurrogate = 0;
    return Insert(std::u16string(1, unit));
}

CTextEdit::Effect CTextEdit::Insert(std::u16string text) {
    const size_t length = CountCharacters(m_text);
    text.resize(UnitsOf(text, m_limit > length ? m_limit - length : 0));  // what goes past the bound is dropped
    if (text.empty()) return kTaken;
    m_text.insert(m_caret, text);
    m_caret += text.size();
    return kChanged;
}

CTextEdit::Effect CTextEdit::Erase(bool before) {
    const size_t from = before ? Previous(m_caret) : m_caret;
    const size_t to = before ? m_caret : Next(m_caret);
    if (from == to) return kTaken;
    m_text.erase(from, to - from);
    m_caret = from;
    return kChanged;
}

void CTextEdit::Draw(ISurface& target, const IntRect& rect, bool caret) {
    const CShownText shown(m_text, m_composition, m_caret);
    const size_t caretAt = m_caret + m_composition.size();
    const int32_t room = std::max(1, rect.GetWidth() - 1);  // the caret's column stays inside
    m_first = std::min(m_first, m_caret);  // the caret (or the composition's start) came back left of the rect
    if (Measure(m_font, shown, m_first, caretAt, room) > room) m_first = FirstFitting(m_font, shown, caretAt, 0, room);
    // No blank beyond the end when text was removed: what lies left of the rect comes back.
    m_first = FirstFitting(m_font, shown, m_first, Measure(m_font, shown, m_first, shown.Size(), room), room);
    m_caretX = Measure(m_font, shown, m_first, caretAt, room);
    const int32_t compositionX = Measure(m_font, shown, m_first, std::max(m_first, m_caret), room);

    FillRect(target, rect, kBackground, rect);
    const int32_t top = rect.GetTop() + (rect.GetHeight() - m_font.GetHeight()) / 2;
    const int32_t right = rect.GetLeft() + rect.GetWidth();
    int32_t x = rect.GetLeft();
    for (size_t at = m_first; at < shown.Size() && x < right; at = shown.Next(at))
        x += std::max(1, DrawString(target, m_font, x, top, shown.Character(at), kTextColor, rect));  // as WidthOf
    if (!m_composition.empty()) {  // the composition is underlined, as input methods show it
        const int32_t underline = std::min(top + m_font.GetAscent() + 1, rect.GetTop() + rect.GetHeight() - 1);
        FillRect(target, IntRect(rect.GetLeft() + compositionX, underline, m_caretX - compositionX, 1), kTextColor,
                 rect);
    }
    if (caret) {
        const int32_t height = std::min(m_font.GetHeight(), rect.GetHeight());
        FillRect(target, IntRect(rect.GetLeft() + m_caretX, rect.GetTop() + (rect.GetHeight() - height) / 2, 1, height),
                 kTextColor, rect);
    }
}

}  // namespace velmora
