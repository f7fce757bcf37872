// Lines: holding blocks, aligning them, giving the blocks their pivots, and
// the passes, bounds and copies of a line.
#include "text/text_line.h"

#include <algorithm>

namespace velmora {

// The ruby row's height (size, shadow and both sides of its outline) plus the space above and
// below it; with the defaults (ruby size 8, all spaces, shadows and outlines 0) the base row
// starts 8 below the block's top.
float CTextLayer::CProperty::BaseRowTop() const {
    return static_cast<float>(rubysize) + spacetop + static_cast<float>(rubyshadow) +
           2.0f * static_cast<float>(rubyoutline) + spacemiddle;
}

// With the defaults this is 8 + 24 = 32.
float CTextLayer::CProperty::LineHeight() const {
    return BaseRowTop() + static_cast<float>(size) + static_cast<float>(shadow) + 2.0f * static_cast<float>(outline) +
           spacebottom;
}

// A shallow clone is an empty line with no blocks and no style. A deep one copies the display
// state and metrics, shares the immutable style and deep-clones every block.
std::unique_ptr<IDisplayObject> CTextLayer::COneLine::Clone(bool deep) {
    auto clone = std::make_unique<COneLine>();
    if (!deep) return clone;
    clone->CDisplayObject::CopyFrom(*this);
    clone->m_width = m_width;
    clone->m_height = m_height;
    clone->m_charCount = m_charCount;
    clone->m_style = m_style;
    for (const auto& block : m_blocks) clone->m_blocks.push_back(DeepCloneOf(*block));
    return clone;
}

// The blocks' bits count only while the line shows its content.
uint32_t CTextLayer::COneLine::GetChangeFlags() {
    uint32_t bits = CDisplayObject::GetChangeFlags();
    if (!ShowsContent(*this)) return bits;
    for (const auto& block : m_blocks) bits |= block->GetChangeFlags();
    return bits;
}

void CTextLayer::COneLine::UnionTransformedBounds(FloatRect& bounds, const CMatrix2D& m, bool localApplied) {
    const CMatrix2D matrix = WithLocalTransform(m, localApplied);
    // The blocks get the line's matrix with localApplied false, so each adds its own transform.
    for (const auto& block : m_blocks) block->UnionTransformedBounds(bounds, matrix, false);
}

void CTextLayer::COneLine::AppendTransformedQuad(std::vector<FloatPolygon>& polygons, const CMatrix2D& m,
                                                 bool localApplied) {
    const CMatrix2D matrix = WithLocalTransform(m, localApplied);
    for (const auto& block : m_blocks) block->AppendTransformedQuad(polygons, matrix, false);
}

void CTextLayer::COneLine::ClearChangeFlags() {
    CDisplayObject::ClearChangeFlags();
    for (const auto& block : m_blocks) block->ClearChangeFlags();
}

void CTextLayer::COneLine::OnUpdate(const CMatrix2D& world, float alpha, uint32_t) {
    for (const auto& block : m_blocks) block->Update(world, alpha);
}

void CTextLayer::COneLine::Draw(const CMatrix2D& world, float alpha, uint32_t) {
    for (const auto& block : m_blocks) block->Render(world, alpha);
}

// The height is the tallest block's, and the count takes base glyphs only; ruby glyphs are not
// counted.
void CTextLayer::COneLine::AddBlock(std::unique_ptr<COneBlock> block) {
    m_width += block->GetBlockWidth();
    m_height = std::max(m_height, block->GetBlockHeight());
    m_charCount += static_cast<int32_t>(block->GetChars().size());
    m_blocks.push_back(std::move(block));
}

// The height is recomputed from the remaining blocks, since the popped block may have been the
// tallest. A line left empty goes back to 0.
std::unique_ptr<CTextLayer::COneBlock> CTextLayer::COneLine::PopLastBlock() {
    std::unique_ptr<COneBlock> block = std::move(m_blocks.back());
    m_blocks.pop_back();
    m_width -= block->GetBlockWidth();
    m_charCount -= static_cast<int32_t>(block->GetChars().size());
    m_height = 0.0f;
    for (const auto& rest : m_blocks) m_height = std::max(m_height, rest->GetBlockHeight());
    return block;
}

void CTextLayer::COneLine::Finish(const CProperty& property) {
    const float boxWidth = property.width;
    const size_t count = m_blocks.size();
    uint32_t align = property.align;
    // With fewer than two blocks, equalize falls back to left, so the gap below never divides by
    // zero. For example, a box 640 wide, 600 of blocks and 3 blocks give a gap of 20, and the last
    // block ends at 640.
    if (align == kAlignEqualize && count < 2) align = kAlignLeft;
    float x = 0.0f, gap = 0.0f;
    if (align == kAlignCenter) {
        x = (boxWidth - m_width) * 0.5f;
    } else if (align == kAlignRight) {
        x = boxWidth - m_width;
    } else if (align == kAlignEqualize) {
        gap = (boxWidth - m_width) / static_cast<float>(count - 1);
    }
    if (m_height == 0.0f) m_height = property.LineHeight();  // an empty line keeps its place
    for (const auto& block : m_blocks) {
        block->SetBlockPosition(x, m_height - block->GetBlockHeight());  // blocks stand on the bottom
        x += block->GetBlockWidth() + gap;
    }
    // The whole line turns about its anchor, which Place sets to the text box's origin.
    if (property.vertical) SetRotate(90.0f);
}

void CTextLayer::COneLine::KeepStyle(const CProperty& property) {
    if (!m_style) m_style = std::make_shared<const CProperty>(property);
}

// Anchors are relative to each object's own position, so each one subtracts the line's place (and
// the block's place in the line) to reach the same point in the layer. ApplyProperties runs after
// the anchors are set.
void CTextLayer::COneLine::Place(float pivotX, float pivotY, float originX, float originY) {
    SetAnchorX(originX - GetX());
    SetAnchorY(originY - GetY());
    // Every block scales and turns about the same point.
    for (const auto& block : m_blocks) {
        block->SetAnchorX(pivotX - GetX() - block->GetBlockX());
        block->SetAnchorY(pivotY - GetY() - block->GetBlockY());
        block->ApplyProperties();
    }
}

}  // namespace velmora
