// Line breaking and layout of a text layer: the prohibit tables, filling
// lines with blocks (pull-back, hanging, carrying, wrapping), indents opened
// by brackets, and stacking the lines in the text box.
#include <algorithm>
#include <cmath>

#include "resources/string_helpers.h"
#include "text/text_layer.h"
#include "text/text_line.h"

namespace velmora {
namespace {

// Characters that may not begin or end a line, one per string, in UTF-8.
const char* const kHeadAscii[] = {"!", "?", "%", ")", "]", "}", ",", ".", ":", ";"};
const char* const kFootAscii[] = {"(", "[", "{"};
const char* const kHeadWide[] = {"、", "。", "，", "．", "・", "：", "；", "！",
                                 "？", "」", "』", "）", "｝", "〕", "］", "】"};
const char* const kFootWide[] = {"「", "『", "（", "｛", "〔", "［", "【"};

// The built-in table: ASCII for every charset, the wide marks where the charset has them.
template <size_t kAscii, size_t kWide>
CTextLayer::StringSet BuiltInTable(const char* const (&ascii)[kAscii], const char* const (&wide)[kWide],
                                   int32_t charset) {
    CTextLayer::StringSet table(std::begin(ascii), std::end(ascii));
    if (charset == kCharsetShiftJis) {
        for (const char* mark : wide) table.insert(EngineText(mark, kCharsetShiftJis));
    } else if (charset == kCharsetUtf8) {
        table.insert(std::begin(wide), std::end(wide));
    }
    return table;
}

}  // namespace

void CTextLayer::SetProhibitChars(const StringSet& head, const StringSet& foot) {
    m_prohibitHead = head.empty() ? BuiltInTable(kHeadAscii, kHeadWide, m_charset) : head;
    m_prohibitFoot = foot.empty() ? BuiltInTable(kFootAscii, kFootWide, m_charset) : foot;
}

void CTextLayer::ResetProhibitChars() { SetProhibitChars(StringSet(), StringSet()); }

void CTextLayer::SetIndent(const IndentPairs& pairs, int32_t range, bool nest) {
    m_indentPairs = pairs;
    m_indentRange = range;
    m_indentNest = nest;
}

void CTextLayer::SetWordParts(const StringSet& parts) { m_wordParts = parts; }

void CTextLayer::ResumeIndents(const CIndents& indents) {
    m_indentStack.clear();
    m_indentCloseStack.clear();
    for (size_t i = 0; i < std::min(indents.x.size(), indents.closing.size()); ++i) {
        if (!std::isfinite(indents.x[i]) || indents.x[i] < 0.0f) continue;  // no place on a line
        m_indentStack.push_back(indents.x[i]);
        m_indentCloseStack.push_back(indents.closing[i]);
    }
    m_laidOut = false;
    COneLine* line = CurrentLine();
    if (!m_indentStack.empty() && line->GetBlocks().empty()) AddIndentPlaceholder(line, m_indentStack.back());
}

const CTextLayer::CProperty& CTextLayer::StyleOf(const COneLine& line) const { return line.StyleOr(m_property); }

void CTextLayer::AddToLine(COneLine& line, std::unique_ptr<COneBlock> block) {
    if (!block->IsPlaceholder()) line.KeepStyle(m_property);
    line.AddBlock(std::move(block));
}

bool CTextLayer::AppendBlock(std::unique_ptr<COneBlock> block) {
    m_laidOut = false;
    COneLine* line = CurrentLine();
    const float boxWidth = m_property.width, boxHeight = m_property.height;
    if (line->GetLineWidth() + block->GetBlockWidth() > boxWidth) {
        // A mark that may not begin a line hangs past the edge.
        if ((block->GetFlags() & COneBlock::NoLineStart) && m_property.hung && !m_pulledBack &&
            line->GetLineWidth() <= boxWidth) {
            AddToLine(*line, std::move(block));
            return false;
        }
        return WrapBlock(std::move(block));
    }
    if (m_lineY + block->GetBlockHeight() > boxHeight) return true;
    // A mark that may not begin a line brings the character before it down
    // with it, when the previous line can give one up. Both must fit here:
    // otherwise the moved block could meet a full page and be lost.
    if (m_lineIndex > 0 && (block->GetFlags() & COneBlock::NoLineStart) && line->IsEmptyOfGlyphs()) {
        COneLine* previous = m_lines[static_cast<size_t>(m_lineIndex - 1)].get();
        const COneBlock* last = previous->GetBlocks().empty() ? nullptr : previous->GetBlocks().back().get();
        if (previous->GetBlocks().size() >= 2 &&
            line->GetLineWidth() + last->GetBlockWidth() + block->GetBlockWidth() <= boxWidth &&
            m_lineY + std::max(last->GetBlockHeight(), block->GetBlockHeight()) <= boxHeight) {
            m_pulledBack = true;
            (void)AppendBlock(previous->PopLastBlock());  // fits, as tested above
            previous->Finish(StyleOf(*previous));
            return AppendBlock(std::move(block));
        }
    }
    m_pulledBack = false;
    AddToLine(*line, std::move(block));
    return false;
}

bool CTextLayer::WrapBlock(std::unique_ptr<COneBlock> block) {
    COneLine* line = CurrentLine();
    const COneLine::Blocks& blocks = line->GetBlocks();
    // Marks that may not end a line go down with the block; the first block of a line stays.
    size_t keep = blocks.size();
    while (keep >= 2 && (blocks[keep - 1]->GetFlags() & COneBlock::NoLineEnd)) --keep;

    // On a full page nothing moves: carried blocks would be destroyed with the block.
    float lineHeight = 0.0f, nextHeight = block->GetBlockHeight(), carriedWidth = 0.0f;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (i < keep) {
            lineHeight = std::max(lineHeight, blocks[i]->GetBlockHeight());
        } else {
            nextHeight = std::max(nextHeight, blocks[i]->GetBlockHeight());
            carriedWidth += blocks[i]->GetBlockWidth();
        }
    }
    if (lineHeight == 0.0f) lineHeight = m_property.LineHeight();
    if (m_lineY + lineHeight + nextHeight > m_property.height) return true;

    COneLine::Blocks carried(blocks.size() - keep);
    for (size_t i = carried.size(); i > 0; --i) carried[i - 1] = line->PopLastBlock();
    StartNewLine();
    if (!m_indentStack.empty()) {
        // The carried blocks count too: with an indent they might never fit again.
        const float x = m_indentStack.back();
        if (m_property.width < block->GetBlockWidth() + carriedWidth + x) {
            m_indentStack.pop_back();
            m_indentCloseStack.pop_back();
        } else {
            AddIndentPlaceholder(CurrentLine(), x);
        }
    }
    for (auto& moved : carried) (void)AppendBlock(std::move(moved));  // the page has room, as tested above
    return AppendBlock(std::move(block));
}

void CTextLayer::UpdateIndents(int32_t flags, const char* text) {
    if (flags & COneBlock::IndentClose) {
        if (!m_indentStack.empty()) m_indentStack.pop_back();
        if (!m_indentCloseStack.empty()) m_indentCloseStack.pop_back();
        return;
    }
    const COneLine* line = CurrentLine();
    if (m_indentRange != 0 && line->GetCharCount() > m_indentRange) return;
    if (!m_indentCloseStack.empty() && !m_indentNest) return;
    const auto pair = m_indentPairs.find(text);
    if (pair == m_indentPairs.end()) return;
    m_indentStack.push_back(m_lines.back()->GetLineWidth());  // x just after the opening mark
    m_indentCloseStack.push_back(pair->second);
}

void CTextLayer::Layout() {
    if (m_laidOut) return;
    COneLine* current = CurrentLine();
    if (!current->GetBlocks().empty()) current->Finish(StyleOf(*current));  // re-aligned until the next line starts
    // Each line stands at the left of the box it was printed in; the page
    // runs down from the top of its first line's box, and its whole-text
    // transforms turn about a point of that box.
    const CProperty& page = StyleOf(*m_lines.front());
    float widest = 0.0f, total = 0.0f;
    for (const auto& line : m_lines) {
        line->SetX(StyleOf(*line).left);
        line->SetY(page.top + total);
        widest = std::max(widest, line->GetLineWidth());
        total += line->GetLineHeight();
    }
    float anchorX = page.entireanchorx, anchorY = page.entireanchory;
    if (page.anchorcenter) {
        anchorX = page.align == kAlignLeft    ? widest * 0.5f
                  : page.align == kAlignRight ? page.width - widest * 0.5f
                                              : page.width * 0.5f;
        anchorY = total * 0.5f;
        // A font tag copies the pivot from here, where it is also computed.
        if (m_property.anchorcenter) {
            m_property.entireanchorx = anchorX;
            m_property.entireanchory = anchorY;
        }
    }
    for (const auto& line : m_lines)
        line->Place(page.left + anchorX, page.top + anchorY, StyleOf(*line).left, page.top);
    m_laidOut = true;
}

}  // namespace velmora
