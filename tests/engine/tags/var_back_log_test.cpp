// The "var" tag's back-log reports: the page count and a page's fonts and tags.
#include <string>

#include "layer_tag_fixture.h"
#include "script/velmora_variables.h"
#include "text/back_log.h"
#include "text/text_layer.h"

namespace velmora::test {
namespace {

// No members of its own; the fixture's engine and stage supply the back log and current text
// layer.
class VarBackLogTest : public LayerTagTest {};

TEST_F(VarBackLogTest, SizeAndTagsOfARecordedPage) {
    CBackLog& backLog = Engine().GetBackLog();
    CScriptBlock print("print");
    print.SetAttribute("data", "a,b");
    CFontProperty font;
    font.size = 30;
    // One page holding one font of size 30 and two tags, print and rt.
    backLog.AddPage(*Stage().GetCurrentTextLayer(), {font}, {print, CScriptBlock("rt")}, true, "");

    Run("var", {{"name", "n"}, {"system", "get_backlog_size"}});
    EXPECT_EQ(Variables().GetInt("n"), 1);
    Run("var", {{"name", "t"}, {"system", "get_backlog_tags"}, {"page", "0"}});
    EXPECT_EQ(Variables().GetInt("t.size"), 2);
    // Tag name and attribute pairs are joined by commas; the comma inside "a,b" is escaped as
    // "\,".
    EXPECT_EQ(Variables().GetString("t.0"), "print,data,a\\,b");
    EXPECT_EQ(Variables().GetString("t.1"), "rt");
    // allfont=1 puts the font first, so the count grows to 3 and rt moves from index 1 to index 2.
    Run("var", {{"name", "f"}, {"system", "get_backlog_tags"}, {"page", "0"}, {"allfont", "1"}});
    EXPECT_EQ(Variables().GetInt("f.size"), 3);
    EXPECT_EQ(Variables().GetString("f.0"), font.ToString());
    EXPECT_EQ(Variables().GetString("f.2"), "rt");

    // Pages 1 and -1 lie outside the single page, so no x.size variable is created.
    for (const char* page : {"1", "-1"}) {  // past the pages: nothing is set
        SCOPED_TRACE(page);
        Run("var", {{"name", "x"}, {"system", "get_backlog_tags"}, {"page", page}});
        EXPECT_EQ(Variables().Find("x.size"), nullptr);
    }
}

}  // namespace
}  // namespace velmora::test
