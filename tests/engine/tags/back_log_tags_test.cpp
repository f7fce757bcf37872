// Message pages reaching the back-log: "rp" hands each finished page over by
// the writing switches, with its annotation and fonts; "scetween" fills the
// page-turn lists.
#include <string>

#include "message_tag_fixture.h"
#include "script/velmora_variables.h"
#include "text/back_log.h"

namespace velmora::test {
namespace {

class BackLogTagsTest : public MessageTagTest {
protected:
    CBackLog& BackLog() { return Engine().GetBackLog(); }
    size_t PageCount() { return BackLog().GetPages().size(); }
    // The text the back-log's newest page prints.
    std::string NewestText() {
        std::string text;
        for (const CScriptBlock& tag : BackLog().GetPageTags().back())
            if (tag.GetName() == "print") text += tag.GetAttribute("data");
        return text;
    }
};

TEST_F(BackLogTagsTest, PageBreaksHandTheirPagesToTheBackLogByTheSwitches) {
    // Vectors, unlike brace lists, outlive the table's initialisation.
    using Tags = std::vector<std::pair<const char*, CScriptBlock::Attributes>>;
    const struct { const char* name; Tags tags; size_t pages; } kSteps[] = {
        {"a page", {{"print", {{"data", "one"}}}, {"rp", {}}}, 1},
        {"\"backlog\" 0 keeps it out", {{"print", {{"data", "two"}}}, {"rp", {{"backlog", "0"}}}}, 1},
        {"no print: no page", {{"rp", {}}}, 1},
        {"writing switched off", {{"writebacklog", {}}, {"print", {{"data", "three"}}}, {"rp", {}}}, 1},
        {"\"backlog\" 1 writes all the same", {{"print", {{"data", "four"}}}, {"rp", {{"backlog", ""}}}}, 2},
    };
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.name);
        for (const auto& [name, attributes] : step.tags) {
            CScriptBlock tag(name, 1);
            tag.SetAttributes(attributes);
            Engine().ExecuteTag(tag, false);
        }
        EXPECT_EQ(PageCount(), step.pages);
    }
    EXPECT_EQ(NewestText(), "four");
    Run("print", {{"data", "five"}});
    Run("rp", {{"backlog", "1"}}, true);  // a replayed page break adds nothing
    EXPECT_EQ(PageCount(), 2u);
}

TEST_F(BackLogTagsTest, APageKeepsItsExtentAnnotationAndFonts) {
    Run("font", {{"size", "10"}});
    Run("rp", {});  // the page begins in the smaller font
    Variables().SetString("s.backlog.annotation", "ch1");
    Run("print", {{"data", "ああ"}});
    Run("font", {{"size", "40"}});
    Run("rp", {});
    ASSERT_EQ(PageCount(), 1u);
    const CBackLog::CPage& page = BackLog().GetPages().back();
    EXPECT_EQ(page.annotation, "ch1");
    EXPECT_GT(page.right, 0.0f);
    ASSERT_EQ(BackLog().GetPageFonts().back().size(), 1u);
    EXPECT_EQ(BackLog().GetPageFonts().back().back().size, 10u);
    ASSERT_EQ(BackLog().GetPageTags().back().size(), 2u) << "with fonts included the font tag stays";
    EXPECT_EQ(BackLog().GetPageTags().back()[0].GetAttribute("annotation"), "ch1");
}

TEST_F(BackLogTagsTest, ScetweenFillsThePageTurnLists) {
    const struct { const char* type; CBackLog::TweenKind kind; bool out; } kCases[] = {
        {"backlog_down_in", CBackLog::kDownIn, false}, {"backlog_down_out", CBackLog::kDownOut, true},
        {"backlog_up_in", CBackLog::kUpIn, false},     {"backlog_up_out", CBackLog::kUpOut, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.type);
        Run("scetween", {{"mode", "add"}, {"type", c.type}, {"param", "alpha"}, {"diff", "-255"}, {"time", "300"}});
        ASSERT_EQ(BackLog().GetTweens(c.kind).size(), 1u);
        EXPECT_EQ(BackLog().GetTweens(c.kind)[0].out, c.out);
        EXPECT_EQ(BackLog().GetTweens(c.kind)[0].time, 300);
        Run("scetween", {{"mode", "init"}, {"type", c.type}});
        EXPECT_TRUE(BackLog().GetTweens(c.kind).empty());
    }
}

}  // namespace
}  // namespace velmora::test
