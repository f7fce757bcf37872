// Pictures and movies in the forms that common tools write, each shown as a
// layer of the stage on both renderers over a ground of one colour: the frame
// shows each half of the file as it holds it. The files, and the tools that
// made them, are in tests/fixtures/graphics/forms (make_form_fixtures.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "gpu_fixture.h"
#include "graphics/surface_manager.h"
#include "graphics/theora.h"
#include "graphics/velmora_layer.h"
#include "resources/pack_file.h"
#include "stage/stage.h"

namespace velmora {
namespace {

constexpr uint32_t kGround = 0x2850A0u;   // where a picture is transparent
constexpr int kLeft = 16, kTop = 24;       // where the 32 x 16 pictures are shown
constexpr uint32_t kOrange = 0xE13B03u, kGreen = 0x10C85Au;  // colour.ppm's halves

std::string Form(const std::string& name) { return std::string(VELMORA_FIXTURES) + "/graphics/forms/" + name; }

uint32_t Grey(uint32_t value) { return value * 0x010101u; }

class PictureFormsOnBothRenderers : public CStageOnBothRenderersFixture {
protected:
    void SetUp() override {
        CStageOnBothRenderersFixture::SetUp();
        if (HasFatalFailure()) return;
        std::shared_ptr<ISurface> ground = m_renderer->CreateSurface();
        ASSERT_FALSE(ground->Create(kSize, kSize, kFormatOpaque, 0));
        ground->Fill(0xFF000000u | kGround);
        m_stage->GetRootLayer()->SetChild("ground", ShowingLayer(*m_stage, ground, 0, 0));
    }
    // Shows the picture (with its mask) as the only layer over the ground.
    void Show(const std::shared_ptr<ISurface>& picture, const std::shared_ptr<ISurface>& mask = nullptr) {
        std::shared_ptr<ILayer> image = m_renderer->CreateLayer();
        image->SetSurface(picture);
        if (mask) image->SetMask(mask);
        auto layer = std::make_shared<CVelmoraLayer>(m_renderer, m_stage->GetSurfaceManager(), image);
        layer->SetX(kLeft);
        layer->SetY(kTop);
        m_stage->GetRootLayer()->SetChild("picture", layer);
        m_stage->GetRootLayer()->Flip();  // layers are made on the back page
    }

    // The frame shows left over the picture's left half and right over its
    // right half, each channel within tolerance. The software renderer blends
    // a picture with alpha in 256ths: an opaque pixel lighter than the ground
    // may show one level below its value.
    void ExpectHalves(uint32_t left, uint32_t right, int tolerance) {
        if (GetParam() == ERendererKind::kSoftware) tolerance = std::max(tolerance, 1);
        const std::shared_ptr<CSurface> frame = StageFrame(*m_stage);
        for (const auto& [x, expected] : {std::pair<int, uint32_t>{4, left}, {27, right}}) {
            const uint32_t pixel = frame->GetPixel(IntPoint(kLeft + x, kTop + 8)) & 0xFFFFFFu;
            int difference = 0;
            for (int shift : {16, 8, 0})
                difference = std::max(difference, std::abs(int(pixel >> shift & 0xFF) - int(expected >> shift & 0xFF)));
            EXPECT_LE(difference, tolerance) << "column " << x << " shows " << std::hex << pixel << ", not " << expected;
        }
    }
};

// Each file as a layer's picture, through the surface manager as "lyc" takes
// it, with a mask where one is named.
TEST_P(PictureFormsOnBothRenderers, PicturesShowAsTheFilesHoldThem) {
    const struct {
        const char* file;
        const char* mask;  // null: none
        uint32_t left, right;
        int tolerance;  // JPEG is lossy
    } kCases[] = {
        // Grey at every depth, interlaced, and with a transparent value.
        {"grey1.png", nullptr, Grey(0), Grey(255), 0},
        {"grey2.png", nullptr, Grey(85), Grey(170), 0},
        {"grey4.png", nullptr, Grey(85), Grey(204), 0},
        {"grey8.png", nullptr, Grey(127), Grey(30), 0},  // ImageMagick's
        {"grey16.png", nullptr, Grey(200), Grey(60), 0},
        {"grey8_adam7.png", nullptr, Grey(60), Grey(190), 0},
        {"grey1_trns.png", nullptr, kGround, Grey(255), 0},
        {"grey8_trns.png", nullptr, kGround, Grey(200), 0},
        {"grey16_trns.png", nullptr, kGround, Grey(60), 0},
        {"rgb8_trns.png", nullptr, kGround, kOrange, 0},
        {"rgb16_trns.png", nullptr, kGround, kOrange, 0},
        {"grey_cjpeg.jpg", nullptr, Grey(127), Grey(30), 2},
        {"grey_convert.jpg", nullptr, Grey(60), Grey(190), 2},
        {"grey_progressive.jpg", nullptr, Grey(127), Grey(30), 2},
        // Forms that were read before, and grey masks, which stay 8-bit.
        {"rgb8.png", nullptr, kOrange, kGreen, 0},
        {"rgba8.png", nullptr, kGround, kGreen, 0},
        {"palette_trns.png", nullptr, kGround, kGreen, 0},
        {"grey_alpha.png", nullptr, kGround, Grey(90), 0},
        {"colour.jpg", nullptr, kOrange, kGreen, 3},
        {"rgb8.png", "mask.png", kGround, kGreen, 0},
        {"colour.jpg", "mask.jpg", kGround, kGreen, 3},
        {"grey8.png", "mask.png", kGround, Grey(30), 0},  // a grey picture takes a mask too
    };
    CSurfaceManager& surfaces = *m_stage->GetSurfaceManager();
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.file) + (c.mask != nullptr ? std::string(" with ") + c.mask : ""));
        const std::shared_ptr<ISurface> picture = surfaces.GetSurface(Form(c.file));
        ASSERT_TRUE(picture);
        EXPECT_NE(picture->GetFormat(), kFormat8Bit);
        std::shared_ptr<ISurface> mask;
        if (c.mask != nullptr) {
            mask = surfaces.GetMask(Form(c.mask));
            ASSERT_TRUE(mask);
            EXPECT_EQ(mask->GetFormat(), kFormat8Bit);
        }
        Show(picture, mask);
        ExpectHalves(c.left, c.right, c.tolerance);
        surfaces.Release(picture.get());
        if (mask) surfaces.Release(mask.get());
    }
}

// Theora movies from FFmpeg in each chroma sampling show the colours it
// decodes them to (within a level or two of the source), and a mask movie's
// black hides its movie.
TEST_P(PictureFormsOnBothRenderers, MoviesShowTheirColoursAndTheirMasksHide) {
    const struct {
        const char* file;
        uint32_t left, right;
    } kCases[] = {
        {"movie420.ogv", kOrange, kGreen},
        {"movie422.ogv", kOrange, kGreen},
        {"movie444.ogv", kOrange, kGreen},
        {"masked.ogv", kGround, kGreen},  // masked_m.ogv: black, then white
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        auto file = std::make_shared<CPackFile>();
        ASSERT_FALSE(file->Open(Form(c.file)));
        std::shared_ptr<ISurface> picture = m_renderer->CreateSurface();
        const std::shared_ptr<CTheora> movie = MakeTheora();
        ASSERT_FALSE(movie->Open(picture, file, false));
        for (int tries = 0; movie->UpdateAt(1000) && tries < 5000; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the decoder thread brings the frame
        Show(picture);
        ExpectHalves(c.left, c.right, 3);
    }
}

// The screen copy written at its own size is the frame to the bit: a white
// pixel among black ones, and colours beside darker ones.
TEST_P(PictureFormsOnBothRenderers, ACaptureAtItsOwnSizeIsTheFrame) {
    std::shared_ptr<ISurface> picture = m_renderer->CreateSurface();
    ASSERT_FALSE(picture->Create(32, 16, kFormatOpaque, 0));
    picture->Fill(0xFF000000u);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            const uint32_t colour = (x + y) % 5 == 0 ? 0xFFFFFFFFu : x % 3 == 0 ? 0xFF000000u | kOrange : 0xFF101020u;
            std::memcpy(picture->GetRow(y) + 4 * x, &colour, 4);
        }
    }
    picture->MarkDirty();
    Show(picture);
    const std::shared_ptr<CSurface> frame = StageFrame(*m_stage);
    m_renderer->CaptureBackBuffer(m_stage->GetScreenCopy());
    const std::shared_ptr<CSurface> shot = m_stage->CaptureScaled(kSize, kSize);
    ASSERT_TRUE(shot);
    int differing = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const IntPoint at(x, y);
            differing += (shot->GetPixel(at) & 0xFFFFFFu) != (frame->GetPixel(at) & 0xFFFFFFu);
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(shot->GetPixel(IntPoint(kLeft, kTop)) & 0xFFFFFFu, 0xFFFFFFu);  // the white pixel at (0, 0)
}

INSTANTIATE_TEST_SUITE_P(Renderers, PictureFormsOnBothRenderers,
                         ::testing::Values(ERendererKind::kSoftware, ERendererKind::kGpu));

}  // namespace
}  // namespace velmora
