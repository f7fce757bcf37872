// "slider" and "uidel": the widget map, the slider's axis, its starting
// value from the variable, and the failure message.
#include <string>

#include "graphics/ui_slider.h"
#include "layer_tag_fixture.h"
#include "script/velmora_variables.h"

namespace velmora::test {
namespace {

// The message the slider tag logs when it refuses its parameters; the tests only check whether a
// log holds it, never its exact wording or position.
constexpr char kBadParameters[] = "パラメータが不足しているか、間違っています。";

class SliderTagsTest : public LayerTagTest {
protected:
    // The base fixture's setup runs first, then the two images every slider here names are
    // written: a grey 40 by 40 track and a white 4 by 4 knob.
    void SetUp() override {
        LayerTagTest::SetUp();
        WriteImage("track.png", 40, 40, kFormatAlpha, 0xFF808080u);
        WriteImage("knob.png", 4, 4, kFormatAlpha, 0xFFFFFFFFu);
    }
    // Returns null both when the id is not in the stage's widget map and when the widget there is
    // not a CUISlider, so callers cannot tell those two apart.
    std::shared_ptr<CUISlider> Widget(const std::string& id) {
        const auto found = Stage().GetWidgets().find(id);
        return found == Stage().GetWidgets().end() ? nullptr : std::dynamic_pointer_cast<CUISlider>(found->second);
    }
};

TEST_F(SliderTagsTest, WidthWinsOverHeightAndHeightAloneMakesAVerticalSlider) {
    const struct {
        const char* id;
        const char* width;   // null: absent
        const char* height;
        bool made, vertical;
    } kCases[] = {
        {"both", "40", "40", true, false},
        {"wide", "40", nullptr, true, false},
        {"tall", nullptr, "40", true, true},
        {"none", nullptr, nullptr, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.id);
        // Tag only builds the block here, without running it, so each case can add width and
        // height before ExecuteTag; all cases share the id-less variable f.volume.
        CScriptBlock tag = Tag("slider", {{"id", c.id}, {"x", "10.5"}, {"y", "20"}, {"background_path", "track.png"},
                                          {"controller_path", "knob.png"}, {"var_min", "0"}, {"var_max", "100"},
                                          {"var_name", "f.volume"}});
        if (c.width) tag.SetAttribute("width", c.width);
        if (c.height) tag.SetAttribute("height", c.height);
        Engine().ExecuteTag(tag, false);
        const std::string log = NewLog();
        // Only the case with neither width nor height should log the refusal; the three others
        // must log nothing of it.
        EXPECT_EQ(Has(log, kBadParameters), !c.made) << log;
        const auto widget = Widget(c.id);
        ASSERT_EQ(widget != nullptr, c.made);
        // The ASSERT above has already matched the widget's presence to the case, so a missing
        // widget here is the expected "none" case.
        if (!widget) continue;
        EXPECT_EQ(widget->IsVertical(), c.vertical);
        // The position reaches the background unrounded: 10.5 stays 10.5.
        EXPECT_FLOAT_EQ(widget->GetBackground()->GetX(), 10.5f);
        EXPECT_FLOAT_EQ(widget->GetBackground()->GetY(), 20.0f);
    }
    // Reading the variable for the knob's start makes nothing, and the tags record nothing.
    EXPECT_EQ(Engine().GetVariables().Find("f.volume"), nullptr);
    EXPECT_TRUE(Records().empty());
}

TEST_F(SliderTagsTest, AFailedSliderLeavesTheWidgetAndASecondOneReplacesIt) {
    const Attributes slider = {{"id", "s"}, {"width", "40"}, {"background_path", "track.png"},
                               {"controller_path", "knob.png"}, {"var_max", "10"}, {"var_name", "f.v"}};
    // var_min is left out here and the tag still succeeds; an empty log means no message at all.
    EXPECT_EQ(Run("slider", slider), "");
    const auto first = Widget("s");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(Has(Run("slider", {{"id", "s"}, {"width", "40"}, {"background_path", "missing.png"},
                                   {"controller_path", "knob.png"}, {"var_name", "f.v"}}),
                    kBadParameters));
    // The same pointer as before: a refused slider neither removes nor replaces the widget already
    // under its id.
    EXPECT_EQ(Widget("s"), first);
    // With var_max 10 and var_min left out, the check below expects 5 to put the knob at half the
    // track's length, within one pixel.
    Engine().GetVariables().SetInt("f.v", 5);  // the knob starts half-way
    EXPECT_EQ(Run("slider", slider), "");
    // A slider that succeeds with an existing id makes a new widget object, yet the map still
    // holds one entry: it replaces, it does not add.
    ASSERT_NE(Widget("s"), first);
    EXPECT_NEAR(Widget("s")->GetKnob()->GetX(), Widget("s")->GetTrackLength() / 2, 1.0f);
    EXPECT_EQ(Stage().GetWidgets().size(), 1u);

    EXPECT_EQ(Run("uidel", {{"id", "other"}}), "");  // an unknown id: nothing, silently
    EXPECT_EQ(Stage().GetWidgets().size(), 1u);
    EXPECT_EQ(Run("uidel", {{"id", "s"}}), "");
    EXPECT_TRUE(Stage().GetWidgets().empty());
}

}  // namespace
}  // namespace velmora::test
