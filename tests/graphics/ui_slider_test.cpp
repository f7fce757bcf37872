// The slider widget: set-up from its parameters, dragging the knob with a
// fake input object, and drawing the track before the knob.
#include "graphics/ui_slider.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/fake_input.h"
#include "display/recording_renderer.h"
#include "graphics/fake_image_loading.h"
#include "graphics/image_loaders.h"
#include "graphics/png.h"
#include "graphics/png_files.h"
#include "resources/file_factory.h"
#include "temp_folder.h"

namespace velmora {
namespace {

const CMatrix2D kIdentity;

// Surfaces in main memory; the layers it makes log their draws as "background", then "knob".
class CSliderRenderer : public CSurfaceRenderer {
public:
    std::shared_ptr<ILayer> CreateLayer() override {
        return std::make_shared<CRecordingLayer>(nullptr, m_made++ == 0 ? "background" : "knob", &log);
    }
    PassLog log;

private:
    int m_made = 0;
};

class UISliderTest : public testing::Test {
protected:
    UISliderTest() { EXPECT_FALSE(m_loaders->AddLoader(std::make_shared<CPng>())); }

    std::string Image(const std::string& name, int width, int height) {
        return WritePng(m_folder, name, *MakeImage(width, height, kFormatAlpha, [](int, int) { return 0xFF808080u; }));
    }
    // A horizontal slider at (50, 30) over 0..100 at 50 with a 200 x 10 track and a 20 x 10 knob.
    CUISlider::Parameters Horizontal() {
        return {{"x", 50.0f}, {"y", 30.0f}, {"width", int32_t{200}}, {"background_path", m_track},
                {"controller_path", m_knob}, {"var_min", int32_t{0}}, {"var_max", int32_t{100}},
                {"var_now", int32_t{50}}, {"onslide", CUISlider::SlideFunction([this](int v) { m_reports.push_back(v); })}};
    }
    std::unique_ptr<CUISlider> MakeSlider(const CUISlider::Parameters& parameters) {
        auto slider = std::make_unique<CUISlider>(std::make_shared<CSliderRenderer>(), m_loaders);
        EXPECT_FALSE(slider->Init(parameters));
        return slider;
    }
    // One frame: the pointer and button as given, then the slider's update pass.
    void Frame(CUISlider& slider, float x, float y, CFakeInput::Button button) {
        m_input.Set(x, y, button);
        slider.Update(kIdentity, 1.0f);
    }

    TempFolder m_folder;
    CFakeInput m_input;
    std::shared_ptr<CImageLoaders> m_loaders =
        std::make_shared<CImageLoaders>(std::make_shared<CVelmoraPackFileFactory>());
    std::string m_track = Image("track.png", 200, 10), m_knob = Image("knob.png", 20, 10);
    std::vector<int> m_reports;
};

TEST_F(UISliderTest, TheKnobStartsAtItsValueAlongTheTrack) {
    auto slider = MakeSlider(Horizontal());
    EXPECT_FALSE(slider->IsVertical());
    EXPECT_EQ(slider->GetTrackLength(), 180.0f);
    EXPECT_EQ(slider->GetBackground()->GetX(), 50.0f);
    EXPECT_EQ(slider->GetBackground()->GetY(), 30.0f);
    EXPECT_EQ(slider->GetKnob()->GetX(), 140.0f);  // x + 50 * 180 / 100
    EXPECT_EQ(slider->GetKnob()->GetY(), 30.0f);

    auto both = Horizontal();
    both["height"] = int32_t{10};
    EXPECT_FALSE(MakeSlider(both)->IsVertical());  // "width" wins

    auto vertical = Horizontal();
    vertical.erase("width");
    vertical["height"] = int32_t{200};
    vertical["background_path"] = Image("column.png", 10, 200);
    vertical["controller_path"] = Image("cap.png", 10, 20);
    vertical["var_now"] = int32_t{25};
    auto standing = MakeSlider(vertical);
    EXPECT_TRUE(standing->IsVertical());
    EXPECT_EQ(standing->GetKnob()->GetX(), 50.0f);
    EXPECT_EQ(standing->GetKnob()->GetY(), 75.0f);  // y + 25 * 180 / 100

    auto empty = Horizontal();
    empty["var_max"] = int32_t{0};  // no range: the knob rests at the start
    EXPECT_EQ(MakeSlider(empty)->GetKnob()->GetX(), 50.0f);

    // A deep clone shares the layers and keeps the track.
    auto clone = slider->Clone(true);
    auto* copy = dynamic_cast<CUISlider*>(clone.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetKnob(), slider->GetKnob());
    EXPECT_EQ(copy->GetTrackLength(), 180.0f);
}

TEST_F(UISliderTest, InitFailsWithoutWhatItNeeds) {
    const std::string& wide = m_track;
    const struct {
        const char* what;
        const char* key;  // erased, or replaced by value
        std::any value;
    } kCases[] = {
        {"neither width nor height", "width", {}},
        {"no x", "x", {}},
        {"no y", "y", {}},
        {"no track image", "background_path", {}},
        {"no knob image", "controller_path", {}},
        {"no var_min", "var_min", {}},
        {"no var_max", "var_max", {}},
        {"no var_now", "var_now", {}},
        {"no onslide", "onslide", {}},
        {"onslide of another type", "onslide", std::string("variable")},
        {"x of another type", "x", 50},
        {"a track that does not load", "background_path", std::string("missing.png")},
        {"a knob that does not load", "controller_path", m_folder.Path() + "/missing.png"},
        {"a knob as long as the track", "controller_path", wide},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        auto parameters = Horizontal();
        if (c.value.has_value()) {
            parameters[c.key] = c.value;
        } else {
            parameters.erase(c.key);
        }
        CUISlider slider(std::make_shared<CSliderRenderer>(), m_loaders);
        EXPECT_TRUE(slider.Init(parameters));
        // A slider that is not set up ignores the pointer.
        Frame(slider, 140, 35, CFakeInput::kPressed);
        Frame(slider, 400, 35, CFakeInput::kHeld);
        EXPECT_TRUE(m_reports.empty());
    }
}

TEST_F(UISliderTest, DraggingReportsTheKnobsValueFromZero) {
    const struct {
        const char* what;
        int32_t min, max;
        float sliderX;  // the slider's own offset, which the pointer is taken back through
    } kCases[] = {{"0..100", 0, 100, 0}, {"10..110", 10, 110, 0}, {"moved slider", 0, 100, 300}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        auto parameters = Horizontal();
        parameters["var_min"] = c.min;
        parameters["var_max"] = c.max;
        parameters["var_now"] = c.min + 50;
        auto slider = MakeSlider(parameters);
        slider->SetX(c.sliderX);
        const float dx = c.sliderX;
        m_reports.clear();
        Frame(*slider, dx + 150, 35, CFakeInput::kPressed);  // on the knob's centre: the drag starts, the knob stays
        EXPECT_EQ(m_reports, (std::vector<int>{50}));
        Frame(*slider, dx + 400, 35, CFakeInput::kHeld);     // far right
        Frame(*slider, dx + 400, 35, CFakeInput::kHeld);     // unmoved: nothing
        EXPECT_EQ(slider->GetKnob()->GetX(), 230.0f);        // the track's end
        Frame(*slider, dx + 0, 35, CFakeInput::kHeld);       // far left
        EXPECT_EQ(slider->GetKnob()->GetX(), 50.0f);
        Frame(*slider, dx + 150.7f, 90, CFakeInput::kHeld);  // off the track but still dragging: pixel 150 -> knob 140.5
        EXPECT_EQ(slider->GetKnob()->GetX(), 140.5f);
        EXPECT_EQ(m_reports, (std::vector<int>{50, 100, 0, 50}));
        Frame(*slider, dx + 150, 35, CFakeInput::kReleased);  // the drag ends
        Frame(*slider, dx + 400, 35, CFakeInput::kHeld);
        EXPECT_EQ(m_reports.size(), 4u);
    }
}

// The track and the knob's own picture take a press, edges as the pixels
// show them. A press on the track brings the knob's centre to the pointer in
// that frame, so a press released before the next frame sets the value too;
// a press on the knob does the same: the pointer holds the knob by its centre.
TEST_F(UISliderTest, APressOnTheTrackOrTheKnobTakesIt) {
    // A 20 x 30 knob on the 10-pixel track at (50, 30): at x 140..159, y 30..59.
    auto parameters = Horizontal();
    parameters["controller_path"] = Image("tall.png", 20, 30);
    const struct {
        const char* what;
        float x, y;
        std::vector<int> pressed;  // reported in the press's own frame
        bool takes;
    } kCases[] = {
        {"the track's first pixel, half a knob from its start", 50, 35, {0}, true},
        {"the track's last pixel", 249, 39, {100}, true},
        {"the track left of the knob", 100, 30, {22}, true},  // 100 * (100.5 - 10 - 50) / 180
        {"the knob over the track", 145, 35, {47}, true},  // 100 * (145.5 - 10 - 50) / 180
        {"the knob's lower part, below the track", 159, 59, {55}, true},
        {"left of the track", 49, 35, {}, false},
        {"right of the track", 250, 35, {}, false},
        {"above", 145, 29, {}, false},
        {"below the knob", 145, 60, {}, false},
        {"below the track, beside the knob", 100, 40, {}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        auto slider = MakeSlider(parameters);
        m_reports.clear();
        Frame(*slider, c.x, c.y, CFakeInput::kPressed);
        EXPECT_EQ(m_reports, c.pressed);
        Frame(*slider, 400, c.y, CFakeInput::kHeld);  // to the far right
        std::vector<int> dragged = c.pressed;
        if (c.takes) dragged.push_back(100);
        EXPECT_EQ(m_reports, dragged);
        Frame(*slider, 400, c.y, CFakeInput::kReleased);
    }

    // A press released before the next frame: reported once, and the next
    // frames without the button move nothing.
    auto slider = MakeSlider(parameters);
    m_reports.clear();
    Frame(*slider, 100, 35, CFakeInput::kPressed);
    Frame(*slider, 200, 35, CFakeInput::kReleased);
    Frame(*slider, 220, 35, CFakeInput::kUp);
    EXPECT_EQ(m_reports, (std::vector<int>{22}));
    EXPECT_EQ(slider->GetKnob()->GetX(), 90.5f);

    // The knob's part below the track takes a press too, and a drag from there moves it.
    Frame(*slider, 95, 50, CFakeInput::kPressed);  // below the track, 5 from the knob's start
    EXPECT_EQ(slider->GetKnob()->GetX(), 85.5f);
    Frame(*slider, 125, 50, CFakeInput::kHeld);
    EXPECT_EQ(slider->GetKnob()->GetX(), 115.5f);

    // A button already held when the pointer comes onto the track is no press.
    m_reports.clear();
    Frame(*slider, 0, 0, CFakeInput::kUp);
    Frame(*slider, 0, 0, CFakeInput::kPressed);
    Frame(*slider, 150, 35, CFakeInput::kHeld);
    Frame(*slider, 100, 35, CFakeInput::kHeld);
    EXPECT_TRUE(m_reports.empty());
}

TEST_F(UISliderTest, AVerticalSliderAndOneWithoutRangeReport) {
    auto vertical = Horizontal();
    vertical.erase("width");
    vertical["height"] = int32_t{0};  // only its presence counts
    vertical["background_path"] = Image("column.png", 10, 200);
    vertical["controller_path"] = Image("cap.png", 10, 20);
    auto slider = MakeSlider(vertical);
    Frame(*slider, 55, 130, CFakeInput::kPressed);  // the knob at y 120..139: its centre, 130.5 - 10
    Frame(*slider, 55, 400, CFakeInput::kHeld);
    Frame(*slider, 55, 84, CFakeInput::kHeld);      // pixel centre 84.5 - 10: y 74.5
    EXPECT_EQ(slider->GetKnob()->GetY(), 74.5f);
    EXPECT_EQ(m_reports, (std::vector<int>{50, 100, 24}));  // trunc(100 * 44.5 / 180)
    Frame(*slider, 55, 100, CFakeInput::kReleased);
    Frame(*slider, 55, 30, CFakeInput::kPressed);   // the column's first pixel: the value's start
    EXPECT_EQ(m_reports.back(), 0);

    auto flat = Horizontal();
    flat["var_min"] = int32_t{7};
    flat["var_max"] = int32_t{7};
    flat["var_now"] = int32_t{7};
    auto fixed = MakeSlider(flat);
    m_reports.clear();
    Frame(*fixed, 60, 35, CFakeInput::kPressed);  // the press, then the move: no range, no value but 0
    Frame(*fixed, 400, 35, CFakeInput::kHeld);
    EXPECT_EQ(m_reports, (std::vector<int>{0, 0}));
}

// Bounds whose difference no int holds: the range is the true one, so the
// knob starts on the track and a drag reports values along it, held to an
// int at its ends (a wrapped range gave -1 at the far right).
TEST_F(UISliderTest, ARangeWiderThanAnIntIsNotWrapped) {
    const struct {
        const char* what;
        int32_t min, max, end;  // end: what the far end of the track reports
        int sign;
    } kCases[] = {{"the widest range", INT32_MIN, INT32_MAX, INT32_MAX, 1},
                  {"the widest range, backwards", INT32_MAX, INT32_MIN, INT32_MIN, -1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        auto parameters = Horizontal();
        parameters["var_min"] = c.min;
        parameters["var_max"] = c.max;
        parameters["var_now"] = int32_t{0};
        auto slider = MakeSlider(parameters);
        EXPECT_EQ(slider->GetKnob()->GetX(), 140.0f) << "0 lies halfway";
        m_reports.clear();
        Frame(*slider, 150, 35, CFakeInput::kPressed);  // the knob's centre
        Frame(*slider, 400, 35, CFakeInput::kHeld);     // far right
        Frame(*slider, 0, 35, CFakeInput::kHeld);       // far left
        Frame(*slider, 104, 35, CFakeInput::kHeld);     // knob at 94.5: a quarter of the track
        ASSERT_EQ(m_reports.size(), 4u);
        EXPECT_EQ(m_reports[0], c.end) << "past the half, beyond an int";
        EXPECT_EQ(m_reports[1], c.end);
        EXPECT_EQ(m_reports[2], 0);
        EXPECT_NEAR(m_reports[3], c.sign * 4294967295.0 * 44.5 / 180, 512.0);
    }
}

TEST_F(UISliderTest, TheTrackIsDrawnBeforeTheKnob) {
    auto renderer = std::make_shared<CSliderRenderer>();
    CUISlider slider(renderer, m_loaders);
    ASSERT_FALSE(slider.Init(Horizontal()));
    slider.Render(kIdentity, 1.0f);
    EXPECT_EQ(renderer->log, (PassLog{"background", "knob"}));
}

}  // namespace
}  // namespace velmora
