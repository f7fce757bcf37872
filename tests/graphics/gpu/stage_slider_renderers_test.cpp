// A slider on the stage of each renderer, driven by the pointer: the frame
// after each press or drag shows the knob where its value puts it, and the
// checking mode of skipped frames finds no frame left undrawn that would
// have shown something else.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gpu_fixture.h"
#include "graphics/png_files.h"
#include "graphics/ui_slider.h"
#include "graphics/velmora_layer.h"
#include "resources/dynamic_variables.h"
#include "scoped_environment.h"
#include "shell/input_base.h"
#include "stage/stage.h"

namespace velmora {
namespace {

constexpr uint32_t kBackground = 0xFF0000FFu, kTrack = 0xFF808080u, kKnob = 0xFFFF0000u;

class StageSliderOnBothRenderers : public CBothRenderersFixture {
protected:
    void SetUp() override {
        CBothRenderersFixture::SetUp();
        if (HasFatalFailure()) return;
        SetCurrentInput(&m_input);
        CDynamicVariables::GetInstance()->SetInt("ini.Width", kSize);
        CDynamicVariables::GetInstance()->SetInt("ini.Height", kSize);
        m_stage = std::make_unique<CStage>(nullptr, m_renderer);
        m_stage->SetSkippedFrameReport([this] { ++m_reports; });
    }
    void TearDown() override {
        m_stage.reset();
        SetCurrentInput(nullptr);
        CDynamicVariables::DeleteInstance();
        CBothRenderersFixture::TearDown();
    }

    std::string Image(const char* name, int width, int height, uint32_t colour) {
        return WritePng(m_folder, name, *MakeImage(width, height, kFormatOpaque, [=](int, int) { return colour; }));
    }
    // Frames as the main loop runs them, the input first; the last frame presented.
    std::shared_ptr<CSurface> Frames(int count) {
        for (int i = 0; i < count; ++i) {
            m_input.Update(0);
            m_stage->Update();
            m_stage->Render();
        }
        auto shot = std::make_shared<CSurface>();
        m_renderer->CaptureBackBuffer(shot);
        return shot;
    }
    void Pointer(int x, int y) { m_input.SetMousePosition(IntPoint(x, y)); }
    void Button(bool down) { m_input.DispatchKey(CInputBase::kLeftButton, down); }

    // The columns of row y that show the knob's colour, as [first, last].
    static std::pair<int, int> KnobColumns(CSurface& frame, int y) {
        int first = -1, last = -1;
        for (int x = 0; x < frame.GetWidth(); ++x) {
            const uint32_t pixel = frame.GetPixel(IntPoint(x, y)) & 0xFFFFFFu;
            if (pixel != (kKnob & 0xFFFFFFu)) continue;
            if (first < 0) first = x;
            last = x;
        }
        return {first, last};
    }

    const ScopedEnvironment m_checking{"VELMORA_CHECK_SKIPPED_FRAMES", "1"};
    CInputBase m_input;
    TempFolder m_folder;
    std::unique_ptr<CStage> m_stage;
    int m_reports = 0;
};

TEST_P(StageSliderOnBothRenderers, TheFrameAfterAPressOrADragShowsTheKnobWhereItsValueIs) {
    std::shared_ptr<ISurface> background = m_renderer->CreateSurface();
    ASSERT_FALSE(background->Create(kSize, kSize, kFormatOpaque, 0));
    background->Fill(kBackground);
    background->MarkDirty();
    std::shared_ptr<ILayer> image = m_renderer->CreateLayer();
    image->SetSurface(background);
    m_stage->GetRootLayer()->SetChild(
        "bg", std::make_shared<CVelmoraLayer>(m_renderer, m_stage->GetSurfaceManager(), image));
    m_stage->GetRootLayer()->Flip();

    // A 57 x 4 track at (4, 20) and a 9 x 12 knob standing out below it, so
    // that a knob's place is a whole pixel: its travel is 48 pixels for 0..100.
    std::vector<int> values;
    auto slider = std::make_shared<CUISlider>(m_renderer, m_stage->GetImageLoaders());
    ASSERT_FALSE(slider->Init({{"x", 4.0f}, {"y", 20.0f}, {"width", int32_t{57}},
                               {"background_path", Image("track.png", 57, 4, kTrack)},
                               {"controller_path", Image("knob.png", 9, 12, kKnob)}, {"var_min", int32_t{0}},
                               {"var_max", int32_t{100}}, {"var_now", int32_t{0}},
                               {"onslide", CUISlider::SlideFunction([&](int v) { values.push_back(v); })}}));
    m_stage->GetWidgets()["volume"] = slider;
    EXPECT_EQ(KnobColumns(*Frames(3), 22), std::make_pair(4, 12));

    // Pressed on the track and held: the knob's centre comes to the pointer.
    Pointer(44, 21);
    Button(true);
    auto frame = Frames(5);
    EXPECT_EQ(values, (std::vector<int>{75}));  // 100 * (44.5 - 4.5 - 4) / 48
    EXPECT_EQ(KnobColumns(*frame, 22), std::make_pair(40, 48));
    EXPECT_EQ(KnobColumns(*frame, 30), std::make_pair(40, 48)) << "the part below the track moves too";
    Button(false);
    Frames(2);

    // Pressed on the knob's part below the track (its centre: the value again) and dragged to the left.
    Pointer(44, 30);
    Button(true);
    Frames(2);
    Pointer(20, 30);
    frame = Frames(3);
    EXPECT_EQ(KnobColumns(*frame, 22), std::make_pair(16, 24));
    Button(false);
    Frames(2);

    // A press released before the next frame.
    Pointer(56, 21);
    Button(true);
    Button(false);
    frame = Frames(4);
    EXPECT_EQ(values, (std::vector<int>{75, 75, 25, 100}));
    EXPECT_EQ(KnobColumns(*frame, 22), std::make_pair(52, 60));
    EXPECT_EQ(m_reports, 0) << "a frame left undrawn would have shown another knob";
}

INSTANTIATE_TEST_SUITE_P(Renderers, StageSliderOnBothRenderers,
                         ::testing::Values(ERendererKind::kSoftware, ERendererKind::kGpu));

}  // namespace
}  // namespace velmora
