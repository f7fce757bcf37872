// Tags that meet the player's pointer on a real (headless) game window: a
// click runs the top-most layer's block only, unless "penetration" lets it
// reach the layers below; a dragged slider writes its variable.
#include <sstream>

#include "graphics/png_files.h"
#include "engine/input_path_fixture.h"
#include "script/velmora_variables.h"

namespace velmora::test {
namespace {

class PointerTagsTest : public InputPathTest {
protected:
    void Tag(const char* name, std::initializer_list<std::pair<const char*, const char*>> attributes) {
        CScriptBlock tag(name, 1);
        for (const auto& [key, value] : attributes) tag.SetAttribute(key, value);
        Engine().ExecuteTag(tag, false);
    }
    // How often a block's handler tag ran: each, unknown, writes its trace and the unknown-tag line.
    static int Runs(const std::string& log, const std::string& handler) {
        int count = 0;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);)
            if (line.find("[" + handler) != std::string::npos && line.find(kUnknown) != std::string::npos) ++count;
        return count;
    }
    static constexpr char kUnknown[] = "未知のタグ、または未定義のマクロです。";
};

TEST_F(PointerTagsTest, PenetrationLetsAClickReachTheLayersBelow) {
    // "b" is drawn over "a" (names in order) and the two overlap at (210, 110).
    const struct {
        const char* upper;  // "penetration" of the upper layer's block, null for none
        const char* lower;
        int upperRuns, lowerRuns;
    } kCases[] = {
        {nullptr, nullptr, 1, 0},
        {"1", nullptr, 1, 1},
        {nullptr, "1", 1, 1},
        {"0", nullptr, 1, 0},
    };
    ASSERT_TRUE(Open());
    Write("main.iet", "[stop]\n");
    ASSERT_FALSE(Engine().Boot(false));
    Frame();
    AddButton("a", 200.0f, 100.0f);
    AddButton("b", 190.0f, 90.0f);
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.upper ? c.upper : "-") + "/" + (c.lower ? c.lower : "-"));
        if (c.upper)
            Tag("setonclick", {{"id", "b"}, {"handler", "upperblock"}, {"penetration", c.upper}});
        else
            Tag("setonclick", {{"id", "b"}, {"handler", "upperblock"}});
        if (c.lower)
            Tag("setonclick", {{"id", "a"}, {"handler", "lowerblock"}, {"penetration", c.lower}});
        else
            Tag("setonclick", {{"id", "a"}, {"handler", "lowerblock"}});
        Frame();
        NewLog();
        Click(210, 110);
        Frames(3);
        const std::string log = NewLog();
        EXPECT_EQ(Runs(log, "upperblock"), c.upperRuns) << log;
        EXPECT_EQ(Runs(log, "lowerblock"), c.lowerRuns) << log;
    }
}

TEST_F(PointerTagsTest, DraggingASliderWritesItsVariable) {
    ASSERT_TRUE(Open());
    const auto track = MakeImage(100, 10, kFormatAlpha, [](int, int) { return 0xFF808080u; });
    const auto knob = MakeImage(10, 10, kFormatAlpha, [](int, int) { return 0xFFFFFFFFu; });
    WritePng(m_folder, "track.png", *track);
    WritePng(m_folder, "knob.png", *knob);
    Write("main.iet", "[stop]\n");
    ASSERT_FALSE(Engine().Boot(false));
    Frame();
    Tag("slider", {{"id", "volume"}, {"x", "20"}, {"y", "20"}, {"width", "100"}, {"background_path", "track.png"},
                   {"controller_path", "knob.png"}, {"var_min", "0"}, {"var_max", "90"}, {"var_name", "f.volume"}});
    ASSERT_EQ(Engine().GetStage().GetWidgets().count("volume"), 1u);
    EXPECT_EQ(Engine().GetVariables().Find("f.volume"), nullptr);

    MoveMouse(25, 25);  // on the knob at the track's start
    PushButton(true, 25, 25);
    Frame();
    for (int x = 45; x <= 125; x += 20) {
        MoveMouse(x, 25);
        Frame();
    }
    PushButton(false, 125, 25);
    Frame();
    ASSERT_NE(Engine().GetVariables().Find("f.volume"), nullptr) << "moving the knob makes the variable";
    EXPECT_EQ(Engine().GetVariables().GetInt("f.volume"), 90);
}

}  // namespace
}  // namespace velmora::test
