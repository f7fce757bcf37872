// Clipping a source image placed over a destination image.
#include "display/blit_rect.h"

#include <algorithm>

namespace velmora {
namespace {

// Narrows rect (a copy of whole) by sub, which is relative to whole; true when sub lies outside whole.
bool Narrow(IntRect& rect, const IntRect& whole, const IntRect& sub) {
    if (sub.GetLeft() >= whole.GetWidth() || sub.GetTop() >= whole.GetHeight() || sub.GetRight() < 0 ||
        sub.GetBottom() < 0) {
        return true;
    }
    if (sub.GetLeft() > 0) rect.SetLeft(whole.GetLeft() + sub.GetLeft());
    if (sub.GetTop() > 0) rect.SetTop(whole.GetTop() + sub.GetTop());
    if (sub.GetWidth() < rect.GetWidth()) rect.SetWidth(sub.GetWidth());
    if (sub.GetHeight() < rect.GetHeight()) rect.SetHeight(sub.GetHeight());
    return false;
}

}  // namespace

BlitRect ClipBlitRects(const IntRect& source, const IntRect& dest, const IntRect* sourceSub,
                       const IntRect* destSub) {
    BlitRect blit;
    IntRect s = source, d = dest;
    if ((destSub && Narrow(d, dest, *destSub)) || (sourceSub && Narrow(s, source, *sourceSub))) return blit;
    const int left = std::max(s.GetLeft(), d.GetLeft()), top = std::max(s.GetTop(), d.GetTop());
    const int right = std::min(s.GetRight(), d.GetRight()), bottom = std::min(s.GetBottom(), d.GetBottom());
    if (right < left || bottom < top) return blit;
    blit.sourceX = left - source.GetLeft();
    blit.sourceY = top - source.GetTop();
    blit.destX = left - dest.GetLeft();
    blit.destY = top - dest.GetTop();
    blit.width = right - left + 1;
    blit.height = bottom - top + 1;
    blit.valid = true;
    return blit;
}

}  // namespace velmora
