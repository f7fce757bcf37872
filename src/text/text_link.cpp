// Links of the linkable text layer: opening and closing them, the highlight
// of their characters, polling them, and handing them to a copy of the layer.
#include "text/text_link.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "display/tween.h"
#include "display/tween_registry.h"
#include "display/graphics_renderer.h"
#include "graphics/surface.h"
#include "resources/float_to_int.h"
#include "text/font_renderer.h"

namespace velmora {
namespace {

constexpr float kGlowAlpha = 0.5f;
constexpr int kGlowTime = 500;  // ms per swing

// Every glyph of the lines in text order, base before ruby in each block.
std::vector<CTextLayer::COneChar*> GlyphsOf(const CTextLayer::Lines& lines) {
    std::vector<CTextLayer::COneChar*> glyphs;
    for (const auto& line : lines) {
        for (const auto& block : line->GetBlocks()) {
            for (const auto& glyph : block->GetChars()) glyphs.push_back(glyph.get());
            for (const auto& glyph : block->GetRubyChars()) glyphs.push_back(glyph.get());
        }
    }
    return glyphs;
}

}  // namespace

// ---- the layer ----

CLinkableTextLayer::CLinkableTextLayer(std::shared_ptr<CFontRenderer> fontRenderer,
                                       std::shared_ptr<IGraphicsRenderer> renderer)
    : CTextLayer(std::move(fontRenderer), std::move(renderer)) {}

CLinkableTextLayer::CLinkableTextLayer(std::shared_ptr<CFontRenderer> fontRenderer,
                                       std::shared_ptr<IGraphicsRenderer> renderer, bool shell)
    : CTextLayer(std::move(fontRenderer), std::move(renderer), shell) {}

CLinkableTextLayer::~CLinkableTextLayer() = default;

std::unique_ptr<IDisplayObject> CLinkableTextLayer::Clone(bool deep) {
    if (!deep) return std::make_unique<CLinkableTextLayer>(GetFontRenderer(), GetTextRenderer());
    std::unique_ptr<CLinkableTextLayer> clone(new CLinkableTextLayer(GetFontRenderer(), GetTextRenderer(), true));
    clone->CopyTextLayerFrom(*this);
    clone->m_linkColorMode = m_linkColorMode;
    clone->m_linkColors = m_linkColors;
    clone->m_linkOpen = m_linkOpen;
    // The copy takes the links over. They are re-targeted to the copy and its
    // own glyphs, which hold the highlights now: the source may be dropped
    // (a message layer set goes on with a copy), and a click must not reach it.
    const std::vector<COneChar*> from = GlyphsOf(GetLines());
    const std::vector<COneChar*> to = GlyphsOf(clone->GetLines());
    std::unordered_map<const COneChar*, CLinkableOneChar*> copies;
    for (size_t i = 0; i < from.size() && i < to.size(); ++i)
        copies.emplace(from[i], dynamic_cast<CLinkableOneChar*>(to[i]));
    for (const std::shared_ptr<COneLink>& link : m_links) {
        std::vector<CLinkableOneChar*> chars;
        for (CLinkableOneChar* glyph : link->GetChars()) {
            const auto copy = copies.find(glyph);
            if (copy != copies.end() && copy->second) chars.push_back(copy->second);
        }
        link->Retarget(clone.get(), std::move(chars));
    }
    clone->m_links = std::move(m_links);
    m_links.clear();
    m_linkOpen = false;
    return clone;
}

bool CLinkableTextLayer::AppendBlock(std::unique_ptr<COneBlock> block) {
    const COneBlock* appended = block.get();  // a line owns it when the page had room
    if (CTextLayer::AppendBlock(std::move(block))) return true;
    if (!m_linkOpen || m_links.empty()) return false;
    // Line breaking re-appends carried blocks through here: their glyphs may join twice.
    COneLink& link = *m_links.back();
    for (const COneBlock::Glyphs* row : {&appended->GetChars(), &appended->GetRubyChars()}) {
        for (const auto& glyph : *row)
            if (auto* linkable = dynamic_cast<CLinkableOneChar*>(glyph.get())) link.AddChar(linkable);
    }
    return false;
}

void CLinkableTextLayer::TweenAllChars(const TweenList& tweens) {
    CTextLayer::TweenAllChars(tweens);
    m_links.clear();
    m_linkOpen = false;
}

std::unique_ptr<CTextLayer::COneChar> CLinkableTextLayer::CreateChar(uint16_t code, bool isRuby) {
    return std::make_unique<CLinkableOneChar>(*this, code, isRuby);
}

void CLinkableTextLayer::Layout() {
    if (IsLaidOut()) return;
    EndLink();  // a link never survives a layout
    CTextLayer::Layout();
}

void CLinkableTextLayer::OnUpdate(const CMatrix2D& world, float alpha, uint32_t bits) {
    CTextLayer::OnUpdate(world, alpha, bits);
    // A callback may reach Lua and clear the page or copy the layer: poll a
    // copy of the list, and only the links the layer still has.
    const std::vector<std::shared_ptr<COneLink>> links = m_links;
    for (const std::shared_ptr<COneLink>& link : links)
        if (std::find(m_links.begin(), m_links.end(), link) != m_links.end()) link->Poll();
}

void CLinkableTextLayer::BeginLink(ClickCallback onClick, Callback onRollover, Callback onRollout) {
    if (m_linkOpen) EndLink();
    m_linkColorMode = kLinkGlow;
    OpenLink(std::move(onClick), std::move(onRollover), std::move(onRollout));
}

void CLinkableTextLayer::BeginLinkWithColors(ClickCallback onClick, Callback onRollover, Callback onRollout,
                                             const Colors& colors) {
    if (m_linkOpen) EndLink();
    m_linkColorMode = kLinkColors;
    m_linkColors = colors;
    if (m_linkColors.size() < 3) m_linkColors.resize(3, 0);  // body, shadow, outline
    OpenLink(std::move(onClick), std::move(onRollover), std::move(onRollout));
}

void CLinkableTextLayer::OpenLink(ClickCallback onClick, Callback onRollover, Callback onRollout) {
    m_links.push_back(std::make_shared<COneLink>(this, std::move(onClick), std::move(onRollover),
                                                 std::move(onRollout)));
    m_linkOpen = true;
}

void CLinkableTextLayer::EndLink() { m_linkOpen = false; }

void CLinkableTextLayer::EnableLinks() {
    for (const std::shared_ptr<COneLink>& link : m_links)
        for (CLinkableOneChar* glyph : link->GetChars()) glyph->Enable();
}

void CLinkableTextLayer::DisableLinks() {
    for (const std::shared_ptr<COneLink>& link : m_links)
        for (CLinkableOneChar* glyph : link->GetChars()) glyph->Disable();
}

std::shared_ptr<CLinkableTextLayer> MakeLinkableTextLayer(std::shared_ptr<CFontRenderer> fontRenderer,
                                                          std::shared_ptr<IGraphicsRenderer> renderer) {
    return std::make_shared<CLinkableTextLayer>(std::move(fontRenderer), std::move(renderer));
}

// ---- COneLink ----

CLinkableTextLayer::COneLink::COneLink(CLinkableTextLayer* owner, ClickCallback onClick, Callback onRollover,
                                       Callback onRollout)
    : m_owner(owner),
      m_onClick(std::move(onClick)),
      m_onRollover(std::move(onRollover)),
      m_onRollout(std::move(onRollout)) {}

void CLinkableTextLayer::COneLink::Retarget(CLinkableTextLayer* owner, std::vector<CLinkableOneChar*> chars) {
    m_owner = owner;
    m_chars = std::move(chars);
}

void CLinkableTextLayer::COneLink::Poll() {
    bool clicked = false, hovered = false;
    for (CLinkableOneChar* glyph : m_chars) {
        clicked |= glyph->IsClicked();
        hovered |= glyph->IsHovered();
        glyph->ClearClicked();
    }
    // Each callback runs from a copy and last: it may clear the page, and this link with it.
    if (clicked) {
        CLinkableTextLayer* const owner = m_owner;  // a click that moved the script may have dropped this link
        if (owner) owner->DisableLinks();  // also stops the glow
        m_hovered = false;
        const ClickCallback onClick = m_onClick;
        if (onClick && onClick() && owner) owner->EnableLinks();  // nothing ran: the page still answers
        return;
    }
    if (m_hovered) {
        if (hovered) return;
        for (CLinkableOneChar* glyph : m_chars) glyph->HighlightOff();
        m_hovered = false;
        if (const Callback onRollout = m_onRollout) onRollout();
        return;
    }
    if (!hovered) return;
    for (CLinkableOneChar* glyph : m_chars) glyph->HighlightOn();
    m_hovered = true;
    if (const Callback onRollover = m_onRollover) onRollover();
}

// ---- CLinkableOneChar ----

CLinkableTextLayer::CLinkableOneChar::CLinkableOneChar(CLinkableTextLayer& layer, uint16_t code, bool isRuby)
    : COneChar(layer, code, isRuby), m_mode(layer.m_linkColorMode) {
    const std::shared_ptr<IGraphicsRenderer>& renderer = layer.GetTextRenderer();
    if (!layer.m_linkOpen || !renderer) return;
    const CProperty& property = layer.GetProperty();
    if (m_mode == kLinkGlow) {
        // An opaque white cell that also covers the spacing above the glyph.
        const float height =
            isRuby ? static_cast<float>(property.rubysize) + property.spacetop + static_cast<float>(property.rubyshadow) +
                         2.0f * static_cast<float>(property.rubyoutline)
                   : static_cast<float>(property.size) + property.spacemiddle + static_cast<float>(property.shadow) +
                         2.0f * static_cast<float>(property.outline) + property.spacebottom;
        std::shared_ptr<ISurface> cell = renderer->CreateSurface();
        if (!cell || cell->Create(CeilToPixels(GetAdvance()), CeilToPixels(height),
                                  kFormatAlpha, 0)) {
            return;  // a glyph without width has no highlight
        }
        cell->MarkDirty();
        cell->Fill(0xFFFFFFFFu);
        cell->ExtendEdges();
        m_highlight = renderer->CreateLayer();
        m_highlight->SetSurface(cell);
        m_highlight->SetY(isRuby ? -property.spacetop : -property.spacemiddle);
        m_highlight->SetAlpha(0.0f);
        m_highlight->SetLayerMode(kLayerAdd);
    } else {
        const std::shared_ptr<CFontRenderer>& fonts = layer.GetFontRenderer();
        if (!fonts) return;
        const Colors& colors = layer.m_linkColors;
        auto color = [&colors](size_t i) { return i < colors.size() ? colors[i] : 0u; };
        const CFontRenderer::CClippedSurface cell = fonts->RenderChar(code, color(0), color(1), color(2));
        if (!cell.surface) return;  // neither clickable nor highlighted
        m_highlight = renderer->CreateLayer();
        m_highlight->SetSurface(cell.surface);
        m_highlight->SetClipRect(cell.rect);
        m_highlight->SetLayerMode(static_cast<int>(property.layermode));
    }
    BindHandlers();
}

CLinkableTextLayer::CLinkableOneChar::~CLinkableOneChar() {
    if (m_mode == kLinkGlow && m_highlightTween != kNoTween) StopTween(m_highlightTween);
}

std::unique_ptr<IDisplayObject> CLinkableTextLayer::CLinkableOneChar::Clone(bool deep) {
    if (!deep) return std::unique_ptr<CLinkableOneChar>(new CLinkableOneChar());
    std::unique_ptr<CLinkableOneChar> clone(new CLinkableOneChar(*this));
    clone->CloneSprite();
    // The highlight and its glow move to the copy, whose links take them over;
    // its handlers follow, unless the links were disabled.
    m_highlight.reset();
    m_highlightTween = kNoTween;
    if (clone->m_highlight && clone->m_highlight->GetHandler(ILayer::kEventClick)) clone->BindHandlers();
    return clone;
}

void CLinkableTextLayer::CLinkableOneChar::BindHandlers() {
    m_highlight->SetHandler(ILayer::kEventClick, [this] { OnClick(); });
    m_highlight->SetHandler(ILayer::kEventRollover, [this] { OnRollover(); });
    m_highlight->SetHandler(ILayer::kEventRollout, [this] { OnRollout(); });
}

uint32_t CLinkableTextLayer::CLinkableOneChar::GetChangeFlags() {
    return COneChar::GetChangeFlags() | (m_highlight && ShowsContent(*this) ? m_highlight->GetChangeFlags() : 0);
}

void CLinkableTextLayer::CLinkableOneChar::ClearChangeFlags() {
    COneChar::ClearChangeFlags();
    if (m_highlight) m_highlight->ClearChangeFlags();
}

// The highlight's own update pass makes its pointer tests.
void CLinkableTextLayer::CLinkableOneChar::OnUpdate(const CMatrix2D& world, float alpha, uint32_t bits) {
    COneChar::OnUpdate(world, alpha, bits);
    if (m_highlight) m_highlight->Update(world, alpha);
}

void CLinkableTextLayer::CLinkableOneChar::Draw(const CMatrix2D& world, float alpha, uint32_t bits) {
    const bool highlighted = m_highlightTween != kNoTween;
    if (!highlighted || m_mode == kLinkGlow) COneChar::Draw(world, alpha, bits);
    if (m_highlight && (highlighted || m_mode == kLinkGlow)) m_highlight->Render(world, alpha);
}

void CLinkableTextLayer::CLinkableOneChar::Enable() {
    if (m_highlight) BindHandlers();
}

void CLinkableTextLayer::CLinkableOneChar::Disable() {
    m_clicked = m_hovered = false;
    if (m_mode == kLinkGlow && m_highlightTween != kNoTween) StopTween(m_highlightTween);
    if (!m_highlight) return;
    if (m_mode == kLinkGlow) m_highlight->SetAlpha(0.0f);
    for (int kind : {ILayer::kEventClick, ILayer::kEventRollover, ILayer::kEventRollout})
        m_highlight->SetHandler(kind, ILayer::Handler());
}

void CLinkableTextLayer::CLinkableOneChar::HighlightOn() {
    if (m_mode == kLinkGlow && m_highlightTween != kNoTween) StopTween(m_highlightTween);
    if (!m_highlight) return;
    if (m_mode != kLinkGlow) {
        m_highlightTween = 1;
        return;
    }
    ILayer* highlight = m_highlight.get();
    auto glow = std::make_unique<TTween<float>>([highlight](float value) { highlight->SetAlpha(value); }, 0.0f,
                                                kGlowAlpha, kGlowTime);
    glow->SetYoyo(-1);  // back and forth until HighlightOff
    m_highlightTween = RegisterTween(std::move(glow));
}

void CLinkableTextLayer::CLinkableOneChar::HighlightOff() {
    if (m_mode != kLinkGlow) {
        m_highlightTween = kNoTween;
        return;
    }
    // One more turn while rising, none while falling: the glow ends at 0.
    if (auto* glow = dynamic_cast<TTween<float>*>(FindTween(m_highlightTween))) glow->SetYoyo(glow->IsReversed() ? 0 : 1);
}

}  // namespace velmora
