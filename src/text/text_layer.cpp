// The text layer: its page of lines, feeding text in (Print, PutText,
// NewLine), the click-wait glyph, the passes and copies.
#include "text/text_layer.h"

#include <algorithm>
#include <cstring>

#include "resources/globals.h"
#include "resources/string_helpers.h"
#include "text/font_renderer.h"
#include "text/text_line.h"

namespace velmora {
namespace {

constexpr size_t kRunLimit = 1023;  // the most bytes Print hands to PutText at once

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

const std::string& CTextLayer::CProperty::DefaultFace() {
    static const std::string kShiftJis = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
    static const std::string kUtf8 = "ＭＳ ゴシック";
    // The choice follows the global g_charset, not the layer's m_charset, so a layer switched by
    // SetCharset still gets the face spelled for the global charset.
    return g_charset == kCharsetUtf8 ? kUtf8 : kShiftJis;
}

// The layer has no renderer of its own: its image is never drawn.
CTextLayer::CTextLayer(std::shared_ptr<CFontRenderer> fontRenderer, std::shared_ptr<IGraphicsRenderer> renderer)
    : CLayer(nullptr), m_fontRenderer(std::move(fontRenderer)), m_textRenderer(std::move(renderer)),
      m_charset(g_charset) {
    // The page always starts with one line, so CurrentLine has a line to return before any text is
    // fed in.
    m_lines.push_back(CreateLine());
    ResetProhibitChars();
}

// This tagged constructor creates no line and does not read g_charset; Clone uses it, and
// CopyTextLayerFrom fills in the rest.
CTextLayer::CTextLayer(std::shared_ptr<CFontRenderer> fontRenderer, std::shared_ptr<IGraphicsRenderer> renderer,
                       bool)
    : CLayer(nullptr), m_fontRenderer(std::move(fontRenderer)), m_textRenderer(std::move(renderer)) {}

CTextLayer::~CTextLayer() {
    // Both tween sets go to FinishTweenSet before the lines are destroyed along with the layer's
    // members.
    FinishTweenSet(m_inTweens);
    FinishTweenSet(m_outTweens);
}


// ---- copies ----

std::unique_ptr<IDisplayObject> CTextLayer::Clone(bool deep) {
    // A shallow copy is a fresh, usable layer rather than a shell without lines.
    if (!deep) return std::make_unique<CTextLayer>(m_fontRenderer, m_textRenderer);
    // The tagged constructor avoids making a blank line that the copy would only throw away.
    std::unique_ptr<CTextLayer> clone(new CTextLayer(m_fontRenderer, m_textRenderer, true));
    clone->CopyTextLayerFrom(*this);
    return clone;
}

void CTextLayer::CopyTextLayerFrom(const CTextLayer& other) {
    // The base layer state is copied first, then every text-layer field. Page lines and retired
    // lines are deep-cloned, so the copy owns its own glyphs.
    CLayer::CopyFrom(other);
    m_fontRenderer = other.m_fontRenderer;
    m_textRenderer = other.m_textRenderer;
    m_property = other.m_property;
    m_charset = other.m_charset;
    m_prohibitHead = other.m_prohibitHead;
    m_prohibitFoot = other.m_prohibitFoot;
    m_indentPairs = other.m_indentPairs;
    m_indentRange = other.m_indentRange;
    m_indentNest = other.m_indentNest;
    m_wordParts = other.m_wordParts;
    m_laidOut = other.m_laidOut;
    m_afterNewLine = other.m_afterNewLine;
    m_pulledBack = other.m_pulledBack;
    m_faceFailed = other.m_faceFailed;
    m_unopenedFace = other.m_unopenedFace;
    m_indentCloseStack = other.m_indentCloseStack;
    m_indentStack = other.m_indentStack;
    m_lineIndex = other.m_lineIndex;
    m_lineY = other.m_lineY;
    m_charCount = other.m_charCount;
    m_shownCount = other.m_shownCount;
    m_lines.clear();
    m_retiredLines.clear();
    for (const auto& line : other.m_lines) m_lines.push_back(DeepCloneOf(*line));
    for (const auto& line : other.m_retiredLines) m_retiredLines.push_back(DeepCloneOf(*line));
    // The tweens keep driving the source's glyphs only.
    m_inTweens.clear();
    m_outTweens.clear();
}

// ---- display ----

// Retired lines count too: their out-tweens move them, and a power-saving
// stage draws only what reports a change. A hidden layer's lines wait.
uint32_t CTextLayer::GetChangeFlags() {
    uint32_t bits = CLayer::GetChangeFlags();
    if (!ShowsContent(*this)) return bits;
    for (const auto& line : m_retiredLines) bits |= line->GetChangeFlags();
    for (const auto& line : m_lines) bits |= line->GetChangeFlags();
    return bits;
}

void CTextLayer::UnionTransformedBounds(FloatRect& bounds, const CMatrix2D& m, bool localApplied) {
    // Layout runs first so the bounds include text fed since the last pass; retired lines are left
    // out.
    Layout();
    const CMatrix2D matrix = WithLocalTransform(m, localApplied);
    for (const auto& line : m_lines) line->UnionTransformedBounds(bounds, matrix, false);
}

void CTextLayer::AppendTransformedQuad(std::vector<FloatPolygon>& polygons, const CMatrix2D& m, bool localApplied) {
    Layout();
    const CMatrix2D matrix = WithLocalTransform(m, localApplied);
    for (const auto& line : m_lines) line->AppendTransformedQuad(polygons, matrix, false);
}

void CTextLayer::ClearChangeFlags() {
    CLayer::ClearChangeFlags();
    for (const auto& line : m_retiredLines) line->ClearChangeFlags();
    for (const auto& line : m_lines) line->ClearChangeFlags();
}

void CTextLayer::OnUpdate(const CMatrix2D& world, float alpha, uint32_t) {
    Layout();
    // Retired lines go first, so the current page renders over them.
    for (const auto& line : m_retiredLines) line->Update(world, alpha);
    for (const auto& line : m_lines) line->Update(world, alpha);
}

void CTextLayer::Draw(const CMatrix2D& world, float alpha, uint32_t) {
    Layout();
    for (const auto& line : m_retiredLines) line->Render(world, alpha);
    for (const auto& line : m_lines) line->Render(world, alpha);
}

// ---- measures and settings ----

float CTextLayer::GetTextWidth() {
    float width = 0.0f;
    // The widest of the lines up to and including the current one.
    for (int32_t i = 0; i <= m_lineIndex; ++i) width = std::max(width, m_lines[static_cast<size_t>(i)]->GetLineWidth());
    return width;
}

float CTextLayer::GetTextHeight() {
    const COneLine* line = CurrentLine();
    // m_lineY is the top of the current line. With two finished lines of 30, an empty current line
    // gives 60 and one holding text gives 90.
    return line->GetCharCount() > 0 ? m_lineY + line->GetLineHeight() : m_lineY;
}

float CTextLayer::GetLastLineWidth() { return m_lines.back()->GetLineWidth(); }

FloatRect CTextLayer::GetCaretRect() {
    Layout();
    COneLine* line = CurrentLine();
    const COneLine::Blocks& blocks = line->GetBlocks();
    const CProperty& style = StyleOf(*line);
    // An empty line starts where its alignment would put its first block.
    float x = style.align == kAlignCenter ? style.width * 0.5f : style.align == kAlignRight ? style.width : 0.0f;
    if (!blocks.empty()) x = blocks.back()->GetBlockX() + blocks.back()->GetBlockWidth();
    // An empty line has no height yet, so the style's line height stands in.
    const float height = line->GetLineHeight() > 0.0f ? line->GetLineHeight() : style.LineHeight();
    CMatrix2D local;
    line->ApplyLocalTransform(local);  // a vertical line stands turned
    // Both ends of the caret segment are transformed, and the rect spans their minimum and
    // maximum. A turned line gives a flat, wide rect instead of a tall, thin one, and one side may
    // be 0.
    const FloatPoint top = local.TransformPoint(x, 0.0f), bottom = local.TransformPoint(x, height);
    const float left = std::min(top.GetX(), bottom.GetX()), upper = std::min(top.GetY(), bottom.GetY());
    return FloatRect(left, upper, std::max(top.GetX(), bottom.GetX()) - left,
                     std::max(top.GetY(), bottom.GetY()) - upper);
}

FloatRect CTextLayer::GetCaretRectInWorld() {
    const FloatRect caret = GetCaretRect();
    const float x0 = caret.GetLeft(), y0 = caret.GetTop();  // the far edges are not inside: a caret is thin
    const float x1 = x0 + caret.GetWidth(), y1 = y0 + caret.GetHeight();
    const CMatrix2D& world = GetWorldMatrix();
    // All four corners are mapped because the world matrix may rotate or scale; the result is
    // their axis-aligned box.
    const FloatPoint corners[] = {world.TransformPoint(x0, y0), world.TransformPoint(x1, y0),
                                  world.TransformPoint(x0, y1), world.TransformPoint(x1, y1)};
    float left = corners[0].GetX(), top = corners[0].GetY(), right = left, bottom = top;
    for (const FloatPoint& corner : corners) {
        left = std::min(left, corner.GetX());
        top = std::min(top, corner.GetY());
        right = std::max(right, corner.GetX());
        bottom = std::max(bottom, corner.GetY());
    }
    return FloatRect(left, top, right - left, bottom - top);
}

int32_t CTextLayer::GetCharset() { return m_charset; }

void CTextLayer::SetCharset(int32_t charset) {
    m_charset = charset;
    // The renderer and each of its fonts take the new charset, and the line-breaking sets are then
    // rebuilt for it.
    if (m_fontRenderer) {
        m_fontRenderer->SetCharset(charset);
        for (const std::shared_ptr<CFont>& font : m_fontRenderer->GetFonts()) font->SetCharset(charset);
    }
    ResetProhibitChars();
}

// ---- feeding text in ----

int32_t CTextLayer::Print(const char* text) { return Print(text, nullptr); }

int32_t CTextLayer::Print(const char* text, const char** resume) {
    std::string run;
    // Text is split into units, each passed to PutText with no ruby, so the line-breaking rules
    // see words and characters apart. With no word parts, "Hi, you" gives "Hi", ",", " " and
    // "you".
    for (const char* p = text; *p;) {
        const char* const start = p;
        const size_t length = MultibyteLength(p, m_charset);  // a character cut short by the NUL ends there
        // With no word parts, a run of ASCII letters is one unit of at most kRunLimit bytes, so a
        // 1500-letter word goes in as 1023 letters and then 477.
        if (m_wordParts.empty()) {
            // One multibyte character, an ASCII word, or one byte.
            if (length == 1 && IsAsciiLetter(*p)) {
                while (IsAsciiLetter(*p) && static_cast<size_t>(p - start) < kRunLimit) ++p;
            } else {
                p += length;
            }
        } else {
            // A character, and with a word part every word part after it.
            const bool part = m_wordParts.count(std::string(p, length)) != 0;
            p += length;
            while (part && *p) {
                const size_t next = MultibyteLength(p, m_charset);
                // Word parts join only while the unit stays within kRunLimit bytes, and the first
                // character that is not a word part ends the unit.
                if (static_cast<size_t>(p - start) + next > kRunLimit || !m_wordParts.count(std::string(p, next)))
                    break;
                p += next;
            }
        }
        run.assign(start, p);
        const int32_t result = PutText(run.c_str(), "");
        // On a unit that fits nowhere or a full page, *resume points at that unit's first byte, so
        // the caller can feed the rest again later. Units before it stay placed.
        if (result == kUnitTooWide || result == kPageFull) {
            if (resume) *resume = start;
            return result;
        }
    }
    return m_charCount;
}

int32_t CTextLayer::PutText(const char* text, const char* ruby) {
    // A newline is recognised only as the first byte of a unit.
    if (text[0] == '\n') {
        NewLine(false);
        return m_charCount;
    }
    // Making the block numbers its glyphs from m_charCount. The count saved here is restored when
    // the block is refused, so the next attempt reuses the same indices.
    const int32_t count = m_charCount;
    std::unique_ptr<COneBlock> block = CreateBlock(text, ruby);
    // Cleared only after CreateBlock, because the block's line-start and line-end rules read this
    // flag.
    m_afterNewLine = false;
    // A block taller than the box fits on no page: -2 would ask for new pages for ever.
    if (block->GetBlockWidth() > m_property.width || block->GetBlockHeight() > m_property.height) {
        m_charCount = count;
        return kUnitTooWide;
    }
    const int32_t flags = block->GetFlags();
    if (AppendBlock(std::move(block))) {
        m_charCount = count;
        return kPageFull;
    }
    // Indent marks take effect only once their block has been placed.
    if (flags & (COneBlock::IndentOpen | COneBlock::IndentClose)) UpdateIndents(flags, text);
    return m_charCount;
}

void CTextLayer::NewLine(bool onlyIfNotEmpty) {
    // With onlyIfNotEmpty, a line with no glyphs gets no break, so repeated requests do not stack
    // empty lines.
    if (onlyIfNotEmpty && CurrentLine()->IsEmptyOfGlyphs()) return;
    // Clearing m_laidOut makes the next Layout place the finished line.
    m_laidOut = false;
    m_afterNewLine = true;
    StartNewLine();
    // Inside an open indent, the new line starts with a blank block as wide as the innermost
    // indent.
    if (!m_indentStack.empty()) AddIndentPlaceholder(CurrentLine(), m_indentStack.back());
}

void CTextLayer::StartNewLine() {
    COneLine* line = CurrentLine();
    // KeepStyle comes before Finish, so Finish and later StyleOf calls see the properties current
    // at the break.
    line->KeepStyle(m_property);  // a line without text ends in the style of its break
    line->Finish(StyleOf(*line));
    // m_lineY grows by the finished line's height, so it stays the top of the current line.
    m_lineY += line->GetLineHeight();
    ++m_lineIndex;
    m_lines.push_back(CreateLine());
}

void CTextLayer::AddIndentPlaceholder(COneLine* line, float width) {
    // An empty block has no glyphs and leaves the character count unchanged; only its width is
    // set.
    std::unique_ptr<COneBlock> placeholder = CreateBlock("", "");
    placeholder->SetBlockWidth(width);
    line->AddBlock(std::move(placeholder));
}

void CTextLayer::AttachGlyph(std::shared_ptr<IDisplayObject> glyph) {
    // Every block drops its attachment first, so at most one block holds the glyph and a null
    // glyph just clears it.
    for (const auto& line : m_lines) {
        for (const auto& block : line->GetBlocks()) block->Attach(nullptr, false);
    }
    if (!glyph) return;
    COneLine* line = CurrentLine();
    if (line->GetBlocks().empty()) {
        // An empty line gets an empty block to carry the glyph; if the page is full, no block is
        // added and the glyph stays detached.
        if (AppendBlock(CreateBlock("", ""))) return;  // a full page: the glyph shows nowhere
        line = CurrentLine();
        line->GetBlocks().back()->Attach(std::move(glyph), false);
        return;
    }
    const CProperty& style = StyleOf(*line);  // the line's, whatever the font is by the click wait
    // A hung line only needs its text inside the width, so the glyph may overhang. Otherwise glyph
    // and text must fit together: width 640, a line of 620 and a glyph of 24 make 644, so the
    // glyph goes below the first block.
    const bool fits = style.hung ? style.width >= line->GetLineWidth()
                                 : style.width >= glyph->GetWidth() + line->GetLineWidth();
    if (fits)
        line->GetBlocks().back()->Attach(std::move(glyph), false);
    else
        line->GetBlocks().front()->Attach(std::move(glyph), true);  // where the next line begins
}

std::shared_ptr<IDisplayObject> CTextLayer::GetAttachedGlyph() const {
    // Returns the first attachment found; AttachGlyph leaves at most one.
    for (const auto& line : m_lines) {
        for (const auto& block : line->GetBlocks())
            if (block->GetAttached()) return block->GetAttached();
    }
    return nullptr;
}

// ---- factories ----

std::unique_ptr<CTextLayer::COneLine> CTextLayer::CreateLine() { return std::make_unique<COneLine>(); }

std::unique_ptr<CTextLayer::COneBlock> CTextLayer::CreateBlock(const char* text, const char* ruby) {
    // Blocks and glyphs take the layer itself, reading its properties and advancing its character
    // count while they are made.
    return std::make_unique<COneBlock>(*this, text, ruby);
}

std::unique_ptr<CTextLayer::COneChar> CTextLayer::CreateChar(uint16_t code, bool isRuby) {
    return std::make_unique<COneChar>(*this, code, isRuby);
}

}  // namespace velmora
