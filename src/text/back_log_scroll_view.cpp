// The back-log's scroll view: every page stacked in one column inside the
// back-log's own layer, only the pages in the visible part of the screen
// replayed into copies of the message layer, scrolled by the layer's y.
#include <algorithm>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include "display/graphics_renderer.h"
#include "text/back_log.h"
#include "text/text_line.h"

namespace velmora {
namespace {

namespace bg = boost::geometry;
using Point = bg::model::d2::point_xy<float>;
using Polygon = bg::model::polygon<Point>;
using Box = bg::model::box<Point>;

Polygon ToPolygon(const FloatPolygon& ring) {
    Polygon polygon;
    for (const FloatPoint& p : ring) bg::append(polygon.outer(), Point(p.GetX(), p.GetY()));
    bg::correct(polygon);  // the ring's turn depends on the matrix; the test needs the library's order
    return polygon;
}

bool Intersects(const Polygon& visible, const CBackLog::CPage& page) {
    const Box box(Point(page.placed[0], page.placed[1]), Point(page.placed[2], page.placed[3]));
    return bg::intersects(visible, box);
}

}  // namespace

void CBackLog::SetY(float value) {
    if (m_scrollLimit >= 0.0f) return;  // the pages fit: the column does not move
    const float y = GetY();
    if (value > y) value = std::min(value, 0.0f);
    else if (value < y) value = std::max(value, m_scrollLimit);
    if (value != y) CLayer::SetY(value);
}

void CBackLog::ResetScrollView() {
    if (m_firstShown >= 0 && !m_boundLayer)
        for (int32_t i = m_firstShown; i <= m_lastShown && i < static_cast<int32_t>(m_pages.size()); ++i)
            HidePage(static_cast<size_t>(i));
    m_firstShown = m_lastShown = -1;
    m_scrollLimit = 0.0f;
    m_placedCount = 0;
}

void CBackLog::PlacePages() {
    float d = m_marginTop;
    for (CPage& page : m_pages) {
        page.offset = d;
        page.placed = {page.left, page.top + d, page.right, page.bottom + d};
        d += page.bottom - page.top + 1.0f + m_marginMiddle;
    }
    m_contentHeight = d + m_marginBottom;
    m_placedCount = m_pages.size();
}

void CBackLog::ShowPage(size_t index) {
    CPage& page = m_pages[index];
    if (!m_prototype) return;
    std::unique_ptr<IDisplayObject> copy = m_prototype->Clone(true);
    auto* text = dynamic_cast<CLinkableTextLayer*>(copy.get());
    if (!text) return;
    copy.release();
    page.layer.reset(text);
    RenderPage(page.layer, m_pageFonts[index], m_pageTags[index], true);
    text->SetY(page.offset);
}

void CBackLog::HidePage(size_t index) {
    if (!m_pages[index].layer) return;
    m_pages[index].layer.reset();
    AddChangeFlags(kChangeContent);  // no layer is left to say the column changed
}

void CBackLog::UpdatePages(const CMatrix2D& world, float alpha) {
    if (m_boundLayer) return;  // the page view holds m_firstShown
    // The logical screen in the back-log's coordinates: the output less the
    // centring margins, far edges included as in every rectangle of the scene.
    const std::shared_ptr<IGraphicsRenderer>& renderer = GetRenderer();
    const FloatPoint margins = m_host.stageMargins ? m_host.stageMargins() : FloatPoint();
    const float width = renderer ? static_cast<float>(renderer->GetWidth()) : 0.0f;
    const float height = renderer ? static_cast<float>(renderer->GetHeight()) : 0.0f;
    const FloatRect output(margins.GetX(), margins.GetY(), width - 2.0f * margins.GetX(),
                           height - 2.0f * margins.GetY());
    FloatPolygon ring = TransformRectToPolygon(output, CMatrix2D::InverseOf(world));

    if (m_firstShown == -1 && m_lastShown == -1) {
        if (m_pages.empty()) return;
        m_firstShown = m_lastShown = static_cast<int32_t>(m_pages.size()) - 1;
        PlacePages();
        ShowPage(m_pages.size() - 1);
        float top = ring.front().GetY(), bottom = top;
        for (const FloatPoint& p : ring) top = std::min(top, p.GetY()), bottom = std::max(bottom, p.GetY());
        m_scrollLimit = bottom - top + 1.0f - m_contentHeight;
        const float before = GetY();
        SetY(m_scrollLimit);  // to the bottom
        if (GetY() != before) {
            // Moved within its own pass: the matrix follows now, since the
            // change bit this sets is cleared with the ones the pass consumed.
            UpdateWorldMatrix();
            for (FloatPoint& p : ring) p.SetY(p.GetY() + before - GetY());
        }
    }
    if (m_firstShown < 0 || m_lastShown < m_firstShown) return;  // the page view's page, not a range
    const Polygon visible = ToPolygon(ring);
    const auto intersects = [&](int32_t i) { return Intersects(visible, m_pages[static_cast<size_t>(i)]); };

    // Shrink: pages that left the area give their layers back.
    while (m_firstShown < m_lastShown && !intersects(m_firstShown)) HidePage(static_cast<size_t>(m_firstShown++));
    while (m_lastShown > m_firstShown && !intersects(m_lastShown)) HidePage(static_cast<size_t>(m_lastShown--));
    if (!intersects(m_firstShown)) {
        // The area jumped past every displayed page: the first page in it takes over.
        for (int32_t i = 0; i < static_cast<int32_t>(m_placedCount); ++i) {
            if (!intersects(i)) continue;
            HidePage(static_cast<size_t>(m_firstShown));
            m_firstShown = m_lastShown = i;
            ShowPage(static_cast<size_t>(i));
            break;
        }
    }
    // Grow: pages that entered it are replayed. Pages added since the view
    // started have no place yet and wait for the next start.
    while (m_firstShown > 0 && intersects(m_firstShown - 1)) ShowPage(static_cast<size_t>(--m_firstShown));
    while (m_lastShown + 1 < static_cast<int32_t>(m_placedCount) && intersects(m_lastShown + 1))
        ShowPage(static_cast<size_t>(++m_lastShown));

    for (int32_t i = m_firstShown; i <= m_lastShown; ++i)
        if (const auto& layer = m_pages[static_cast<size_t>(i)].layer) layer->Update(GetWorldMatrix(), alpha);
}

void CBackLog::DrawPages(const CMatrix2D& world, float alpha) {
    if (m_firstShown < 0 || m_lastShown < m_firstShown || m_boundLayer) return;
    for (int32_t i = m_firstShown; i <= m_lastShown && i < static_cast<int32_t>(m_pages.size()); ++i)
        if (const auto& layer = m_pages[static_cast<size_t>(i)].layer) layer->Render(world, alpha);
}

uint32_t CBackLog::GetChangeFlags() {
    uint32_t bits = CLayer::GetChangeFlags();
    if (!ShowsContent(*this) || m_boundLayer) return bits;
    for (const CPage& page : m_pages)
        if (page.layer) bits |= page.layer->GetChangeFlags();
    return bits;
}

void CBackLog::ClearChangeFlags() {
    CLayer::ClearChangeFlags();
    for (const CPage& page : m_pages)
        if (page.layer) page.layer->ClearChangeFlags();
}

}  // namespace velmora
