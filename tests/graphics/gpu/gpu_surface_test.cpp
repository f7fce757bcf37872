// GPU surfaces: the texture follows the pixels only after MarkDirty, the same
// Create keeps texture and pixels, and render targets are never uploaded.
#include <gtest/gtest.h>

#include <cstring>

#include "gpu_fixture.h"

namespace velmora {
namespace {

using GpuSurface = CGpuFixture;

void WritePixel(ISurface& surface, uint32_t value) {
    for (int y = 0; y < surface.GetHeight(); ++y) {
        for (int x = 0; x < surface.GetWidth(); ++x) std::memcpy(surface.GetRow(y) + x * 4, &value, 4);
    }
}

TEST_F(GpuSurface, UploadsOnlyAfterMarkDirty) {
    std::shared_ptr<ISurface> image = Image(4, 4, kFormatOpaque, 0xFFFF0000);
    auto layer = Layer(image);
    const auto shownAfter = [&](const char* step) {
        SCOPED_TRACE(step);
        Draw(*layer, 0, 0);
        return PresentAndCapture()->GetPixel(IntPoint(1, 1)) & 0xFFFFFF;
    };
    EXPECT_EQ(shownAfter("first draw"), 0xFF0000u);
    WritePixel(*image, 0xFF0000FF);  // without MarkDirty
    EXPECT_EQ(shownAfter("changed without MarkDirty"), 0xFF0000u);
    image->MarkDirty();
    EXPECT_EQ(shownAfter("marked dirty"), 0x0000FFu);
}

TEST_F(GpuSurface, SameCreateKeepsTextureAndPixels) {
    std::shared_ptr<ISurface> image = Image(4, 4, kFormatAlpha, 0xFF00FF00);
    auto* surface = dynamic_cast<CGpuSurface*>(image.get());
    const auto view = surface->GetShaderResourceView();
    ASSERT_TRUE(view);
    EXPECT_FALSE(image->Create(4, 4, kFormatAlpha, 0));
    EXPECT_EQ(surface->GetShaderResourceView(), view);
    EXPECT_EQ(image->GetPixel(IntPoint(3, 3)), 0xFF00FF00u);
    EXPECT_FALSE(image->Create(4, 4, kFormatOpaque, 0));
    EXPECT_NE(surface->GetShaderResourceView(), view);
    EXPECT_EQ(image->GetTextureWidth(), 4);
    EXPECT_FALSE(image->Create(0, 0, kFormatAlpha, 0));  // empty: no texture, nothing to report
    EXPECT_FALSE(surface->GetShaderResourceView());
}

// Wider than any Direct3D 11 texture, and so than any surface may be: refused
// before a texture is asked for.
TEST_F(GpuSurface, SizeBeyondAnyTextureIsRefusedAndLeavesNoTexture) {
    std::shared_ptr<ISurface> wide = m_renderer->CreateSurface();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(wide->Create(16385, 1, kFormatAlpha, 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(dynamic_cast<CGpuSurface*>(wide.get())->GetShaderResourceView());
}

TEST_F(GpuSurface, RenderTargetIsDrawnIntoNotUploaded) {
    std::shared_ptr<ISurface> target = Image(kSize, kSize, kFormatOpaque, 0, kSurfaceRenderTarget);
    auto* surface = dynamic_cast<CGpuSurface*>(target.get());
    EXPECT_TRUE(surface->GetRenderTargetView());
    EXPECT_FALSE(surface->GetUnorderedAccessView());
    EXPECT_TRUE(Image(4, 4, kFormat8Bit, 0)->GetRow(0));  // an 8-bit image keeps its bytes
    m_renderer->SetRenderTarget(target.get());
    Draw(*Layer(Image(kSize, kSize, kFormatOpaque, 0xFF00FF00)), 0, 0);
    target->Fill(0xFFFF0000);  // the memory copy of a render target never reaches the texture
    m_renderer->SetRenderTarget(nullptr);
    Draw(*Layer(target), 0, 0);
    EXPECT_EQ(PresentAndCapture()->GetPixel(IntPoint(5, 5)) & 0xFFFFFF, 0x00FF00u);
    target->Clear();  // reaches the texture, bound or not
    m_renderer->Clear();
    Draw(*Layer(target), 0, 0);
    EXPECT_EQ(PresentAndCapture()->GetPixel(IntPoint(5, 5)) & 0xFFFFFF, 0u);
    EXPECT_TRUE(surface->MakeCopy() == false);
    EXPECT_TRUE(dynamic_cast<CGpuSurface*>(Image(4, 4, kFormatOpaque, 0).get())->MakeCopy());  // only render targets
}

}  // namespace
}  // namespace velmora
