// The software renderer's back buffer, its presentation and what it makes.
#include "graphics/gdi_renderer.h"

#include <algorithm>

#include "display/layer.h"
#include "display/pixel_routines.h"
#include "platform/display.h"
#include "platform/window_placement.h"

namespace velmora {

using namespace platform;

// Until Initialize succeeds, the surface part has no pixels and reports a size of 0 x 0.
CGdiRenderer::CGdiRenderer() { AttachPixels(nullptr, 0, 0, kFormatOpaque); }  // no pixels yet

CGdiRenderer::~CGdiRenderer() { ReleaseBackBuffer(); }

void CGdiRenderer::ReleaseBackBuffer() {
    if (m_memoryDc) DeleteDC(m_memoryDc);  // first, so that the bitmap is no longer selected
    if (m_bitmap) DeleteObject(m_bitmap);
    // The window DC came from GetDC on m_window, so it is given back against that same window
    // before Initialize replaces m_window.
    if (m_windowDc) ReleaseDC(m_window, m_windowDc);
    m_memoryDc = m_windowDc = nullptr;
    m_bitmap = nullptr;
    m_header.reset();
    // Detaching the pixels last keeps the surface from pointing at the DIB's bits, which
    // DeleteObject has just freed.
    AttachPixels(nullptr, 0, 0, kFormatOpaque);
}

bool CGdiRenderer::Initialize(HWND window) {
    // Any earlier buffer goes first, so a failed reinitialisation leaves no back buffer rather
    // than a stale one.
    ReleaseBackBuffer();
    m_window = window;
    RECT client;
    if (!GetClientRect(window, &client)) return true;
    // A client rectangle starts at 0,0, so right and bottom are the width and height. A minimised
    // window reports 0 x 0 and gets one retry after it is restored.
    if (client.right < 1 || client.bottom < 1) {
        if (!IsIconic(window)) return true;
        ShowWindow(window, SW_RESTORE);
        if (!GetClientRect(window, &client) || client.right < 1 || client.bottom < 1) return true;
    }
    m_windowDc = GetDC(window);
    m_header = std::make_unique<BITMAPINFO>();
    BITMAPINFOHEADER& header = m_header->bmiHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = client.right;
    header.biHeight = -client.bottom;  // top row first
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(m_windowDc, m_header.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    m_memoryDc = m_bitmap ? CreateCompatibleDC(m_windowDc) : nullptr;
    // Without a back buffer the stage would lay out a 0 x 0 screen: that is a failure.
    if (!m_memoryDc) {
        ReleaseBackBuffer();
        return true;
    }
    SelectObject(m_memoryDc, m_bitmap);
    // The surface draws straight into the DIB's bits. At 32 bits a row is width * 4 bytes, already
    // a multiple of 4, so there is no row padding: 800 pixels wide gives rows of 3200 bytes.
    AttachPixels(static_cast<uint8_t*>(bits), client.right, client.bottom, kFormatOpaque);
    return false;
}

// A minimised window keeps the old buffer: Initialize would restore it.
bool CGdiRenderer::Resize() {
    RECT client;
    if (!GetClientRect(m_window, &client) || client.right < 1 || client.bottom < 1) return true;
    // At the same size the existing buffer and its picture are kept, and nothing is recreated.
    if (client.right == CSurface::GetWidth() && client.bottom == CSurface::GetHeight()) return false;
    return Initialize(m_window);
}

int CGdiRenderer::PresentAll() {
    return BitBlt(m_windowDc, 0, 0, CSurface::GetWidth(), CSurface::GetHeight(), m_memoryDc, 0, 0, SRCCOPY) ? 1 : 0;
}

bool CGdiRenderer::PresentRect(const IntRect& a, const IntRect& b) {
    // Bounds are inclusive. For example, a spanning 10..50 and b spanning 30..80 on a 100-wide
    // buffer give left 30 and right 50, a copy 21 pixels wide.
    const int left = std::max({0, a.GetLeft(), b.GetLeft()}), top = std::max({0, a.GetTop(), b.GetTop()});
    const int right = std::min({CSurface::GetWidth() - 1, a.GetRight(), b.GetRight()});
    const int bottom = std::min({CSurface::GetHeight() - 1, a.GetBottom(), b.GetBottom()});
    if (right < left || bottom < top) return true;
    BitBlt(m_windowDc, left, top, right - left + 1, bottom - top + 1, m_memoryDc, left, top, SRCCOPY);
    return false;
}

void CGdiRenderer::SetRenderTarget(ISurface* surface) {
    // Storing null for the renderer itself keeps the Clear override from calling itself again
    // through m_renderTarget.
    m_renderTarget = surface == static_cast<ISurface*>(this) ? nullptr : surface;
}

void CGdiRenderer::CaptureBackBuffer(const std::shared_ptr<ISurface>& surface) {
    if (!surface || surface->Create(CSurface::GetWidth(), CSurface::GetHeight(), kFormatOpaque, 0)) return;
    BlitRect all;
    all.width = CSurface::GetWidth();
    all.height = CSurface::GetHeight();
    all.valid = true;
    CopyPixels(*surface, *this, all);
}

// weak_from_this locks only when the renderer is owned by a shared_ptr; otherwise the layer is
// given null.
std::shared_ptr<ILayer> CGdiRenderer::CreateLayer() { return std::make_shared<CLayer>(weak_from_this().lock()); }

std::shared_ptr<ISurface> CGdiRenderer::CreateSurface() { return std::make_shared<CSurface>(); }

}  // namespace velmora
