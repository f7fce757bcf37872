// Intermediate rendering of containers: the children are composed into one
// off-screen image, redrawn only when the group changed, and that image is
// drawn with the container's own mode, filters, shader, mask and alpha.
#include "display/layer_set.h"
#include "display/graphics_renderer.h"
#include "display/surface.h"
#include "resources/float_to_int.h"

namespace velmora {
namespace {

bool HasClip(const FloatRect& clip) { return clip.GetWidth() > 0.0f && clip.GetHeight() > 0.0f; }

}  // namespace

void CLayerSet::SetIntermediateRender(bool on) {
    if (m_kind != kContainer || !m_renderer) return;
    if (on == static_cast<bool>(m_intermediate[kCurrentImage])) return;
    if (on) {
        std::shared_ptr<ILayer> image = m_renderer->CreateLayer();
        if (!image) return;
        m_intermediate[kCurrentImage] = image;
        m_intermediate[kBackImage] = image;  // shared until a back page is composed on its own
    } else {
        m_intermediate[kCurrentImage].reset();
        m_intermediate[kBackImage].reset();
    }
    AddChangeFlags(kChangeContent);
}

// The surfaces are dropped here and made in the new format by the next draw.
void CLayerSet::SetIntermediateRenderMode(int format) {
    if (format == m_intermediateFormat) return;
    m_intermediateFormat = format;
    const std::shared_ptr<ILayer>& current = m_intermediate[kCurrentImage];
    if (!current) return;
    current->SetSurface(nullptr);
    const std::shared_ptr<ILayer>& back = m_intermediate[kBackImage];
    if (back && back != current) back->SetSurface(nullptr);
    AddChangeFlags(kChangeContent);
}

void CLayerSet::UpdateIntermediate(const CMatrix2D& world, float alpha) {
    const bool back = m_backPageMode;
    const uint32_t bit = back ? kRedrawBack : kRedrawCurrent;
    if (!(m_redrawBits & bit) && HasChanges(back)) m_redrawBits |= bit;
    const std::shared_ptr<ILayer> image = m_intermediate[back ? kBackImage : kCurrentImage];
    if (image) image->Update(world, alpha);
}

void CLayerSet::DrawIntermediate(const CMatrix2D& world, float alpha) {
    const bool back = m_backPageMode;
    const std::shared_ptr<ILayer> page = m_pages[back ? m_backPage : m_currentPage];
    const uint32_t bit = back ? kRedrawBack : kRedrawCurrent;
    const size_t slot = back ? kBackImage : kCurrentImage;
    if (!m_intermediate[slot]) return;
    const bool redraw = (m_redrawBits & bit) || (page->GetChangeFlags() & kChangeContent) ||
                        m_intermediate[slot]->GetChangeFlags() != 0 || HasChanges(back);
    if (redraw && !ComposeIntermediate(*page)) return;  // no surface: nothing this frame
    // On every draw, so that a change of the container's look shows at once.
    const std::shared_ptr<ILayer> image = m_intermediate[slot];  // held: a handler may turn the image off
    image->SetLayerMode(page->GetLayerMode());
    image->SetNegative(page->GetNegative());
    image->SetGrayscale(page->GetGrayscale());
    image->SetColorMultiply(page->GetColorMultiply());
    image->SetShader(page->GetShader());
    image->SetShaderConstants(page->GetShaderConstants());
    image->SetShaderTextures(page->GetShaderTextures());
    image->Render(world, alpha);
}

bool CLayerSet::ComposeIntermediate(ILayer& page) {
    const bool back = m_backPageMode;
    if (back) {
        m_redrawBits &= ~kRedrawBack;
    } else {
        m_redrawBits &= ~kRedrawCurrent;
        if (m_backMap == m_currentMap) m_redrawBits &= ~kRedrawBack;  // both show the same children
    }

    // Where the image stands in the container and how large it is.
    float ox = 0.0f, oy = 0.0f;
    int width = 0, height = 0;
    const FloatRect clip = page.GetClipRect();
    if (m_mask) {
        width = m_mask->GetWidth(), height = m_mask->GetHeight();
    } else if (HasClip(clip)) {
        ox = clip.GetLeft(), oy = clip.GetTop();
        width = CeilToPixels(clip.GetWidth()), height = CeilToPixels(clip.GetHeight());
    } else {
        FloatRect bounds;  // all zero: the container's origin is always inside
        if (back) {
            UnionBackPageBounds(bounds, CMatrix2D(), true);
        } else {
            UnionTransformedBounds(bounds, CMatrix2D(), true);
        }
        ox = bounds.GetLeft(), oy = bounds.GetTop();
        width = CeilToPixels(bounds.GetWidth()), height = CeilToPixels(bounds.GetHeight());
    }

    // The back page gets an image of its own, so that the current one stays for a transition.
    if (back && m_intermediate[kBackImage] == m_intermediate[kCurrentImage]) {
        std::shared_ptr<ILayer> image = m_renderer->CreateLayer();
        if (!image) return false;
        m_intermediate[kBackImage] = std::move(image);
    }
    const std::shared_ptr<ILayer> image = m_intermediate[back ? kBackImage : kCurrentImage];

    std::shared_ptr<ISurface> surface = image->GetSurface();
    const bool remake = !surface || (m_mask ? surface->GetWidth() != width || surface->GetHeight() != height
                                            : surface->GetWidth() < width || surface->GetHeight() < height);
    if (remake) {
        if (!surface) surface = m_renderer->CreateSurface();
        if (!surface) return false;
        if (surface->Create(width, height, m_intermediateFormat, kSurfaceRenderTarget) &&
            surface->Create(width, height, m_intermediateFormat, 0)) {
            return false;
        }
        image->SetSurface(surface);
    }

    ISurface* const savedTarget = m_renderer->GetRenderTarget();
    const int savedState = m_renderer->GetRenderState();
    m_renderer->SetRenderTarget(surface.get());
    m_renderer->SetRenderState(1);  // the first child drawn replaces the old picture
    CMatrix2D matrix;
    matrix.Translate(-ox, -oy);
    for (const auto& child : SnapshotChildren(back)) {
        if (back) {
            child->RenderBackPage(matrix, 1.0f);
        } else {
            child->Render(matrix, 1.0f);
        }
    }
    // No child drew (all hidden, transparent or collapsed, or none): the
    // surface would keep uninitialised memory or the last picture.
    if (m_renderer->GetRenderState() == 1) surface->Clear();
    surface->MarkDirty();
    surface->ExtendEdges();
    m_renderer->SetRenderTarget(savedTarget);
    m_renderer->SetRenderState(savedState);
    image->AddChangeFlags(kChangeContent);  // a resampled copy of the old picture is stale

    if (HasClip(clip)) {
        image->SetX(0.0f);
        image->SetY(0.0f);
        image->SetClipRect(m_mask ? clip : FloatRect(0.0f, 0.0f, clip.GetWidth(), clip.GetHeight()));
    } else {
        image->SetX(ox);
        image->SetY(oy);
        image->SetClipRect(FloatRect());
    }
    image->SetMask(m_mask);
    return true;
}

}  // namespace velmora
