// The display tree of a text layer's page: lines of blocks of glyphs. A block
// is the unit line breaking moves as a whole; a glyph shows one character's
// cell of the glyph atlas. Parents own their children.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "display/display_object.h"
#include "text/text_layer.h"

namespace velmora {

// A deep clone of a line, block or glyph as its own class.
template <typename T>
std::unique_ptr<T> DeepCloneOf(T& object) {
    std::unique_ptr<IDisplayObject> clone = object.Clone(true);
    T* typed = dynamic_cast<T*>(clone.get());
    if (!typed) return nullptr;
    clone.release();
    return std::unique_ptr<T>(typed);
}

class CTextLayer::COneChar : public CDisplayObject {
public:
    // Renders the code in the layer's current style and takes the layer's
    // next glyph index, with or without a sprite.
    COneChar(CTextLayer& layer, uint16_t code, bool isRuby);
    ~COneChar() override = default;

    std::unique_ptr<IDisplayObject> Clone(bool deep) override;  // deep: a sprite of its own
    float GetWidth() override { return m_advance; }
    uint32_t GetChangeFlags() override;
    void UnionTransformedBounds(FloatRect& bounds, const CMatrix2D& m, bool localApplied) override;
    void AppendTransformedQuad(std::vector<FloatPolygon>& polygons, const CMatrix2D& m, bool localApplied) override;
    void ClearChangeFlags() override;
    void OnUpdate(const CMatrix2D& world, float alpha, uint32_t bits) override;
    void Draw(const CMatrix2D& world, float alpha, uint32_t bits) override;
    virtual void ApplyProperties();  // the resting pose: position and the style's alpha, scales and rotation

    int32_t GetIndex() const { return m_index; }
    const std::shared_ptr<ILayer>& GetSprite() const { return m_sprite; }
    float GetAdvance() const { return m_advance; }
    float GetCharX() const { return m_rest.x; }
    float GetCharY() const { return m_rest.y; }
    void SetPosition(float x, float y) { m_rest.x = x; m_rest.y = y; }
    const CRestingPose& GetRestingPose() const { return m_rest; }

protected:
    COneChar() = default;  // the shallow clone
    // A deep clone's first step: it shares the sprite until CloneSprite.
    COneChar(const COneChar&) = default;
    void CloneSprite();  // the sprite becomes a deep clone of its own

private:
    int32_t m_index = 0;         // the glyph's number on its page
    std::shared_ptr<ILayer> m_sprite;  // empty when the renderer gave no cell
    float m_advance = 0.0f;      // sprite width plus kerning; 0 without sprite
    CRestingPose m_rest;         // place in the block; the style's values when the glyph was made
};

class CTextLayer::COneBlock : public CDisplayObject {
public:
    using COneChar = CTextLayer::COneChar;
    using Glyphs = std::vector<std::unique_ptr<COneChar>>;
    // Flags of a one-character block.
    enum : int32_t { NoLineStart = 0x01, NoLineEnd = 0x02, IndentOpen = 0x04, IndentClose = 0x08 };

    // Glyphs of text and of ruby over it (NUL-terminated, the layer's
    // charset) in the layer's current style, placed in the block's cell.
    COneBlock(CTextLayer& layer, const char* text, const char* ruby);

    std::unique_ptr<IDisplayObject> Clone(bool deep) override;
    float GetWidth() override { return m_width; }
    float GetHeight() override { return m_height; }
    uint32_t GetChangeFlags() override;  // own, and while shown those of what it draws
    void UnionTransformedBounds(FloatRect& bounds, const CMatrix2D& m, bool localApplied) override;
    void AppendTransformedQuad(std::vector<FloatPolygon>& polygons, const CMatrix2D& m, bool localApplied) override;
    void ClearChangeFlags() override;
    void OnUpdate(const CMatrix2D& world, float alpha, uint32_t bits) override;  // ruby, base, attached
    void Draw(const CMatrix2D& world, float alpha, uint32_t bits) override;

    virtual void ApplyProperties();  // the block's resting pose, then its glyphs'
    // Moves and draws the object with the block: at its right end, or under
    // its left edge when below is set. Null detaches. Another object than
    // before marks the block's content as changed.
    virtual void Attach(std::shared_ptr<IDisplayObject> object, bool below);
    // The record's tweens on the block (entire) or on each glyph with a
    // sprite, delayed by the record's delay times the orders taken from the
    // queues' fronts; a glyph without sprite still takes its order.
    virtual void ApplyTweens(const CTweenInfo& tween, OrderQueue& base, RubyOrderQueue& ruby, TweenIds& ids);
    virtual int32_t FirstCharIndex();  // 0 without base glyphs
    virtual int32_t LastCharIndex();   // the last ruby glyph's when there is ruby

    float GetBlockWidth() const { return m_width; }
    float GetBlockHeight() const { return m_height; }
    void SetBlockWidth(float width) { m_width = width; }  // an indent placeholder's
    float GetBlockX() const { return m_rest.x; }
    float GetBlockY() const { return m_rest.y; }
    void SetBlockPosition(float x, float y) { m_rest.x = x; m_rest.y = y; }
    const CRestingPose& GetRestingPose() const { return m_rest; }
    int32_t GetFlags() const { return m_flags; }
    const Glyphs& GetChars() const { return m_chars; }
    const Glyphs& GetRubyChars() const { return m_rubyChars; }
    const std::shared_ptr<IDisplayObject>& GetAttached() const { return m_attached; }
    bool IsPlaceholder() const { return m_chars.empty() && m_rubyChars.empty(); }

protected:
    COneBlock() = default;  // the shallow clone

private:
    COneBlock(const COneBlock&) = delete;
    COneBlock& operator=(const COneBlock&) = delete;
    // Makes the glyphs of one row in the face, size and effects given; their advances' sum.
    float MakeRow(CTextLayer& layer, const char* text, const std::string& face, uint32_t size, uint32_t shadow,
                  uint32_t outline, bool isRuby, Glyphs& row);
    // Ruby glyphs, base glyphs, then the attached object: what the block draws, in that order.
    template <typename F>
    void ForEachPart(F visit);

    float m_width = 0.0f;
    float m_height = 0.0f;
    // Place in the line, set when the line is finished; the property's entire
    // values when the block was made.
    CRestingPose m_rest;
    int32_t m_flags = 0;
    Glyphs m_chars;  // base glyphs
    Glyphs m_rubyChars;
    uint32_t m_style = 0;
    std::shared_ptr<IDisplayObject> m_attached;  // the click-wait glyph
};

class CTextLayer::COneLine : public CDisplayObject {
public:
    using COneBlock = CTextLayer::COneBlock;
    using Blocks = std::vector<std::unique_ptr<COneBlock>>;

    COneLine() = default;

    std::unique_ptr<IDisplayObject> Clone(bool deep) override;
    uint32_t GetChangeFlags() override;
    void UnionTransformedBounds(FloatRect& bounds, const CMatrix2D& m, bool localApplied) override;
    void AppendTransformedQuad(std::vector<FloatPolygon>& polygons, const CMatrix2D& m, bool localApplied) override;
    void ClearChangeFlags() override;
    void OnUpdate(const CMatrix2D& world, float alpha, uint32_t bits) override;
    void Draw(const CMatrix2D& world, float alpha, uint32_t bits) override;

    // Sets the pivots, in the layer's coordinates: the whole text's, about
    // which every block scales and turns, and the text box's origin, about
    // which a vertical line turns.
    virtual void Place(float pivotX, float pivotY, float originX, float originY);
    virtual void AddBlock(std::unique_ptr<COneBlock> block);
    // COneBlock::ApplyTweens on every block whose first glyph index is at least firstIndex.
    virtual void ApplyTweens(int32_t firstIndex, const CTweenInfo& tween, OrderQueue& base, RubyOrderQueue& ruby,
                             TweenIds& ids);
    virtual std::unique_ptr<COneBlock> PopLastBlock();  // the line must hold one
    // Aligns the blocks, gives an empty line the full height and stands the blocks on the bottom.
    virtual void Finish(const CProperty& property);

    // The style the line was printed in: the layer's when its first text
    // came, or when it ended without any. Only the first call counts.
    void KeepStyle(const CProperty& property);
    // That style, or current while the line has none yet.
    const CProperty& StyleOr(const CProperty& current) const { return m_style ? *m_style : current; }

    float GetLineWidth() const { return m_width; }
    float GetLineHeight() const { return m_height; }
    int32_t GetCharCount() const { return m_charCount; }
    const Blocks& GetBlocks() const { return m_blocks; }
    // No blocks, or just an indent placeholder.
    bool IsEmptyOfGlyphs() const { return m_blocks.empty() || (m_blocks.size() == 1 && m_blocks[0]->IsPlaceholder()); }

private:
    COneLine(const COneLine&) = delete;
    COneLine& operator=(const COneLine&) = delete;

    float m_width = 0.0f;    // the blocks' widths
    float m_height = 0.0f;   // the tallest block's; 0 while empty
    int32_t m_charCount = 0; // base glyphs
    Blocks m_blocks;
    // Where it stands, how wide its box is, how it aligns and turns: fixed
    // when printed, whatever the font tags do before it is laid out.
    std::shared_ptr<const CProperty> m_style;
};

}  // namespace velmora
