// The mode tags: what "allow" and "mode" switch, how "exec" forces modes and
// makes the script wait one frame, and the back-log writing switches.
#include <string>

#include "display/matrix_2d.h"
#include "layer_tag_fixture.h"
#include "script/velmora_variables.h"
#include "text/back_log.h"
#include "text/text_layer.h"

namespace velmora::test {
namespace {

class ModeTagsTest : public LayerTagTest {
protected:
    // Two pages, the first annotated, as "rp" records them.
    CBackLog& AddTwoPages() {
        CBackLog& backLog = Engine().GetBackLog();
        CTextLayer& message = *Stage().GetCurrentTextLayer();
        CScriptBlock print("print");
        print.SetAttribute("data", "a");
        backLog.AddPage(message, {}, {print}, false, "first");
        backLog.AddPage(message, {}, {print}, false, "");
        return backLog;
    }
};

TEST_F(ModeTagsTest, AutomodeAllowZeroStopsAutoModeButExecStillForcesIt) {
    EXPECT_EQ(Run("automode", {}), "");  // "allow" absent: allowed
    Engine().SetAutoMode(true, false);
    EXPECT_TRUE(Engine().IsAutoMode());
    // allow 0 turns auto mode off at once, sets s.status.automode to 0 and blocks later
    // SetAutoMode calls. The layer attribute enables the indicator under the "" key with the name
    // "icon".
    EXPECT_EQ(Run("automode", {{"allow", "0"}, {"layer", "icon"}}), "");
    EXPECT_FALSE(Engine().IsAutoMode()) << "stopped at once";
    EXPECT_EQ(Variables().GetInt("s.status.automode"), 0);
    Engine().SetAutoMode(true, false);
    EXPECT_FALSE(Engine().IsAutoMode()) << "its key cannot switch it on";
    EXPECT_TRUE(Engine().GetAutoModeIcons()[""].m_enabled);
    EXPECT_EQ(Engine().GetAutoModeIcons()[""].m_layer, "icon");

    // exec forces the mode even while allow is 0: with no mode it turns auto mode on, and "0"
    // turns it off.
    Run("exec", {{"command", "automode"}});
    EXPECT_TRUE(Engine().IsAutoMode());
    Run("exec", {{"command", "automode"}, {"mode", "0"}});
    EXPECT_FALSE(Engine().IsAutoMode());
    Run("exec", {{"command", "automode"}, {"mode", ""}});  // only "0" is false
    EXPECT_TRUE(Engine().IsAutoMode());

    Run("automode", {});  // no "layer": the indicator goes off, its name stays
    EXPECT_FALSE(Engine().GetAutoModeIcons()[""].m_enabled);
    EXPECT_EQ(Engine().GetAutoModeIcons()[""].m_layer, "icon");
}

TEST_F(ModeTagsTest, ExecSkipTogglesWithoutModeAndSkipAllowZeroEndsBothSkips) {
    Run("skip", {{"allow", "0"}});
    // Without a mode, exec toggles command skip despite allow 0 and mirrors the result in
    // s.status.commandskip.
    Run("exec", {{"command", "skip"}});
    EXPECT_TRUE(Engine().IsCommandSkip()) << "exec forces it";
    EXPECT_EQ(Variables().GetInt("s.status.commandskip"), 1);
    Run("exec", {{"command", "skip"}});
    EXPECT_FALSE(Engine().IsCommandSkip());
    Run("exec", {{"command", "skip"}, {"mode", "1"}});
    Run("exec", {{"command", "skip"}, {"mode", "1"}});
    EXPECT_TRUE(Engine().IsCommandSkip()) << "with a mode it sets, never toggles";

    // A bare skip allows skipping again, so control skip can be turned on before allow 0 is shown
    // to end it.
    Run("skip", {});
    Engine().SetControlSkip(true);
    EXPECT_TRUE(Engine().IsControlSkip());
    // allow 0 ends both command skip and control skip, and afterwards SetCommandSkip cannot switch
    // command skip back on.
    Run("skip", {{"allow", "0"}});
    EXPECT_FALSE(Engine().IsCommandSkip());
    EXPECT_FALSE(Engine().IsControlSkip());
    Engine().SetCommandSkip(true, false);
    EXPECT_FALSE(Engine().IsCommandSkip());
}

TEST_F(ModeTagsTest, ExecRequestsWaitOneFrameAndOtherCommandsDoNothing) {
    // Each of these commands leaves the caret waiting with a timed wait. The status is reset to
    // run before each command, so each wait comes from that command alone.
    for (const char* command : {"rclick", "hide", "backlog"}) {
        SCOPED_TRACE(command);
        Engine().GetCaret().m_status = kStateRun;
        EXPECT_EQ(Run("exec", {{"command", command}}), "");
        EXPECT_EQ(Engine().GetCaret().m_status, kStateWait);
        EXPECT_TRUE(Engine().GetCaret().m_timed);
    }
    Engine().GetCaret().m_status = kStateRun;
    // Commands not handled here leave the caret running, including the case mismatch "Skip" and
    // the window commands, which have no window to act on.
    for (const char* command : {"", "Skip", "quit", "fullscreen", "minimize"}) {  // no window: nothing
        SCOPED_TRACE(command);
        EXPECT_EQ(Run("exec", {{"command", command}}), "");
        EXPECT_EQ(Engine().GetCaret().m_status, kStateRun);
    }
}

TEST_F(ModeTagsTest, BackLogWritingSwitches) {
    const struct {
        const char* name;
        Attributes attributes;
        bool writing;
    } kCases[] = {
        {"writebacklog", {{"mode", "1"}}, true},
        {"writebacklog", {}, false},  // no "mode": off
        {"writebacklog", {{"mode", ""}}, true},
        {"writebacklog", {{"mode", "0"}}, false},
        {"backloglayer", {{"write", "yes"}}, true},
        {"backloglayer", {{"write", ""}}, false},  // the empty text is false here
        {"backloglayer", {{"id", "log"}}, false},  // no "write": unchanged
        {"backloglayer", {{"write", "1"}}, true},
        {"backloglayer", {{"write", "0"}}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string log = Run(c.name, c.attributes);
        const bool word = c.attributes.size() == 1 && std::string(c.attributes.begin()->second) == "yes";
        EXPECT_EQ(log.empty(), !word) << log;  // a word is named, and read as on
        EXPECT_EQ(Engine().IsBackLogWriting(), c.writing);
    }
}

TEST_F(ModeTagsTest, UnbindingTheBackLogTakesItsLayerAway) {
    Run("lyc", {{"id", "log"}, {"file", "red.png"}});
    // With no pages, bind 1 leaves the layer made by lyc in place. An empty bind then unbinds and
    // takes node "log" out of the tree.
    Run("backloglayer", {{"id", "log"}, {"bind", "1"}});  // no pages: nothing
    EXPECT_NE(Node("log"), nullptr);
    Run("backloglayer", {{"bind", ""}});
    EXPECT_EQ(Node("log"), nullptr);
}

TEST_F(ModeTagsTest, BacklogMessageLayerIsMadeAndTheCurrentOneStaysCurrent) {
    const auto before = Stage().GetTextLayerSets().size();
    const auto current = Stage().GetCurrentTextLayer();
    // backlog with messagelayer adds one new text layer set of that name without making it
    // current.
    Run("backlog", {{"messagelayer", "logwindow"}});
    EXPECT_EQ(Stage().GetTextLayerSets().size(), before + 1);
    EXPECT_EQ(Stage().GetTextLayerSets().count("logwindow"), 1u);
    EXPECT_EQ(Stage().GetCurrentTextLayer(), current);
}

TEST_F(ModeTagsTest, BackLogLayerQueriesReadThePagesBeforeTheMarginsChange) {
    CBackLog& backLog = AddTwoPages();
    backLog.GetPages()[1].offset = 116.7f;
    Variables().SetInt("off", 7);
    // Every query in this tag reads before the margins change. page 1 selects the page for the
    // offset and annotation queries, and its offset 116.7 is truncated to 116.
    Run("backloglayer", {{"get_page_size", "n"}, {"get_displayed_page_min", "lo"}, {"get_displayed_page_max", "hi"},
                         {"get_scroll_max", "max"}, {"page", "1"}, {"get_page_offset", "off"},
                         {"get_page_annotation", "note"}, {"set_margin_top", "12.5"}, {"set_margin_bottom", "3"}});
    EXPECT_EQ(Variables().GetInt("n"), 2);
    // No page is displayed yet, so the lowest and highest displayed pages are -1 and the scroll
    // maximum is 0.
    EXPECT_EQ(Variables().GetInt("lo"), -1);
    EXPECT_EQ(Variables().GetInt("hi"), -1);
    EXPECT_EQ(Variables().GetInt("max"), 0);
    EXPECT_EQ(Variables().GetInt("off"), 116);
    EXPECT_EQ(backLog.GetMarginTop(), 12.5f);
    // Only the top and bottom margins were set, so the middle margin stays 0.
    EXPECT_EQ(backLog.GetMarginMiddle(), 0.0f);
    EXPECT_EQ(backLog.GetMarginBottom(), 3.0f);

    Run("backloglayer", {{"page", "0"}, {"get_page_annotation", "note"}});
    EXPECT_EQ(Variables().GetString("note"), "first");
    // With two pages, page 2 and page -1 are out of range, so the variables keep 116 and "first"
    // from the earlier queries.
    for (const char* page : {"2", "-1"}) {  // out of range: nothing is set
        SCOPED_TRACE(page);
        Run("backloglayer", {{"page", page}, {"get_page_offset", "off"}, {"get_page_annotation", "note"}});
        EXPECT_EQ(Variables().GetInt("off"), 116);
        EXPECT_EQ(Variables().GetString("note"), "first");
    }
}

TEST_F(ModeTagsTest, BindingPutsTheBackLogIntoTheSceneFromTheBottomAgain) {
    CBackLog& backLog = AddTwoPages();
    // Update displays pages, and the first page shown gets a layer.
    backLog.Update(CMatrix2D(), 1.0f);  // a running view
    const int32_t shown = backLog.GetFirstShown();
    ASSERT_NE(shown, -1);
    ASSERT_NE(backLog.GetPages()[static_cast<size_t>(shown)].layer, nullptr);
    // Binding installs the back log itself as the back page of node "log". It also resets the
    // view: no page is shown, the scroll limit is 0 and the shown page's layer is released.
    Run("backloglayer", {{"id", "log"}, {"bind", "1"}});
    ASSERT_NE(Node("log"), nullptr);
    EXPECT_EQ(Node("log")->PrepareBackPage().get(), static_cast<ILayer*>(&backLog));
    EXPECT_EQ(backLog.GetFirstShown(), -1);
    EXPECT_EQ(backLog.GetLastShown(), -1);
    EXPECT_EQ(backLog.GetScrollLimit(), 0.0f);
    EXPECT_EQ(backLog.GetPages()[static_cast<size_t>(shown)].layer, nullptr);
}

TEST_F(ModeTagsTest, BackLogLayerClearWaitsForTheViewToEndButBacklogClearDoesNot) {
    CBackLog& backLog = AddTwoPages();
    backLog.Update(CMatrix2D(), 1.0f);
    // While pages are displayed, backloglayer's clear waits. backlog with clear 0 does nothing,
    // while clear 1 empties the pages at once and ends the view.
    Run("backloglayer", {{"clear", "1"}});
    EXPECT_EQ(backLog.GetPages().size(), 2u) << "pages are displayed";
    Run("backlog", {{"clear", "0"}});
    EXPECT_EQ(backLog.GetPages().size(), 2u);
    Run("backlog", {{"clear", "1"}});
    EXPECT_EQ(backLog.GetPages().size(), 0u);
    EXPECT_EQ(backLog.GetFirstShown(), -1) << "the view ends with its pages";
    // A later Update does not restart the view once its pages are gone.
    backLog.Update(CMatrix2D(), 1.0f);  // and stays ended

    AddTwoPages();
    // With no view running, even an empty clear value empties the pages.
    Run("backloglayer", {{"clear", ""}});
    EXPECT_EQ(backLog.GetPages().size(), 0u) << "nothing displayed: any clear empties it";
}

}  // namespace
}  // namespace velmora::test
