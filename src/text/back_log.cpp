// The back-log's pages: recording them, replaying their tags into a text
// layer, and the page view that turns through them one at a time.
#include "text/back_log.h"

#include <algorithm>
#include <utility>

#include "text/text_line.h"

namespace velmora {
namespace {

bool HasAttribute(const CScriptBlock& tag, const std::string& key) { return tag.GetAttributes().count(key) != 0; }

// The layer's style with the tag's font attributes over it.
CFontProperty StyleOf(CTextLayer& layer, const CScriptBlock& tag, bool scrollView) {
    CFontProperty property;
    // Only the CTextLayer::CProperty part of the result is taken from the layer; ParseTag then
    // overrides whatever font attributes the tag carries.
    static_cast<CTextLayer::CProperty&>(property) = layer.GetProperty();
    property.ParseTag(tag.GetAttributes());
    // The scroll view stacks pages itself, so each style loses its top offset there.
    if (scrollView) property.top = 0.0f;
    return property;
}

void TakeStyle(CTextLayer& layer, const CFontProperty& property) {
    // The assignment goes through the CTextLayer::CProperty view, so only that part of the font
    // property reaches the layer.
    layer.GetProperty() = static_cast<const CTextLayer::CProperty&>(property);
}

// The bounding box of the lines, each line's rectangle in the layer's coordinates.
FloatRect LinesBounds(CTextLayer& layer) {
    // Lines must be laid out before their sizes and transforms are read.
    layer.Layout();
    bool any = false;
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    for (const auto& line : layer.GetLines()) {
        if (line->GetLineWidth() <= 0.0f || line->GetLineHeight() <= 0.0f) continue;  // no glyph to bound
        CMatrix2D local;
        line->ApplyLocalTransform(local);
        const FloatRect rect(0.0f, 0.0f, line->GetLineWidth(), line->GetLineHeight());
        for (const FloatPoint& p : TransformRectToPolygon(rect, local)) {
            // The first corner seen sets all four extremes; `any` then switches to widening them.
            minX = any ? std::min(minX, p.GetX()) : p.GetX();
            maxX = any ? std::max(maxX, p.GetX()) : p.GetX();
            minY = any ? std::min(minY, p.GetY()) : p.GetY();
            maxY = any ? std::max(maxY, p.GetY()) : p.GetY();
            any = true;
        }
    }
    // One pixel is added to each extent; when no line has a size, the result is a 1-by-1 rect at
    // the origin.
    return FloatRect(minX, minY, maxX - minX + 1.0f, maxY - minY + 1.0f);
}

// The "/font" tags that close a font opened before the page; after a
// "fontinit" none can.
size_t CountOuterCloses(const CBackLog::TagList& tags) {
    int32_t depth = 0;
    size_t closes = 0;
    // Example: "/font", "font", "/font", "/font" gives closes 1, depth 1, depth 0, closes 2, so 2
    // is returned.
    for (const CScriptBlock& tag : tags) {
        if (tag.GetName() == "fontinit") break;
        if (tag.GetName() == "font") {
            ++depth;
        } else if (tag.GetName() == "/font") {
            if (depth == 0) ++closes;
            else --depth;
        }
    }
    return closes;
}

}  // namespace

// The prototype takes the message layer's style and tables but not its page: a
// deep copy would take the page's links (and their highlights) away from it,
// and its text would show under every replayed page.
CBackLog::CBackLog(std::shared_ptr<IGraphicsRenderer> renderer, CLinkableTextLayer* messageLayer, SHost host)
    : CLayer(std::move(renderer)), m_host(std::move(host)) {
    // Without a message layer there is no prototype.
    if (!messageLayer) return;
    m_prototype = std::make_shared<CLinkableTextLayer>(messageLayer->GetFontRenderer(), messageLayer->GetTextRenderer());
    m_prototype->SetCharset(messageLayer->GetCharset());
    m_prototype->SetProhibitChars(messageLayer->GetProhibitHead(), messageLayer->GetProhibitFoot());
    m_prototype->GetProperty() = messageLayer->GetProperty();
}

CBackLog::~CBackLog() = default;

// ---- recording ----

void CBackLog::AddPage(CTextLayer& messageLayer, const FontList& fontStack, const TagList& tags, bool includeFonts,
                       const std::string& annotation) {
    const auto isPrint = [](const CScriptBlock& tag) { return tag.GetName() == "print"; };
    // A page that printed nothing is not recorded.
    if (std::none_of(tags.begin(), tags.end(), isPrint)) return;
    // The oldest page is dropped before the push, so the count never goes above kMaxPages.
    if (m_pages.size() >= kMaxPages) DropOldestPage();

    CPage page;
    const FloatRect bounds = LinesBounds(messageLayer);
    // right and bottom hold the bounds' width and height, not their edge coordinates.
    page.right = bounds.GetRight() - bounds.GetLeft();
    page.bottom = bounds.GetBottom() - bounds.GetTop();
    page.annotation = annotation;
    m_pages.push_back(std::move(page));
    // m_pages, m_pageFonts and m_pageTags stay parallel: one index names the same page in all
    // three.
    m_pageFonts.emplace_back();

    TagList kept;
    if (includeFonts) {
        kept = tags;
        if (!fontStack.empty()) {
            // The current font plus one more for each outer close, capped by the stack. Example: a
            // stack of 3 and one outer close gives the last 2 entries, so replay can pop back to
            // the font the page closes into.
            const size_t count = std::min(CountOuterCloses(tags) + 1, fontStack.size());
            m_pageFonts.back().assign(fontStack.end() - static_cast<std::ptrdiff_t>(count), fontStack.end());
        }
    } else {
        // Without fonts, every font tag goes, so replay shows the layer's own style throughout.
        for (const CScriptBlock& tag : tags) {
            const std::string& name = tag.GetName();
            if (name != "fontinit" && name != "font" && name != "/font") kept.push_back(tag);
        }
    }
    // Each print tag of the page carries the annotation.
    if (!annotation.empty())
        for (CScriptBlock& tag : kept)
            if (isPrint(tag)) tag.SetAttribute("annotation", annotation);
    m_pageTags.push_back(std::move(kept));
}

// The oldest page goes; a running scroll view keeps pointing at the same pages.
void CBackLog::DropOldestPage() {
    // The page is hidden while its index is still 0, before the deques shift.
    HidePage(0);
    m_pages.pop_front();
    m_pageFonts.pop_front();
    m_pageTags.pop_front();
    // A negative first index means neither view is open.
    if (m_firstShown < 0) return;
    // The index moves down with the pages so it keeps naming the same page; a view on the dropped
    // page moves to the new oldest one.
    m_firstShown = std::max(m_firstShown - 1, 0);
    if (m_boundLayer) return;  // the page view's page number
    // Only the scroll view tracks a last page and a count of placed pages.
    m_lastShown -= 1;
    if (m_placedCount > 0) --m_placedCount;
    if (m_lastShown < m_firstShown) ResetScrollView();  // every displayed page went: start again
}

// ---- replay ----

void CBackLog::RenderPage(const std::shared_ptr<CLinkableTextLayer>& layer, const FontList& fonts, const TagList& tags,
                          bool scrollView) {
    if (!layer) return;
    FontList stack = fonts;
    // The recorded fonts are copied, so zeroing their tops leaves the log unchanged.
    if (scrollView)
        for (CFontProperty& font : stack) font.top = 0.0f;
    if (!stack.empty()) TakeStyle(*layer, stack.back());

    bool inRuby = false;
    std::string rubyBase, rubyText;
    const auto popFont = [&] {
        // The bottom entry is never popped, so a stray "/font" keeps the page's base style.
        if (stack.size() < 2) return;
        stack.pop_back();
        TakeStyle(*layer, stack.back());
    };
    for (const CScriptBlock& tag : tags) {
        const std::string& name = tag.GetName();
        if (name == "print") {
            // Text inside a ruby is gathered and put out whole at "/ruby".
            if (inRuby) rubyBase += tag.GetAttribute("data");
            else (void)layer->Print(tag.GetAttribute("data").c_str());
        } else if (name == "rt") {
            // A blank line is omitted only when the attribute is present and not "0".
            layer->NewLine(HasAttribute(tag, "omitblankline") && tag.GetAttribute("omitblankline") != "0");
        } else if (name == "font") {
            const CFontProperty property = StyleOf(*layer, tag, scrollView);
            const std::string& exclude = tag.GetAttribute("exclude_backlog");
            // An excluded font is still pushed, so its "/font" pops the right entry.
            if (exclude.empty() || exclude == "0") TakeStyle(*layer, property);
            stack.push_back(property);
        } else if (name == "/font") {
            popFont();
        } else if (name == "fontinit") {
            // The engine records it with the default font it went back to.
            const CFontProperty property = StyleOf(*layer, tag, scrollView);
            TakeStyle(*layer, property);
            // "fontinit" collapses the stack to that one style.
            stack.assign(1, property);
        } else if (name == "ruby") {
            // A nested "ruby" is ignored, and so is a "/ruby" without one.
            if (inRuby) continue;
            rubyBase.clear();
            rubyText = tag.GetAttribute("text");
            inRuby = true;
        } else if (name == "/ruby") {
            if (!inRuby) continue;
            (void)layer->PutText(rubyBase.c_str(), rubyText.c_str());
            inRuby = false;
        } else if (name == "voice") {
            const CFontProperty property = StyleOf(*layer, tag, scrollView);
            TakeStyle(*layer, property);
            stack.push_back(property);
            // The link callback plays this page's voice tag and turns links back on; a voice font
            // is pushed so "/voice" can pop it.
            const std::weak_ptr<CLinkableTextLayer> target = layer;  // the link lives in the layer: no cycle
            layer->BeginLink(
                [host = m_host, voice = tag, target] {
                    OnVoiceClick(host, voice, target);
                    return false;
                },
                {}, {});
        } else if (name == "/voice") {
            layer->EndLink();
            popFont();
        }
    }
    layer->FinishInTweensAndReset();
}

void CBackLog::OnVoiceClick(const SHost& host, CScriptBlock voice, const std::weak_ptr<CLinkableTextLayer>& layer) {
    // Either step is skipped when the host has no player or the layer is gone.
    if (host.playVoice) host.playVoice(voice);
    if (const auto shown = layer.lock()) shown->EnableLinks();
}

// ---- page view ----

bool CBackLog::Open(std::shared_ptr<CLinkableTextLayer> layer) {
    // True means nothing opened: no layer or no recorded page.
    if (!layer || m_pages.empty()) return true;
    // Both views use m_firstShown, so a running scroll view is reset first.
    if (!m_boundLayer) ResetScrollView();  // both views keep their page in m_firstShown
    m_boundLayer = std::move(layer);
    // The page view opens on the newest page.
    m_firstShown = static_cast<int32_t>(m_pages.size()) - 1;
    const auto index = static_cast<size_t>(m_firstShown);
    RenderPage(m_boundLayer, m_pageFonts[index], m_pageTags[index], false);
    m_boundLayer->TweenNewChars(GetTweens(kDownIn), true);
    return false;
}

bool CBackLog::Scroll(bool back, bool forward) {
    if (!m_boundLayer) return true;
    if (back) {
        // At the first page, going back turns nothing but still reports success.
        if (m_firstShown > 0) TurnPage(-1, kDownOut, kDownIn);
        return false;
    }
    if (forward) {
        // At the last page, forward returns true and the page stays.
        if (m_firstShown >= static_cast<int32_t>(m_pages.size()) - 1) return true;
        TurnPage(1, kUpOut, kUpIn);
    }
    return false;
}

void CBackLog::TurnPage(int32_t step, TweenKind out, TweenKind in) {
    // The shown characters tween out before the next page is rendered over them.
    m_boundLayer->TweenAllChars(GetTweens(out));
    m_firstShown += step;
    const auto index = static_cast<size_t>(m_firstShown);
    RenderPage(m_boundLayer, m_pageFonts[index], m_pageTags[index], false);
    m_boundLayer->TweenNewChars(GetTweens(in), true);
}

void CBackLog::Close() {
    // Without a page view, closing resets the scroll view instead.
    if (!m_boundLayer) return ResetScrollView();
    m_boundLayer->TweenAllChars(GetTweens(kUpOut));
    m_boundLayer.reset();
    m_firstShown = -1;
}

void CBackLog::ResetViews() {
    if (m_boundLayer) {
        m_boundLayer.reset();
        m_firstShown = -1;
    }
    ResetScrollView();
}

void CBackLog::Clear() {
    // The views are closed before the pages they index go.
    if (m_boundLayer) Close();
    ResetScrollView();
    m_pages.clear();
    m_pageFonts.clear();
    m_pageTags.clear();
}

}  // namespace velmora
