// Software drawing of image layers: the rule-image transition alpha, the copy
// of the surface resampled through the world matrix (kept between frames),
// and its blend into the renderer's target.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "display/blit_rect.h"
#include "display/layer.h"
#include "display/layer_blend.h"
#include "display/pixel_routines.h"
#include "display/graphics_renderer.h"
#include "display/surface.h"

namespace velmora {
namespace {

constexpr int kFarAway = 1 << 30;  // where a position that is not a number, or beyond any target, goes

// Rounded down; NaN and huge values land far outside any target.
int FloorToInt(float value) {
    if (!(value > -kFarAway)) return -kFarAway;
    if (!(value < kFarAway)) return kFarAway;
    return static_cast<int>(std::floor(value));
}

// Rounded up; NaN and huge values land far outside any target, as FloorToInt's do.
int CeilToInt(double value) {
    if (!(value > -kFarAway)) return -kFarAway;
    if (!(value < kFarAway)) return kFarAway;
    return static_cast<int>(std::ceil(value));
}

// No scale, turn or mirror: the picture is only moved.
bool IsTranslationOnly(const CMatrix2D& m) { return m[0] == 1.0f && m[1] == 0.0f && m[3] == 0.0f && m[4] == 1.0f; }

// The pixels from first to last, both included, held to int: corners rounded
// to -kFarAway and kFarAway are further apart than an int counts.
int SpanOf(int first, int last) {
    return static_cast<int>(std::min<int64_t>(int64_t{last} - first + 1, std::numeric_limits<int>::max()));
}

// 16.16 fixed point, truncated; 64 bits so that the inverse of a tiny scale cannot overflow.
int64_t ToFixed(double value) {
    const double scaled = value * 65536.0;
    constexpr double kLimit = 140737488355328.0;  // 2^47
    if (!(scaled > -kLimit)) return -static_cast<int64_t>(kLimit);
    if (!(scaled < kLimit)) return static_cast<int64_t>(kLimit);
    return static_cast<int64_t>(scaled);
}

// Opacity 0..255 of the accumulated alpha; alpha above 1 counts as 1.
int OpacityOf(float alpha) {
    const float opacity = std::floor(alpha * 255.0f + 0.5f);
    return opacity >= 255.0f ? 255 : static_cast<int>(opacity);
}

// The transition alpha of mask value m: opaque up to step − vague, clear
// from step + vague, a ramp in between. Vague 0 is a hard edge and divides by nothing.
uint8_t TransitionAlpha(int m, int vague, int step) {
    const int64_t s = step, v = vague;
    if (m <= s - v) return 255;
    if (m >= s + v) return 0;
    const float ramp = std::floor(static_cast<float>(s + v - m) * (256.0f / (2.0f * static_cast<float>(v))));
    return static_cast<uint8_t>(std::min(ramp, 255.0f));  // float rounding must not wrap to 0
}

// The bilinear weights of the fractions fx, fy (0..255): w00, w10, w01, w11,
// out of 65536 together, and one rounding of their sum, so that a flat area
// keeps its colour and alpha exactly at every scale (weights that each lost
// their own remainder made a flat colour two or three levels darker).
struct Weights {
    int w00, w10, w01, w11;
    Weights(int fx, int fy)
        : w00((256 - fx) * (256 - fy)), w10(fx * (256 - fy)), w01((256 - fx) * fy), w11(fx * fy) {}
    int Mix(int p00, int p10, int p01, int p11) const {
        return (w00 * p00 + w10 * p10 + w01 * p01 + w11 * p11 + 32768) >> 16;
    }
};

// The rows of a surface, read once per rebuild.
std::vector<const uint8_t*> RowsOf(ISurface& surface) {
    std::vector<const uint8_t*> rows(static_cast<size_t>(std::max(surface.GetHeight(), 0)));
    for (int y = 0; y < surface.GetHeight(); ++y) rows[y] = surface.GetRow(y);
    return rows;
}

}  // namespace

void CLayer::BuildMaskTransition() {
    if (!m_mask || m_maskTransitionVague < 0) return;
    if (!m_maskTransitionSurface) {
        if (!m_renderer || !(m_maskTransitionSurface = m_renderer->CreateSurface())) return;
    }
    ISurface& alpha = *m_maskTransitionSurface;
    const int width = m_mask->GetWidth(), height = m_mask->GetHeight();
    if (alpha.GetWidth() != width || alpha.GetHeight() != height) {
        if (alpha.Create(width, height, kFormat8Bit, 0) && alpha.Create(width, height, kFormatAlpha, 0)) return;
    }
    uint8_t table[256];
    for (int m = 0; m < 256; ++m) table[m] = TransitionAlpha(m, m_maskTransitionVague, m_maskTransitionStep);
    alpha.MarkDirty();
    if (width <= 0 || height <= 0 || alpha.GetFormat() == kFormatOpaque || !alpha.GetRow(0) || !m_mask->GetRow(0)) {
        return;
    }
    const int stride = alpha.GetBytesPerPixel(), offset = stride - 1;  // the byte itself, or the alpha byte
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = m_mask->GetRow(y);
        uint8_t* out = alpha.GetRow(y) + offset;
        for (int x = 0; x < width; ++x) out[x * stride] = table[in[x]];
    }
}

void CLayer::BuildTransformedSurface(const CMatrix2D& world, uint32_t bits, bool filter) {
    if (!m_surface || GetScaleX() <= 0.0f || GetScaleY() <= 0.0f || !GetVisible()) return;
    if (!m_copy.worldMatrixChanged && !(bits & kChangeContent)) return;
    const bool clipped = m_clipRect.GetWidth() != 0.0f && m_clipRect.GetHeight() != 0.0f;
    const auto [shownWidth, shownHeight] = ShownSize();
    // The target pixels whose centres the picture covers, from its outer
    // corners, so that a scaled picture reaches its edges as on the GPU; as
    // there, a centre on the left or top edge is covered and one on the right
    // or bottom edge is not, which is also where the samples below fall: a
    // picture at half a pixel loses no row. Rounded, not truncated toward
    // zero: a layer hanging off the left or top edge would lose a column or
    // row. In double precision, like the samples' start: a move by whole
    // pixels then moves both by exactly as much.
    const double tx = world[2], ty = world[5];
    double minX = tx, maxX = tx, minY = ty, maxY = ty;
    const std::pair<double, double> kFarCorners[] = {{shownWidth, 0.0}, {0.0, shownHeight}, {shownWidth, shownHeight}};
    for (const auto& [x, y] : kFarCorners) {
        const double cornerX = world[0] * x + world[1] * y + tx, cornerY = world[3] * x + world[4] * y + ty;
        minX = std::min(minX, cornerX), maxX = std::max(maxX, cornerX);
        minY = std::min(minY, cornerY), maxY = std::max(maxY, cornerY);
    }
    int left = CeilToInt(minX - 0.5), top = CeilToInt(minY - 0.5);
    int right = CeilToInt(maxX - 0.5) - 1, bottom = CeilToInt(maxY - 0.5) - 1;
    if (right < left || bottom < top) {  // thinner than a pixel: still one pixel, as drawn before
        right = std::max(right, left), bottom = std::max(bottom, top);
    }
    m_copy.bounds = IntRect(left, top, SpanOf(left, right), SpanOf(top, bottom));
    m_copy.worldMatrixChanged = false;

    if (!m_copy.stale && !(bits & kChangeContent) && m_copy.surface && CopyServesMove(world)) return;
    m_copy.stale = false;
    m_copy.matrix = world;
    if (IsTranslationOnly(world)) {
        if (!clipped && !m_mask) {
            m_copy.surface = m_surface;  // translated only: drawn straight from the surface
            return;
        }
        filter = false;
    }
    ISurface* target = m_renderer ? m_renderer->GetRenderTarget() : nullptr;
    const int targetRight = target ? target->GetWidth() - 1 : kFarAway;
    const int targetBottom = target ? target->GetHeight() - 1 : kFarAway;
    if (right < 0 || bottom < 0 || left > targetRight || top > targetBottom) {
        m_copy.stale = true;  // wholly outside: built when it comes in
        return;
    }
    // A copy cut at the target's edges is rebuilt at the next draw, when the layer may have moved.
    if (left < 0 || top < 0 || right > targetRight || bottom > targetBottom) m_copy.stale = true;
    left = std::max(left, 0), top = std::max(top, 0);
    right = std::min(right, targetRight), bottom = std::min(bottom, targetBottom);
    m_copy.bounds = IntRect(left, top, right - left + 1, bottom - top + 1);

    // Only 32-bit images are drawn; an 8-bit one gets no copy.
    std::shared_ptr<ISurface> copy = m_renderer ? m_renderer->CreateSurface() : nullptr;
    if (m_surface->GetBytesPerPixel() != 4 || !m_surface->GetRow(0) || !copy ||
        copy->Create(right - left + 1, bottom - top + 1, m_surface->GetFormat(), 0)) {
        m_copy.surface.reset();
        return;
    }
    m_copy.surface = copy;

    // The source area e..E, d..F.
    int areaLeft = 0, areaTop = 0, areaRight = m_surface->GetWidth() - 1, areaBottom = m_surface->GetHeight() - 1;
    // Each target pixel samples at its centre, in source coordinates whose
    // whole numbers are the source pixels' centres: the centre's offset from
    // the picture's origin, through the inverse's scale and turn.
    const double offsetX = left + 0.5 - tx, offsetY = top + 0.5 - ty;
    const CMatrix2D& inverse = m_inverseWorldMatrix;
    double startX = inverse[0] * offsetX + inverse[1] * offsetY - 0.5;
    double startY = inverse[3] * offsetX + inverse[4] * offsetY - 0.5;
    if (clipped) {
        // Positive edges are truncated, which is rounding down.
        if (m_clipRect.GetLeft() > 0.0f) areaLeft = FloorToInt(m_clipRect.GetLeft());
        if (m_clipRect.GetTop() > 0.0f) areaTop = FloorToInt(m_clipRect.GetTop());
        areaRight = std::min(areaRight, FloorToInt(std::trunc(m_clipRect.GetRight())));
        areaBottom = std::min(areaBottom, FloorToInt(std::trunc(m_clipRect.GetBottom())));
        startX += areaLeft, startY += areaTop;
    }
    const int64_t columnX = ToFixed(inverse[0]), columnY = ToFixed(inverse[3]);
    const int64_t rowX = ToFixed(inverse[1]), rowY = ToFixed(inverse[4]);
    int64_t rowStartX = ToFixed(startX), rowStartY = ToFixed(startY);

    // The mask, when one fits the image: the transition's alpha while a transition runs.
    ISurface* mask = m_maskTransitionVague >= 0 ? m_maskTransitionSurface.get() : m_mask.get();
    if (!m_mask || !mask || mask->GetWidth() != m_surface->GetWidth() || mask->GetHeight() != m_surface->GetHeight() ||
        mask->GetFormat() == kFormatOpaque || !mask->GetRow(0)) {
        mask = nullptr;
    }
    const std::vector<const uint8_t*> rows = RowsOf(*m_surface);
    const std::vector<const uint8_t*> maskRows = mask ? RowsOf(*mask) : std::vector<const uint8_t*>();
    const int maskStride = mask ? mask->GetBytesPerPixel() : 0, maskOffset = maskStride - 1;
    const auto maskAt = [&](int64_t x, int64_t y) { return maskRows[y][x * maskStride + maskOffset]; };

    copy->MarkDirty();
    for (int i = 0; i < copy->GetHeight(); ++i, rowStartX += rowX, rowStartY += rowY) {
        uint8_t* out = copy->GetRow(i);
        int64_t px = rowStartX, py = rowStartY;
        for (int j = 0; j < copy->GetWidth(); ++j, px += columnX, py += columnY, out += 4) {
            // Outside the picture when the centre falls beyond its edges, half a pixel past the edge pixels' centres.
            const int64_t half = 1 << 15;
            if (px < int64_t{areaLeft} * 65536 - half || px >= int64_t{areaRight} * 65536 + half ||
                py < int64_t{areaTop} * 65536 - half || py >= int64_t{areaBottom} * 65536 + half) {
                out[0] = out[1] = out[2] = out[3] = 0;
                continue;
            }
            if (!filter) {  // the source pixel the centre falls in
                const int64_t sx = (px + half) >> 16, sy = (py + half) >> 16;
                const uint8_t* p = rows[sy] + sx * 4;
                for (int c = 0; c < 4; ++c) out[c] = p[c];
                if (mask) out[3] = static_cast<uint8_t>((maskAt(sx, sy) + 1) * out[3] >> 8);
                continue;
            }
            // The four source pixels around the centre, the edge ones repeated beyond the edges.
            const int64_t fx0 = px >> 16, fy0 = py >> 16;
            const int64_t sx = std::max<int64_t>(fx0, areaLeft), sy = std::max<int64_t>(fy0, areaTop);
            const int64_t sx1 = std::min<int64_t>(fx0 + 1, areaRight), sy1 = std::min<int64_t>(fy0 + 1, areaBottom);
            const uint8_t* p00 = rows[sy] + sx * 4;
            const uint8_t* p10 = rows[sy] + sx1 * 4;
            const uint8_t* p01 = rows[sy1] + sx * 4;
            const uint8_t* p11 = rows[sy1] + sx1 * 4;
            const Weights weights(static_cast<int>((px >> 8) & 255), static_cast<int>((py >> 8) & 255));
            for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>(weights.Mix(p00[c], p10[c], p01[c], p11[c]));
            const int m = mask ? weights.Mix(maskAt(sx, sy), maskAt(sx1, sy), maskAt(sx, sy1), maskAt(sx1, sy1)) : 0;
            if (mask) out[3] = static_cast<uint8_t>((m + 1) * out[3] >> 8);
        }
    }
}

// A copy serves only the scale and turn it was made for, to the last bit: a
// parent's tween may end a hair's breadth from 1, within the tolerance that
// counts as no change of shape, and a copy resampled there would stay for
// good. A copy of whole pixels that is not resampled is the picture whatever
// its place; any other holds the picture at its place's fraction of a pixel
// (resampled, or cut to a fraction of a pixel), so it serves a move by whole
// pixels only: drawn elsewhere, it would show what no new copy at the new
// place shows, and the screen at rest would depend on the places the layer
// passed through.
bool CLayer::CopyServesMove(const CMatrix2D& world) const {
    const CMatrix2D& made = m_copy.matrix;
    if (world[0] != made[0] || world[1] != made[1] || world[3] != made[3] || world[4] != made[4]) return false;
    const auto [shownWidth, shownHeight] = ShownSize();
    if (IsTranslationOnly(made) && shownWidth == std::floor(shownWidth) && shownHeight == std::floor(shownHeight)) {
        return true;
    }
    // In double precision the difference of two floats is exact.
    const double dx = static_cast<double>(world[2]) - made[2], dy = static_cast<double>(world[5]) - made[5];
    return dx == std::round(dx) && dy == std::round(dy);
}

std::pair<float, float> CLayer::ShownSize() const {
    const float width = static_cast<float>(m_surface->GetWidth()), height = static_cast<float>(m_surface->GetHeight());
    if (m_clipRect.GetWidth() == 0.0f || m_clipRect.GetHeight() == 0.0f) return {width, height};
    return {std::min(width, m_clipRect.GetWidth()), std::min(height, m_clipRect.GetHeight())};
}

void CLayer::Draw(const CMatrix2D& world, float alpha, uint32_t bits) {
    if (!m_surface) return;
    if (m_renderer && m_renderer->IsDrawingFreshCopies()) {
        // A copy for this draw alone: the kept one is put back after it.
        const KeptCopy kept = m_copy;
        m_copy.stale = true;
        DrawCopy(world, alpha, bits | kChangeContent);
        m_copy = kept;
        return;
    }
    DrawCopy(world, alpha, bits);
}

void CLayer::DrawCopy(const CMatrix2D& world, float alpha, uint32_t bits) {
    BuildMaskTransition();
    BuildTransformedSurface(world, bits, true);
    ISurface* target = m_renderer ? m_renderer->GetRenderTarget() : nullptr;
    if (!target || !m_copy.surface) return;
    const int targetWidth = target->GetWidth(), targetHeight = target->GetHeight();
    // The copy at its bounds, never beyond the copy itself: a copy that was
    // only moved may be a pixel smaller than its new bounds.
    const IntRect& bounds = m_copy.bounds;
    const IntRect placed(bounds.GetLeft(), bounds.GetTop(),
                         std::min(bounds.GetWidth(), m_copy.surface->GetWidth()),
                         std::min(bounds.GetHeight(), m_copy.surface->GetHeight()));
    const BlitRect blit = ClipBlitRects(placed, IntRect(0, 0, targetWidth, targetHeight));
    if (!blit.valid) return;
    if (m_renderer->GetRenderState() == 1) {  // the copy replaces an off-screen target
        if (bounds.GetLeft() > 0 || bounds.GetTop() > 0 || bounds.GetRight() < targetWidth - 1 ||
            bounds.GetBottom() < targetHeight - 1) {
            target->Clear();
        }
        CopyPixels(*target, *m_copy.surface, blit);
        m_renderer->SetRenderState(0);
        return;
    }
    BlendLayerPixels(*target, *m_copy.surface, m_mask ? kFormatAlpha : m_surface->GetFormat(), blit, m_layerMode,
                     OpacityOf(alpha), m_colorKey);
}

}  // namespace velmora
