// The dispatcher: trace lines, "$" values, the Lua tag filter, macros, the
// unknown-tag report, the "tag" tag and the macro file list.
#include <utility>
#include <vector>

#include "engine_fixture.h"

namespace velmora::test {
namespace {

constexpr char kUnknown[] = "未知のタグ、または未定義のマクロです。";

// The line of a file not loaded after the tag as error lines show it.
std::string NotLoaded(const std::string& tag, const std::string& cause) {
    return tag + " 指定されたファイルは見つからないか、非対応形式です。 (" + cause + ")\n";
}

TEST_F(EngineTest, TraceShowsPositionsAndEvaluatedValues) {
    ASSERT_TRUE(Boot("[a]\n"));
    Variables().SetInt("n", 4);
    NewLog();
    CScriptBlock tag("macroadd", 7);
    tag.SetAttribute("file", "$n*2");
    tag.SetAttribute("plain", "x");
    tag.SetAttribute("\vhidden", "$n");
    Engine().ExecuteTag(tag, false);
    // The handler's own line follows: no macro file "8".
    EXPECT_EQ(NewLog(),
              "main.iet(7): [macroadd file=\"$n*2\"(8) plain=\"x\"]\n"
              "main.iet(7): [macroadd file=\"8\" plain=\"x\"] this tag never reads its attributes plain\n" +
                  NotLoaded("main.iet(7): [macroadd file=\"8\" plain=\"x\"]", "no file \"8\" in the packs nor loose in the game folder"));
    EXPECT_EQ(Engine().GetMacroFiles().back(), "8");

    CScriptBlock fromLua("macroadd", -12);
    fromLua.SetSourceFile("data/a.lua");
    Engine().ExecuteTag(fromLua, false);
    Engine().ExecuteTag(CScriptBlock("macroadd", 0), false);
    EXPECT_EQ(NewLog(), "data/a.lua(12): [macroadd]\n" + NotLoaded("data/a.lua(12): [macroadd]", "no \"file\" given") +
                            "[macroadd]\n");  // "" is in the list now: no second line
    Engine().ExecuteTag(CScriptBlock("\vinternal", 3), false);
    EXPECT_EQ(NewLog().find("[\vinternal]\n"), std::string::npos);  // internal blocks are not traced
}

// The attributes a tag takes are its list's, whatever its handler reads on
// this run: a handler that stops early raises no line.
TEST_F(EngineTest, OnlyAttributesATagDoesNotTakeAreReported) {
    ASSERT_TRUE(Boot("[a]\n"));
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> attributes;
        const char* untaken;  // "" when nothing is reported
    } kCases[] = {
        {"lyc", {{"id", "p"}, {"flie", "a.png"}}, "flie"},
        {"lyc", {{"id", "p"}, {"width", "1"}, {"left", "5"}, {"top", "5"}}, "left, top"},
        {"sefade", {{"id", "nobody"}, {"gain", "10"}, {"time", "100"}}, ""},  // no such channel: time is never read
        {"lyprop", {{"id", "nobody"}, {"shaderconstant", "k"}, {"k", "1"}}, ""},
        {"lyprop", {{"id", "nobody"}, {"k", "1"}}, "k"},
        {"setonclick", {{"id", "nobody"}, {"handler", "lyprop"}, {"alpha", "1"}}, ""},  // handed on
        {"lyprop", {{"id", "nobody"}, {"handler", "lyprop"}, {"label", "x"}}, ""},     // as the event runs it
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CScriptBlock tag(c.name, 1);
        for (const auto& [key, value] : c.attributes) tag.SetAttribute(key, value);
        NewLog();
        Engine().ExecuteTag(tag, false);
        const std::string log = NewLog();
        const std::string line = std::string("this tag never reads its attributes ") + c.untaken + "\n";
        if (*c.untaken)
            EXPECT_NE(log.find(line), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("never reads"), std::string::npos) << log;
    }
    // A replayed copy and a run below level 2 say nothing.
    CScriptBlock misspelt("lyc", 1);
    misspelt.SetAttribute("flie", "a.png");
    NewLog();
    Engine().ExecuteTag(misspelt, true);
    Engine().SetDebug(1, 1);
    Engine().ExecuteTag(misspelt, false);
    EXPECT_EQ(NewLog().find("never reads"), std::string::npos);
}

// A colour or a switch is read whatever it holds ("#FF0000" is colour 0,
// "false" a switch that is on): every tag, whichever library reads its
// values, names one that is not written as it reads, at level 1.
TEST_F(EngineTest, ColoursAndSwitchesNotWrittenAsReadAreNamed) {
    ASSERT_TRUE(Boot("[a]\n"));
    constexpr char kColor[] = " holds characters that are not hexadecimal";
    constexpr char kSwitch[] = " is not a number";
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> attributes;
        const char* named;  // the attribute as the line names it; "" when nothing is named
        const char* message;
    } kCases[] = {
        {"lyc", {{"id", "p"}, {"width", "8"}, {"height", "8"}, {"color", "#FF0000"}}, "colour color=\"#FF0000\"", kColor},
        {"lyc", {{"id", "p"}, {"width", "8"}, {"height", "8"}, {"color", "red"}}, "colour color=\"red\"", kColor},
        {"lyedit", {{"id", "p"}, {"mode", "add"}, {"color", "0x#123456"}}, "colour color=\"0x#123456\"", kColor},
        {"link", {{"type", "1"}, {"outlinecolor", "blue"}}, "colour outlinecolor=\"blue\"", kColor},
        {"font", {{"shadowcolor", "#000"}}, "colour shadowcolor=\"#000\"", kColor},
        {"lyprop", {{"id", "p"}, {"colormultiply", "FF FF FF"}}, "colour colormultiply=\"FF FF FF\"", kColor},
        {"lyprop", {{"id", "p"}, {"visible", "false"}}, "switch visible=\"false\"", kSwitch},
        {"font", {{"vertical", "true"}}, "switch vertical=\"true\"", kSwitch},
        {"rt", {{"omitblankline", "yes"}}, "switch omitblankline=\"yes\"", kSwitch},
        {"setonclick", {{"id", "p"}, {"label", "*a"}, {"penetration", "on"}}, "switch penetration=\"on\"", kSwitch},
        {"setonpush", {{"key", "13"}, {"label", "*a"}, {"keyrepeat", "off"}}, "switch keyrepeat=\"off\"", kSwitch},
        {"splay", {{"file", "none"}, {"loop", "0.0"}}, "switch loop=\"0.0\"", kSwitch},
        {"var", {{"name", "t.v"}, {"system", "exist"}, {"target", "x"}, {"local", "no"}}, "switch local=\"no\"", kSwitch},
        // Written as they read: nothing said.
        {"lyc", {{"id", "p"}, {"width", "8"}, {"height", "8"}, {"color", "0xff0000"}}, "", ""},
        {"lyc", {{"id", "p"}, {"width", "8"}, {"height", "8"}, {"color", "80FF0000"}}, "", ""},
        {"lyc", {{"id", "p"}, {"width", "8"}, {"height", "8"}, {"color", "0"}}, "", ""},
        {"lyprop", {{"id", "p"}, {"visible", "0"}, {"reversex", ""}, {"intermediate_render", "2"}}, "", ""},
        {"lyprop", {{"id", "p"}, {"reversey", "-1"}, {"layermode", "add"}, {"shader", "false"}}, "", ""},
        // A value handed on to the tag an event runs is named when that tag runs.
        {"setonclick", {{"id", "p"}, {"handler", "lyprop"}, {"visible", "no"}}, "", ""},
        {"lyprop", {{"id", "p"}, {"handler", "lyprop"}, {"visible", "no"}}, "switch visible=\"no\"", kSwitch},
    };
    for (const auto& c : kCases) {
        CScriptBlock tag(c.name, 4);
        for (const auto& [key, value] : c.attributes) tag.SetAttribute(key, value);
        SCOPED_TRACE(tag.ToString());
        NewLog();
        Engine().ExecuteTag(tag, false);
        const std::string log = NewLog();
        if (*c.named)
            EXPECT_NE(log.find("main.iet(4): " + tag.ToString() + " the " + c.named + c.message + ", so it is not read as meant"),
                      std::string::npos) << log;
        else
            EXPECT_EQ(log.find(", so it is not read as meant"), std::string::npos) << log;
    }
    // At level 1 still; not when a load replays the tag, nor with the log off.
    CScriptBlock hidden("lyprop", 9);
    hidden.SetAttribute("id", "p");
    hidden.SetAttribute("visible", "off");
    Engine().SetDebug(2, 1);
    Engine().ExecuteTag(hidden, false);
    EXPECT_NE(NewLog().find("main.iet(9): [lyprop id=\"p\" visible=\"off\"] the switch visible=\"off\""),
              std::string::npos);
    Engine().ExecuteTag(hidden, true);
    Engine().SetDebug(0, 3);
    Engine().ExecuteTag(hidden, false);
    EXPECT_EQ(NewLog(), "");
}

TEST_F(EngineTest, DollarValuesEvaluateOncePerDollar) {
    ASSERT_TRUE(Boot("[a]\n"));
    Variables().SetString("name", "1+2");
    const struct {
        const char* value;
        const char* result;
    } kCases[] = {{"$1+2", "3"}, {"$name", "1+2"}, {"$$name", "3"}, {"$", ""}, {"plain$", "plain$"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.value);
        CScriptBlock tag("macroadd", 1);
        tag.SetAttribute("file", c.value);
        Engine().ExecuteTag(tag, false);
        EXPECT_EQ(Engine().GetMacroFiles().back(), c.result);
        CScriptBlock del("macrodel", 1);
        del.SetAttribute("file", Engine().GetMacroFiles().back());
        Engine().ExecuteTag(del, true);
    }
}

TEST_F(EngineTest, DebugModeZeroLogsNothingButStillEvaluates) {
    ASSERT_TRUE(Boot("[a]\n"));
    Engine().SetDebug(0, 3);
    NewLog();
    CScriptBlock tag("macroadd", 1);
    tag.SetAttribute("file", "$2*3");
    Engine().ExecuteTag(tag, false);
    Engine().ExecuteTag(CScriptBlock("nosuchtag", 1), false);
    EXPECT_EQ(NewLog(), "");
    EXPECT_EQ(Engine().GetMacroFiles().back(), "6");
}

TEST_F(EngineTest, UnknownTagsAreReportedWithTheirPosition) {
    ASSERT_TRUE(Boot("[a]\n"));
    NewLog();
    CScriptBlock tag("nosuchtag", 3);
    tag.SetAttribute("k", "v");
    Engine().ExecuteTag(tag, false);
    EXPECT_EQ(NewLog(), "main.iet(3): [nosuchtag k=\"v\"]\nmain.iet(3): [nosuchtag k=\"v\"] " + std::string(kUnknown) + "\n");
    Engine().SetDebug(2, 1);  // the trace is level 3, the error level 1
    Engine().ExecuteTag(CScriptBlock("other", 0), false);
    EXPECT_EQ(NewLog(), "[other] " + std::string(kUnknown) + "\n");
}

TEST_F(EngineTest, ReplayedTagsAreNeitherTracedNorFiltered) {
    ASSERT_TRUE(Boot("[a]\n"));
    RunWithEngine("e:setTagFilter{macroadd = function() return 1 end}");
    NewLog();
    CScriptBlock tag("macroadd", 1);
    tag.SetAttribute("file", "replayed");
    Engine().ExecuteTag(tag, true);
    EXPECT_EQ(NewLog(), "");
    EXPECT_EQ(Engine().GetMacroFiles().back(), "replayed");
}

TEST_F(EngineTest, TagFilterSkipsTagsButNotThoseFromLua) {
    ASSERT_TRUE(Boot("[a]\n"));
    RunWithEngine(
        "e:setTagFilter{macroadd = function(e, p) return p.file == 'skip' and 1 or 0 end,\n"
        "               macrodel = 5, nosuchtag = function() error('broken') end}");
    for (const char* file : {"skip", "keep"}) {
        CScriptBlock tag("macroadd", 1);
        tag.SetAttribute("file", file);
        Engine().ExecuteTag(tag, false);
    }
    EXPECT_EQ(Engine().GetMacroFiles(), (std::vector<std::string>{"macro.iet", "keep"}));
    CScriptBlock fromLua("macroadd", -1);
    fromLua.SetAttribute("file", "skip");
    Engine().ExecuteTag(fromLua, false);  // negative lines never reach the filter
    EXPECT_EQ(Engine().GetMacroFiles().back(), "skip");
    CScriptBlock del("macrodel", 1);  // a filter entry that is no function changes nothing
    del.SetAttribute("file", "skip");
    Engine().ExecuteTag(del, false);
    EXPECT_EQ(Engine().GetMacroFiles().back(), "keep");
    NewLog();
    Engine().ExecuteTag(CScriptBlock("nosuchtag", 2), false);  // a failing filter lets the tag run
    const std::string log = NewLog();
    EXPECT_NE(log.find("[Lua] TagFilter nosuchtag: "), std::string::npos) << log;
    EXPECT_NE(log.find(kUnknown), std::string::npos) << log;
}

TEST_F(EngineTest, MacrosRunTheNewestFilesLabelWithLocalAttributes) {
    Write("macro.iet", "*greet\n[old]\n");
    Write("more.iet", "*greet\n[new]\n[b]\n");
    ASSERT_TRUE(Boot("[macroadd file=more.iet]\n[greet who=\"$1+1\"]\n[after]\n"));
    NewLog();
    Engine().Update(0);
    const std::string log = NewLog();
    EXPECT_NE(log.find("main.iet(2): [greet who=\"$1+1\"(2)]\n"), std::string::npos) << log;
    // Lines inside the macro are indented by the call depth; its file is the position's.
    EXPECT_NE(log.find("  more.iet(2): [new]\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("[old]"), std::string::npos) << log;
    EXPECT_NE(log.find("main.iet(3): [after]"), std::string::npos) << log;
    EXPECT_EQ(Engine().GetCaret().m_status, kStateQuit);
}

TEST_F(EngineTest, MacroAttributesAreLocalVariables) {
    Write("macro.iet", "*m\n[macroadd file=\"$b\"]\n");
    ASSERT_TRUE(Boot("[m a=1 b=two]\n"));
    Engine().Update(0);
    EXPECT_EQ(Engine().GetMacroFiles().back(), "two");
    EXPECT_EQ(Variables().Find("b"), nullptr);  // gone with the macro's scope
    EXPECT_EQ(Variables().GetLocalScopeCount(), 0u);
}

TEST_F(EngineTest, TagTagBuildsAndRunsATag) {
    ASSERT_TRUE(Boot("[a]\n"));
    NewLog();
    CScriptBlock tag("tag", 1);
    tag.SetAttribute("data", "macroadd,file,a\\,b,file,last");
    Engine().ExecuteTag(tag, false);
    EXPECT_EQ(Engine().GetMacroFiles().back(), "last");
    for (const char* data : {"macroadd,file", ""}) {
        CScriptBlock bad("tag", 2);
        bad.SetAttribute("data", data);
        Engine().ExecuteTag(bad, false);
    }
    const std::string log = NewLog();
    EXPECT_NE(log.find("[macroadd file=\"last\"]\n"), std::string::npos) << log;  // line 0: no position
    EXPECT_NE(log.find("main.iet(2): [tag data=\"macroadd,file\"] パラメータが不正です。\n"), std::string::npos) << log;
    EXPECT_NE(log.find("main.iet(2): [tag data=\"\"] パラメータが不正です。\n"), std::string::npos) << log;
}

TEST_F(EngineTest, MacroFilesAreAddedOnceAndRemoved) {
    ASSERT_TRUE(Boot("[a]\n"));
    for (const char* name : {"macroadd", "macroadd", "macrodel", "macrodel"}) {
        CScriptBlock tag(name, 1);
        tag.SetAttribute("file", "extra.iet");
        Engine().ExecuteTag(tag, false);
        if (std::string(name) == "macroadd") {
            EXPECT_EQ(Engine().GetMacroFiles(), (std::vector<std::string>{"macro.iet", "extra.iet"}));
        }
    }
    EXPECT_EQ(Engine().GetMacroFiles(), std::vector<std::string>{"macro.iet"});
}

}  // namespace
}  // namespace velmora::test
