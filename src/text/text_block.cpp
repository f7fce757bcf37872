// Blocks and glyphs: turning text into glyph sprites, placing ruby over base
// text, and the passes, bounds and copies of the two.
#include <cstring>

#include "display/graphics_renderer.h"
#include "resources/string_helpers.h"
#include "text/font_renderer.h"
#include "text/text_line.h"

namespace velmora {
namespace {

// Puts position, alpha, scale and rotation back to a stored resting pose; glyphs and blocks each
// keep one.
void TakePose(IDisplayObject& object, const CTextLayer::CRestingPose& pose) {
    object.SetX(pose.x);
    object.SetY(pose.y);
    object.SetAlpha(pose.alpha);
    object.SetScaleX(pose.xscale);
    object.SetScaleY(pose.yscale);
    object.SetRotate(pose.rotate);
}

// Side by side from start, with gap before each glyph.
void PlaceRow(const CTextLayer::COneBlock::Glyphs& row, float start, float gap, float y) {
    // Each glyph is preceded by one gap, so spreading n glyphs over extra width divides it by n +
    // 1 and leaves a gap after the last glyph too.
    float x = start;
    for (const auto& glyph : row) {
        x += gap;
        glyph->SetPosition(x, y);
        x += glyph->GetAdvance();
    }
}

}  // namespace

// ---- COneChar ----

CTextLayer::COneChar::COneChar(CTextLayer& layer, uint16_t code, bool isRuby) {
    const CProperty& property = layer.m_property;
    // The index is the layer's character count before this glyph, so glyphs are numbered in
    // creation order across the whole layer.
    m_index = layer.m_charCount;
    m_rest.alpha = property.alpha;
    m_rest.xscale = property.xscale;
    m_rest.yscale = property.yscale;
    m_rest.rotate = property.rotate;
    ++layer.m_charCount;  // a glyph without sprite still takes its place in the reveal order
    // With either renderer missing, or when the character renders to no surface, the glyph keeps
    // no sprite and draws nothing but still counts.
    if (!layer.m_fontRenderer || !layer.m_textRenderer) return;
    const CFontRenderer::CClippedSurface cell =
        layer.m_fontRenderer->RenderChar(code, property.color, property.shadowcolor, property.outlinecolor);
    if (!cell.surface) return;
    m_sprite = layer.m_textRenderer->CreateLayer();
    m_sprite->SetSurface(cell.surface);
    m_sprite->SetClipRect(cell.rect);
    // Alpha, scales and rotation act about the glyph's centre.
    SetAnchorX(m_sprite->GetWidth() * 0.5f);
    SetAnchorY(m_sprite->GetHeight() * 0.5f);
    m_sprite->SetLayerMode(static_cast<int>(property.layermode));
    // The advance is the sprite width plus the row's kerning: width 24 with kerning 2 gives 26.
    // COneBlock removes the kerning after the last glyph when it compares row widths.
    m_advance = m_sprite->GetWidth() + (isRuby ? property.rubykerning : property.kerning);
}

std::unique_ptr<IDisplayObject> CTextLayer::COneChar::Clone(bool deep) {
    // A shallow clone is a blank glyph, not a copy of this one.
    if (!deep) return std::unique_ptr<COneChar>(new COneChar());
    std::unique_ptr<COneChar> clone(new COneChar(*this));
    // The copy's sprite is replaced by a deep clone, so the copy and the source draw and transform
    // separate sprites.
    clone->CloneSprite();
    return clone;
}

void CTextLayer::COneChar::CloneSprite() {
    if (!m_sprite) return;
    std::unique_ptr<IDisplayObject> sprite = m_sprite->Clone(true);
    // If the cloned sprite is not an ILayer, it is not released: it is destroyed on return, and
    // the glyph is left without a sprite.
    auto* layer = dynamic_cast<ILayer*>(sprite.get());
    if (layer) sprite.release();
    m_sprite.reset(layer);
}

uint32_t CTextLayer::COneChar::GetChangeFlags() {
    const uint32_t bits = CDisplayObject::GetChangeFlags();
    // The sprite's change bits count only while this glyph shows its content, so a hidden glyph
    // reports only its own changes.
    return m_sprite && ShowsContent(*this) ? bits | m_sprite->GetChangeFlags() : bits;
}

void CTextLayer::COneChar::UnionTransformedBounds(FloatRect& bounds, const CMatrix2D& m, bool localApplied) {
    if (m_sprite) m_sprite->UnionTransformedBounds(bounds, WithLocalTransform(m, localApplied), false);
}

void CTextLayer::COneChar::AppendTransformedQuad(std::vector<FloatPolygon>& polygons, const CMatrix2D& m,
                                                 bool localApplied) {
    if (m_sprite) m_sprite->AppendTransformedQuad(polygons, WithLocalTransform(m, localApplied), false);
}

void CTextLayer::COneChar::ClearChangeFlags() {
    CDisplayObject::ClearChangeFlags();
    if (m_sprite) m_sprite->ClearChangeFlags();
}

void CTextLayer::COneChar::OnUpdate(const CMatrix2D& world, float alpha, uint32_t) {
    // OnUpdate and Draw only forward to the sprite, since the glyph itself has no image.
    if (m_sprite) m_sprite->Update(world, alpha);
}

void CTextLayer::COneChar::Draw(const CMatrix2D& world, float alpha, uint32_t) {
    if (m_sprite) m_sprite->Render(world, alpha);
}

void CTextLayer::COneChar::ApplyProperties() { TakePose(*this, m_rest); }

// ---- COneBlock ----

CTextLayer::COneBlock::COneBlock(CTextLayer& layer, const char* text, const char* ruby) {
    const CProperty& property = layer.m_property;
    // A block's pose comes from the entire* properties, while each glyph's pose comes from the
    // per-character ones.
    m_rest.alpha = property.entirealpha;
    m_rest.xscale = property.entirexscale;
    m_rest.yscale = property.entireyscale;
    m_rest.rotate = property.entirerotate;
    m_style = property.style;

    // Only a block of one character takes part in the line-breaking rules.
    const size_t length = std::strlen(text);
    // The block counts as one character when its first character spans all its bytes: a two-byte
    // Shift-JIS character gives 2 and 2, while "ab" gives 1 and 2.
    if (length != 0 && MultibyteLength(text, layer.m_charset) == length) {
        const std::string character(text, length);
        // Right after a new line, the line-start and line-end rules are not applied to this block.
        if (!layer.m_afterNewLine) {
            if (layer.m_prohibitHead.count(character)) m_flags |= NoLineStart;
            if (layer.m_prohibitFoot.count(character)) m_flags |= NoLineEnd;
        }
        // An opening indent mark wins; otherwise the block closes an indent only if it matches the
        // innermost pending closer.
        if (layer.m_indentPairs.count(character))
            m_flags |= IndentOpen;
        else if (!layer.m_indentCloseStack.empty() && layer.m_indentCloseStack.back() == character)
            m_flags |= IndentClose;
    }

    // The base row is made before the ruby row, so ruby glyphs get higher indices than the base
    // glyphs of the same block; LastCharIndex relies on this.
    const float sum = MakeRow(layer, text, property.face, property.size, property.shadow, property.outline, false,
                              m_chars);
    const float rubySum = MakeRow(layer, ruby, property.rubyface, property.rubysize, property.rubyshadow,
                                  property.rubyoutline, true, m_rubyChars);

    // Widths without the kerning after the last glyph decide which row is spread.
    const float h = m_chars.empty() ? sum : sum - property.kerning;
    const float r = m_rubyChars.empty() ? rubySum : rubySum - property.rubykerning;
    const float baseTop = property.BaseRowTop();
    const float rubyTop = property.spacetop;
    if (h < r) {
        m_width = rubySum;
        PlaceRow(m_rubyChars, 0.0f, 0.0f, rubyTop);
        PlaceRow(m_chars, 0.0f, (r - h) / static_cast<float>(m_chars.size() + 1), baseTop);
    } else {
        m_width = sum;
        PlaceRow(m_chars, 0.0f, 0.0f, baseTop);
        // Equal widths, including two empty rows, leave the ruby row unspread.
        const float gap = h > r ? (h - r) / static_cast<float>(m_rubyChars.size() + 1) : 0.0f;
        PlaceRow(m_rubyChars, 0.0f, gap, rubyTop);
    }
    m_height = property.LineHeight();  // the ruby row counts with or without ruby
}

float CTextLayer::COneBlock::MakeRow(CTextLayer& layer, const char* text, const std::string& face, uint32_t size,
                                     uint32_t shadow, uint32_t outline, bool isRuby, Glyphs& row) {
    // An empty text, a zero size or a missing font renderer gives an empty row of width 0 without
    // touching the renderer or the character count.
    if (size == 0 || text[0] == '\0' || !layer.m_fontRenderer) return 0.0f;
    CFontRenderer& renderer = *layer.m_fontRenderer;
    const bool bold = m_style & kStyleBold, italic = m_style & kStyleItalic;
    const bool rendererBold = renderer.GetStyle() & CFontRenderer::FontBold;
    const bool rendererItalic = renderer.GetStyle() & CFontRenderer::FontItalic;
    // Selecting a face is costly: only when it changes.
    // A face no font opens (a missing or broken font file) draws in the
    // default face instead, so that its text does not vanish; it is not tried
    // again until another face has been asked for.
    const std::string& drawn = face == layer.m_unopenedFace ? CProperty::DefaultFace() : face;
    // SetFont is called only when face, size, bold or italic differ; otherwise the earlier outcome
    // in m_faceFailed holds for this row too.
    if (renderer.GetFace() != drawn || renderer.GetSize() != static_cast<int32_t>(size) || rendererBold != bold ||
        rendererItalic != italic) {
        // SetFont returns true on failure.
        layer.m_faceFailed = renderer.SetFont(drawn, static_cast<int32_t>(size), bold, italic);
        if (layer.m_faceFailed && drawn == face) {
            // The face is remembered as unopened and reported through m_unusableFace, together
            // with whether memory was short. The default face is then tried at once in its place.
            layer.m_unusableFace = layer.m_unopenedFace = face;
            layer.m_unusableFaceLackedMemory = renderer.FaceLackedMemory();
            layer.m_faceFailed = renderer.SetFont(CProperty::DefaultFace(), static_cast<int32_t>(size), bold, italic);
        } else if (drawn == face) {
            // A requested face that opens ends the fallback for any earlier unopened face.
            layer.m_unopenedFace.clear();
        }
    }
    if (layer.m_faceFailed) return 0.0f;  // not even the default face opens: the row stays empty
    // Underline and strikeout come from the block's style, while the renderer's other style bits
    // stay as SetFont left them.
    uint8_t style = renderer.GetStyle() & ~(CFontRenderer::FontUnderline | CFontRenderer::FontStrikeout);
    if (m_style & kStyleUnderline) style |= CFontRenderer::FontUnderline;
    if (m_style & kStyleStrikeout) style |= CFontRenderer::FontStrikeout;
    renderer.SetStyle(style);
    renderer.SetShadow(static_cast<int32_t>(shadow));
    renderer.SetOutline(static_cast<int32_t>(outline));
    float sum = 0.0f;
    for (const char* p = text; *p;) {
        // Each character becomes one glyph, and its advance, kerning included, adds to the row
        // sum.
        const uint16_t code = renderer.GetCharCode(p);
        p += MultibyteLength(p, layer.m_charset);  // a character cut short by the NUL ends there
        row.push_back(layer.CreateChar(code, isRuby));
        sum += row.back()->GetAdvance();
    }
    return sum;
}

std::unique_ptr<IDisplayObject> CTextLayer::COneBlock::Clone(bool deep) {
    // A shallow clone is an empty block. A deep one copies the base state, measures, flags, every
    // glyph of both rows and the attached object.
    std::unique_ptr<COneBlock> clone(new COneBlock());
    if (!deep) return clone;
    clone->CDisplayObject::CopyFrom(*this);
    clone->m_width = m_width;
    clone->m_height = m_height;
    clone->m_rest = m_rest;
    clone->m_flags = m_flags;
    clone->m_style = m_style;
    auto cloneRow = [](const Glyphs& from, Glyphs& to) {
        for (const auto& glyph : from) to.push_back(DeepCloneOf(*glyph));
    };
    cloneRow(m_chars, clone->m_chars);
    cloneRow(m_rubyChars, clone->m_rubyChars);
    if (m_attached) clone->m_attached = m_attached->Clone(true);
    return clone;
}

// One walk over what the block draws, in drawing order, serves the passes
// and the change bits alike, so that nothing drawn goes unreported.
template <typename F>
void CTextLayer::COneBlock::ForEachPart(F visit) {
    // Ruby first, base next and the attached object last, which is the order in which they render.
    for (const auto& glyph : m_rubyChars) visit(*glyph);
    for (const auto& glyph : m_chars) visit(*glyph);
    if (m_attached) visit(*m_attached);
}

uint32_t CTextLayer::COneBlock::GetChangeFlags() {
    uint32_t bits = CDisplayObject::GetChangeFlags();
    // A hidden block reports only its own change bits, not its parts'.
    if (ShowsContent(*this)) ForEachPart([&](IDisplayObject& part) { bits |= part.GetChangeFlags(); });
    return bits;
}

void CTextLayer::COneBlock::UnionTransformedBounds(FloatRect& bounds, const CMatrix2D& m, bool localApplied) {
    const CMatrix2D matrix = WithLocalTransform(m, localApplied);
    // The block's cell joins the bounds with the local transform already applied, then both glyph
    // rows follow; the attached object is not included.
    CDisplayObject::UnionTransformedBounds(bounds, matrix, true);  // the cell itself
    for (const auto& glyph : m_chars) glyph->UnionTransformedBounds(bounds, matrix, false);
    for (const auto& glyph : m_rubyChars) glyph->UnionTransformedBounds(bounds, matrix, false);
}

void CTextLayer::COneBlock::AppendTransformedQuad(std::vector<FloatPolygon>& polygons, const CMatrix2D& m,
                                                  bool localApplied) {
    const CMatrix2D matrix = WithLocalTransform(m, localApplied);
    CDisplayObject::AppendTransformedQuad(polygons, matrix, true);
    for (const auto& glyph : m_chars) glyph->AppendTransformedQuad(polygons, matrix, false);
    for (const auto& glyph : m_rubyChars) glyph->AppendTransformedQuad(polygons, matrix, false);
}

void CTextLayer::COneBlock::ClearChangeFlags() {
    CDisplayObject::ClearChangeFlags();
    ForEachPart([](IDisplayObject& part) { part.ClearChangeFlags(); });
}

void CTextLayer::COneBlock::OnUpdate(const CMatrix2D& world, float alpha, uint32_t) {
    // Update and render both walk ForEachPart, so every part that is drawn also gets updated.
    ForEachPart([&](IDisplayObject& part) { part.Update(world, alpha); });
}

void CTextLayer::COneBlock::Draw(const CMatrix2D& world, float alpha, uint32_t) {
    ForEachPart([&](IDisplayObject& part) { part.Render(world, alpha); });
}

void CTextLayer::COneBlock::ApplyProperties() {
    // Each glyph resets to its own resting pose after the block does; the attached object keeps
    // its position.
    TakePose(*this, m_rest);
    for (const auto& glyph : m_chars) glyph->ApplyProperties();
    for (const auto& glyph : m_rubyChars) glyph->ApplyProperties();
}

void CTextLayer::COneBlock::Attach(std::shared_ptr<IDisplayObject> object, bool below) {
    if (object) {
        // The object is placed even when it is attached again. It goes right after the block on
        // its top line, or below the block's start when below is set.
        object->SetX(below ? 0.0f : m_width);
        object->SetY(below ? m_height : 0.0f);
    }
    // Attaching the same object again raises no change bit.
    if (object == m_attached) return;
    m_attached = std::move(object);
    AddChangeFlags(kChangeContent);  // the block draws something else
}

// A block with no base glyphs, such as an indent placeholder, reports 0.
int32_t CTextLayer::COneBlock::FirstCharIndex() { return m_chars.empty() ? 0 : m_chars.front()->GetIndex(); }

int32_t CTextLayer::COneBlock::LastCharIndex() {
    if (m_chars.empty()) return 0;
    // The ruby row is built after the base row, so when it exists its last glyph has the highest
    // index.
    return m_rubyChars.empty() ? m_chars.back()->GetIndex() : m_rubyChars.back()->GetIndex();
}

}  // namespace velmora
