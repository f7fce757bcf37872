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

}  // namespace

void CTextEdit::SetText(const std::string& text) {
    m_text = Utf8ToUtf16(text);
    m_caret = m_text.size();
    m_composition.clear();
    m_highSurrogate = 0;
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
        std::u16string text = Utf8ToUtf16(GetClipboardText());
        text.erase(std::min(text.find(u'\r'), text.find(u'\n')), std::u16string::npos);  // one line only
        return Insert(text);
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
    const std::u16string before = m_text.substr(0, m_caret);
    const std::u16string shown = before + m_composition + m_text.substr(m_caret);
    const int32_t compositionX = MeasureString(m_font, before);
    const int32_t caretX = compositionX + MeasureString(m_font, m_composition);
    const int32_t total = MeasureString(m_font, shown);
    const int32_t room = std::max(1, rect.GetWidth() - 1);  // the caret's column stays inside
    if (caretX < m_scroll) m_scroll = caretX;
    if (caretX > m_scroll + room) m_scroll = caretX - room;
    m_scroll = std::max(0, std::min(m_scroll, total - room));  // no blank beyond the end when text was removed
    m_scroll = std::min(m_scroll, caretX);
    m_caretX = caretX - m_scroll;

    FillRect(target, rect, kBackground, rect);
    const int32_t left = rect.GetLeft() - m_scroll;
    const int32_t top = rect.GetTop() + (rect.GetHeight() - m_font.GetHeight()) / 2;
    DrawString(target, m_font, left, top, shown, kTextColor, rect);
    if (!m_composition.empty()) {  // the composition is underlined, as input methods show it
        const int32_t underline = std::min(top + m_font.GetAscent() + 1, rect.GetTop() + rect.GetHeight() - 1);
        FillRect(target, IntRect(left + compositionX, underline, caretX - compositionX, 1), kTextColor, rect);
    }
    if (caret) {
        const int32_t height = std::min(m_font.GetHeight(), rect.GetHeight());
        FillRect(target, IntRect(rect.GetLeft() + m_caretX, rect.GetTop() + (rect.GetHeight() - height) / 2, 1, height),
                 kTextColor, rect);
    }
}

}  // namespace velmora
