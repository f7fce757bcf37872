// Layer click blocks on a real (headless) game window: a click through the
// input path runs the top-most block only, unless "penetration" lets it reach
// the layers below.
#include <sstream>

#include "script/engine/input_path_fixture.h"

namespace velmora::test {
namespace {

class EventTagsInputTest : public InputPathTest {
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

TEST_F(EventTagsInputTest, PenetrationLetsAClickReachTheLayersBelow) {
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

}  // namespace
}  // namespace velmora::test
