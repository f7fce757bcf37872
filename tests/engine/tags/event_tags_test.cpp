// The event tags: where "seton…" puts its block, what "delon…" removes, and
// what "lyevent" and the layer events leave in the layer record.
#include <string>
#include <vector>

#include "layer_tag_fixture.h"

namespace velmora::test {
namespace {

class EventTagsTest : public LayerTagTest {
protected:
    // Tells whether layer id's page has the event kind enabled. This flag is separate from whether
    // a handler is bound: the tests show "seton" leaving a false flag false while still binding.
    bool Enabled(const std::string& id, int kind) { return Page(id)->IsHandlerEnabled(kind); }
    // A bound handler converts to true. The tests read this after "seton", after "delon" and after
    // a replay into a new engine.
    bool HasHandler(const std::string& id, int kind) { return static_cast<bool>(Page(id)->GetHandler(kind)); }
    // The tag copies a "lyevent" left for id, "" when none.
    std::string Lyevents(const std::string& id) {
        std::string text;
        const auto found = Records().find(id);
        // An id with no records gives "" rather than failing, so a layer that never had a
        // "lyevent" compares equal to "".
        if (found == Records().end()) return text;
        // Only "lyevent" blocks count; "lyc", "seton…" and "delon…" records of the same id are
        // skipped. The ToString forms are joined in record order.
        for (const CScriptBlock& tag : found->second)
            if (tag.GetName() == "lyevent") text += tag.ToString();
        return text;
    }
};

TEST_F(EventTagsTest, EveryEventSliderAndModeNameHasItsHandler) {
    std::vector<std::string> names{"lyevent", "slider", "uidel", "automode", "skip", "alreadyread", "hide",
                                   "backlog", "backloglayer", "writebacklog", "exec"};
    for (const char* event : {"click", "rollover", "rollout", "dragin", "drag", "dragout", "push", "automodein",
                              "automodeout", "commandskipin", "commandskipout", "controlskipin", "controlskipout",
                              "hidein", "hideout", "backlogin", "backlogout", "windowbutton", "dirchg",
                              "videofinish", "soundfinish"}) {
        names.push_back(std::string("seton") + event);
        names.push_back(std::string("delon") + event);
    }
    // There are 11 fixed names plus 21 events, each written as a "seton" and a "delon" name: 11 +
    // 42 = 53. The count catches an event that was dropped from the list.
    ASSERT_EQ(names.size(), 53u);
    for (const std::string& name : names) EXPECT_TRUE(Engine().HasTag(name)) << name;
    // Tag names are matched case by case, so "setonClick" is no tag. The bare prefix "seton" is no
    // tag either.
    EXPECT_FALSE(Engine().HasTag("setonClick"));
    EXPECT_FALSE(Engine().HasTag("seton"));
}

TEST_F(EventTagsTest, EngineEventsTakeACopyOfTheTagAndDelonEmptiesThem) {
    const struct {
        const char* event;
        CVelmora::ModeEvent slot;
    } kCases[] = {
        {"automodein", CVelmora::kAutoModeIn},         {"automodeout", CVelmora::kAutoModeOut},
        {"commandskipin", CVelmora::kCommandSkipIn},   {"commandskipout", CVelmora::kCommandSkipOut},
        {"controlskipin", CVelmora::kControlSkipIn},   {"controlskipout", CVelmora::kControlSkipOut},
        {"hidein", CVelmora::kHideIn},                 {"hideout", CVelmora::kHideOut},
        {"backlogin", CVelmora::kBackLogIn},           {"backlogout", CVelmora::kBackLogOut},
    };
    // Each engine-wide mode event has one slot, read through GetModeEvent. "seton…" fills it with
    // a copy of the tag and "delon…" empties it again.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.event);
        const std::string seton = std::string("seton") + c.event;
        // An empty return means the tag logged nothing beyond its trace.
        EXPECT_EQ(Run(seton.c_str(), {{"label", "here"}, {"call", "1"}}), "");
        const CScriptBlock& block = Engine().GetModeEvent(c.slot);
        EXPECT_EQ(block.GetName(), seton);
        // A label alone returns to the file that registered it.
        EXPECT_EQ(block.GetAttribute("file"), Engine().GetCaret().m_file);
        EXPECT_EQ(block.GetAttribute("call"), "1");
        EXPECT_EQ(Run((std::string("delon") + c.event).c_str(), {}), "");
        // An emptied slot shows as a block whose name is empty.
        EXPECT_TRUE(Engine().GetModeEvent(c.slot).GetName().empty());
    }
    EXPECT_TRUE(Records().empty()) << "engine blocks are saved with the whole state";
}

TEST_F(EventTagsTest, AFileGivenStaysAndNoLabelAddsNoFile) {
    Run("setonautomodein", {{"file", "other.iet"}, {"label", "x"}});
    // An explicit file attribute is kept as given and is not replaced by the caret's file.
    EXPECT_EQ(Engine().GetModeEvent(CVelmora::kAutoModeIn).GetAttribute("file"), "other.iet");
    Run("setonautomodeout", {{"handler", "stop"}});
    // With a handler and no label, the stored block carries no "file" key at all, not even an
    // empty one.
    EXPECT_EQ(Engine().GetModeEvent(CVelmora::kAutoModeOut).GetAttributes().count("file"), 0u);
}

TEST_F(EventTagsTest, PushKeysGoToTheMapTheirRepeatSaysAndDelonEmptiesBoth) {
    Run("setonpush", {{"key", "13"}, {"keyrepeat", "0"}, {"label", "a"}});
    Run("setonpush", {{"key", "13"}, {"keyrepeat", "1"}, {"label", "b"}});
    Run("setonpush", {{"key", "32"}, {"label", "c"}});  // no keyrepeat: the plain map
    // Key 13 now sits in both maps with different labels: "a" from keyrepeat 0 in the push map,
    // and "b" from keyrepeat 1 in the repeat map.
    EXPECT_EQ(Engine().GetPushEvents().at(13).GetAttribute("label"), "a");
    EXPECT_EQ(Engine().GetKeyRepeatEvents().at(13).GetAttribute("label"), "b");
    EXPECT_EQ(Engine().GetPushEvents().at(32).GetAttribute("label"), "c");
    EXPECT_EQ(Engine().GetKeyRepeatEvents().count(32), 0u);
    // A single "delonpush" for a key clears that key from both maps, while key 32 stays in the
    // push map.
    Run("delonpush", {{"key", "13"}});
    EXPECT_EQ(Engine().GetPushEvents().count(13), 0u);
    EXPECT_EQ(Engine().GetKeyRepeatEvents().count(13), 0u);
    EXPECT_EQ(Engine().GetPushEvents().count(32), 1u);
}

TEST_F(EventTagsTest, ANumberedWindowButtonBlockBeatsTheDefault) {
    // In this script the label *any comes before *two, so the caret index that *any gives is
    // smaller than the one *two gives. The test at 243 depends on that order.
    Write("main2.iet", "[stop]\n*any\n[any]\n[stop]\n*two\n[two]\n[stop]\n");
    Run("setonwindowbutton", {{"file", "main2.iet"}, {"label", "any"}});
    Run("setonwindowbutton", {{"file", "main2.iet"}, {"label", "two"}, {"button", "2"}});
    EXPECT_EQ(Engine().GetWindowButtonEvent().GetAttribute("label"), "any");
    EXPECT_EQ(Engine().GetWindowButtonEvents().at(2).GetAttribute("label"), "two");

    // OnWindowButton returns true when some block takes the button, and moves the caret into that
    // block's file and label.
    EXPECT_TRUE(Engine().OnWindowButton(2));
    EXPECT_EQ(Engine().GetCaret().m_file, "main2.iet");
    // Keeps where *two put the caret, to compare with where button 1 lands.
    const int32_t atTwo = Engine().GetCaret().m_index;
    EXPECT_TRUE(Engine().OnWindowButton(1));
    EXPECT_LT(Engine().GetCaret().m_index, atTwo) << "button 1 has no block of its own: *any";

    // Deleting button 2 empties the numbered map. The second "delonwindowbutton", with no button,
    // then clears the default block, so nothing takes button 2.
    Run("delonwindowbutton", {{"button", "2"}});
    EXPECT_TRUE(Engine().GetWindowButtonEvents().empty());
    Run("delonwindowbutton", {});
    EXPECT_FALSE(Engine().OnWindowButton(2)) << "no block takes the button any more";
}

TEST_F(EventTagsTest, LayerEventsBindHandlersRecordTheNewestOfEachEventAndLeaveEnableFlags) {
    Run("lyc", {{"id", "a"}, {"file", "red.png"}});
    // Click is disabled before any handler is set, so the test can show that binding leaves the
    // flag as it was.
    Page("a")->SetHandlerEnabled(ILayer::kEventClick, false);
    EXPECT_EQ(Run("setonclick", {{"id", "a"}, {"label", "one"}}), "");
    // The second "setonclick" replaces the first, both on the page and in the record: only label
    // "two" remains.
    EXPECT_EQ(Run("setonclick", {{"id", "a"}, {"label", "two"}}), "");
    EXPECT_EQ(Run("setondrag", {{"id", "a"}, {"label", "d"}}), "");
    EXPECT_TRUE(HasHandler("a", ILayer::kEventClick));
    EXPECT_TRUE(HasHandler("a", ILayer::kEventDrag));
    EXPECT_FALSE(Enabled("a", ILayer::kEventClick)) << "seton leaves the flag";
    EXPECT_EQ(Run("delondrag", {{"id", "a"}}), "");
    EXPECT_FALSE(HasHandler("a", ILayer::kEventDrag));
    // A handler set again replaces the recorded one: a button whose hover
    // handler is set and taken thousands of times keeps a record of one tag.
    for (int i = 0; i < 1000; ++i) {
        Run("setonrollover", {{"id", "a"}, {"label", "hover"}});
        Run("delonrollover", {{"id", "a"}});
    }
    const std::string file = Engine().GetCaret().m_file;
    // The record holds four blocks. The "setonclick" block gained the caret's file because it had
    // only a label, and its keys come out sorted: file, id, label. The 1000 rollover set and
    // delete pairs collapse to the single last "delonrollover".
    EXPECT_EQ(Recorded("a"), "[lyc file=\"red.png\" id=\"a\"][setonclick file=\"" + file +
                                 "\" id=\"a\" label=\"two\"][delondrag id=\"a\"][delonrollover id=\"a\"]");

    // A replay rebuilds the layer from its record alone. Click is bound again, while drag and
    // rollover end unbound because their last record is a "delon".
    ReplayIntoNewEngine();
    ASSERT_NE(Page("a"), nullptr);
    EXPECT_TRUE(HasHandler("a", ILayer::kEventClick));
    EXPECT_FALSE(HasHandler("a", ILayer::kEventDrag));
    EXPECT_FALSE(HasHandler("a", ILayer::kEventRollover));
}

// A game of 64 x 48 whose red.png (4 x 2) takes clicks.
class ClickPlaceTest : public EventTagsTest {
protected:
    void SetUp() override {
        // The screen size is set before the base SetUp boots the engine, so the stage is 64 x 48
        // from the start.
        CDynamicVariables::GetInstance()->SetInt("ini.Width", 64);
        CDynamicVariables::GetInstance()->SetInt("ini.Height", 48);
        EventTagsTest::SetUp();
    }
};

// A layer that takes clicks but lies wholly outside the screen is named when
// the script stops for events, as it stands then (through the containers
// above it); once while it stays there.
TEST_F(ClickPlaceTest, AStopNamesALayerTakingClicksThatLiesOutsideTheScreen) {
    const std::string width = std::to_string(Stage().GetWidth()), height = std::to_string(Stage().GetHeight());
    // Twenty rows past the bottom edge, so the whole 2-row picture is off screen: 48 + 20 = 68.
    const std::string below = std::to_string(Stage().GetHeight() + 20);
    const struct {
        std::vector<std::pair<const char*, std::string>> placing;  // "lyprop" attributes of "m.b" (or "m")
        bool named;
    } kCases[] = {
        {{{"id", "m.b"}, {"top", below}}, true},
        {{{"id", "m.b"}, {"top", height}}, true},           // its first row just below the last
        {{{"id", "m.b"}, {"left", "-4"}}, true},            // 4 pixels wide, ending at 0
        {{{"id", "m.b"}, {"left", width}}, true},
        {{{"id", "m"}, {"top", below}}, true},              // its container moved
        {{{"id", "m.b"}, {"left", "-3"}}, false},           // one column shows
        {{{"id", "m.b"}, {"top", "-1"}}, false},
        {{{"id", "m.b"}, {"left", width}, {"xscale", "-100"}, {"anchorx", "0"}}, false},  // mirrored back in
        {{{"id", "m.b"}, {"top", below}, {"visible", "0"}}, false},    // hidden: no click is waited for
        {{{"id", "m.b"}, {"top", below}, {"draggable", "1"}}, false},  // dragged, never clicked
    };
    // Each case starts fresh. It creates "m.b" (and with it "m"), binds a click, applies the
    // placing, flips, and reads the log of "stop". "lydel" of "m" then clears the tree for the
    // next case. With left -4, the 4 columns run from -4 to -1; with left -3, column 0 shows.
    for (const auto& c : kCases) {
        std::string trace;
        for (const auto& [key, value] : c.placing) trace += std::string(key) + "=" + value + " ";
        SCOPED_TRACE(trace);
        Run("lyc", {{"id", "m.b"}, {"file", "red.png"}});
        Run("setonclick", {{"id", "m.b"}, {"label", "*start"}});
        // The lyprop block is built by hand so that each case can carry a different list of
        // attributes.
        CScriptBlock placing("lyprop", 1);
        for (const auto& [key, value] : c.placing) placing.SetAttribute(key, value);
        Engine().ExecuteTag(placing, false);
        // The flip applies the placement before "stop" checks where the layer lies.
        Run("flip", {});
        const std::string log = Run("stop", {});
        const std::string named = "the layer \"m.b\" takes clicks, but lies wholly outside the screen of " + width + " x " + height;
        EXPECT_EQ(Has(log, named.c_str()), c.named) << log;
        Run("lydel", {{"id", "m"}});
        Run("flip", {});
    }
}

TEST_F(ClickPlaceTest, AnUnclickableLayerIsNamedOnceWhileItStaysOutAndNotWhileATweenMovesIt) {
    const std::string below = std::to_string(Stage().GetHeight() + 20);
    Run("lyc", {{"id", "b"}, {"file", "red.png"}});
    Run("setonclick", {{"id", "b"}, {"label", "*start"}});
    Run("lyprop", {{"id", "b"}, {"top", below.c_str()}});
    Run("flip", {});
    const char* kNamed = "the layer \"b\" takes clicks, but lies wholly outside";
    // At top 68, the 4 x 2 picture covers columns 0 to 3 and rows 68 to 69, which is the box the
    // message prints. The message then names the 64 x 48 screen.
    EXPECT_EQ(Run("stop", {}), "main.iet(1): [stop] the layer \"b\" takes clicks, but lies wholly outside the screen of "
                               "64 x 48 (at 0,68 to 3,69), so no click reaches it\n");
    // A second stop while the layer is still out stays silent: the layer is named once per stay
    // outside.
    EXPECT_FALSE(Has(Run("stop", {}), kNamed)) << "named again";
    Run("lyprop", {{"id", "b"}, {"top", "0"}});
    Run("flip", {});
    EXPECT_FALSE(Has(Run("stop", {}), kNamed));
    // Moving the layer out again after it was back in makes the next stop name it anew.
    Run("lyprop", {{"id", "b"}, {"top", below.c_str()}});
    Run("flip", {});
    EXPECT_TRUE(Has(Run("stop", {}), kNamed)) << "out again";
    Run("lyprop", {{"id", "b"}, {"top", "0"}});
    Run("flip", {});
    EXPECT_FALSE(Has(Run("stop", {}), kNamed));
    // The tween starts at the off-screen row and runs for 1000 ms. No time passes before the stop,
    // so the node still sits at 68. The stop stays silent because a tween is moving the layer.
    Run("lytween", {{"id", "b"}, {"param", "top"}, {"from", below.c_str()}, {"to", "0"}, {"time", "1000"}});
    Run("flip", {});
    EXPECT_EQ(Node("b")->GetY(), Stage().GetHeight() + 20.0f);
    EXPECT_FALSE(Has(Run("stop", {}), kNamed)) << "on its way in";
}

// Whichever tag set a kind's handler, "lyevent" "reset" leaves none, and a
// load none either; a later "lyevent" "init" wins over an earlier "seton".
TEST_F(EventTagsTest, TheLastOfLyeventAndSetonDecidesTheHandlerAfterALoad) {
    Run("lyc", {{"id", "a"}, {"file", "red.png"}});
    Run("setonclick", {{"id", "a"}, {"label", "one"}});
    // "reset" removes the click handler that "setonclick" bound, even though "lyevent" did not
    // bind it.
    Run("lyevent", {{"id", "a"}, {"type", "click"}, {"mode", "reset"}});
    Run("setonrollover", {{"id", "a"}, {"label", "two"}});
    // This "init" comes after "setonrollover", so it is the one that must win once the record is
    // replayed.
    Run("lyevent", {{"id", "a"}, {"type", "rollover"}, {"mode", "init"}, {"label", "three"}});
    EXPECT_FALSE(HasHandler("a", ILayer::kEventClick));
    // The record keeps the tags in the order they ran, so a replay applies "lyevent" last.
    EXPECT_LT(Recorded("a").find("setonrollover"), Recorded("a").find("lyevent"));  // replayed in this order
    ReplayIntoNewEngine();
    EXPECT_FALSE(HasHandler("a", ILayer::kEventClick));
    EXPECT_TRUE(HasHandler("a", ILayer::kEventRollover));
}

// A layer that is not there is named (a hotspot whose picture failed would
// be dead without a word); a kind or mode the tag does not know, a layer
// without video and a sound not playing are silent. None records anything.
TEST_F(EventTagsTest, WhatNamesNothingRecordsNothingAndAMissingLayerIsNamed) {
    Run("lyc", {{"id", "a"}, {"file", "red.png"}});
    const std::string before = Recorded("a");
    // This is the message expected for a layer that cannot be found. The test only searches the
    // log for it.
    const std::string missing = "指定されたレイヤーが見つかりません。";
    const struct {
        const char* name;
        Attributes attributes;
        std::string message;
    } kCases[] = {
        {"setonclick", {{"id", "missing"}, {"label", "x"}}, missing},
        {"delonrollout", {{"id", "missing"}}, missing},
        {"lyevent", {{"id", "missing"}, {"type", "click"}, {"mode", "init"}}, missing},
        {"setonvideofinish", {{"id", "missing"}, {"label", "x"}}, missing},
        {"lyevent", {{"id", "a"}, {"type", "Click"}, {"mode", "init"}}, ""},
        {"lyevent", {{"id", "a"}, {"type", "click"}, {"mode", "on"}}, ""},
        {"setonvideofinish", {{"id", "a"}, {"label", "x"}}, ""},  // a layer without video
        {"setonsoundfinish", {{"id", "nothing"}, {"label", "x"}}, ""},
        {"delonsoundfinish", {}, ""},
    };
    // An empty message means the tag must log nothing at all; any other message must appear
    // somewhere in the log.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string log = Run(c.name, c.attributes);
        if (c.message.empty()) EXPECT_EQ(log, "");
        else EXPECT_NE(log.find(c.message), std::string::npos) << log;
    }
    // No case, whether it names layer a or not, changed a's record.
    EXPECT_EQ(Recorded("a"), before);
    // No record was made for the missing id; the fixture shows this as "-".
    EXPECT_EQ(Recorded("missing"), "-");
    // Neither the wrongly cased type "Click" nor the unknown mode "on" bound a handler.
    EXPECT_FALSE(HasHandler("a", ILayer::kEventClick));
}

TEST_F(EventTagsTest, LyeventInitKeepsOneRecordPerTypeAndResetLeavesNone) {
    Run("lyc", {{"id", "a"}, {"file", "red.png"}});
    // Rollover is disabled first, so the "init" at 404 can be seen turning the flag back on.
    Page("a")->SetHandlerEnabled(ILayer::kEventRollover, false);
    Run("lyevent", {{"id", "a"}, {"type", "rollover"}, {"mode", "init"}, {"label", "one"}});
    // A second "init" of the same type replaces the first record instead of adding another, so
    // only label "two" is left.
    Run("lyevent", {{"id", "a"}, {"type", "rollover"}, {"mode", "init"}, {"label", "two"}});
    Run("lyevent", {{"id", "a"}, {"type", "click"}, {"mode", "init"}, {"label", "c"}});
    EXPECT_TRUE(Enabled("a", ILayer::kEventRollover)) << "init enables a single layer's kind";
    EXPECT_EQ(Lyevents("a"),
              "[lyevent id=\"a\" label=\"two\" mode=\"init\" type=\"rollover\"]"
              "[lyevent id=\"a\" label=\"c\" mode=\"init\" type=\"click\"]");

    // "reset" removes the handler and the record of its own type only; the click record and its
    // handler stay.
    Run("lyevent", {{"id", "a"}, {"type", "rollover"}, {"mode", "reset"}});
    EXPECT_FALSE(HasHandler("a", ILayer::kEventRollover));
    EXPECT_TRUE(HasHandler("a", ILayer::kEventClick));
    EXPECT_EQ(Lyevents("a"), "[lyevent id=\"a\" label=\"c\" mode=\"init\" type=\"click\"]");
}

TEST_F(EventTagsTest, DisableOnAContainerRecordsEachNodeAndEnableTakesThemBack) {
    Run("lyc", {{"id", "g.a"}, {"file", "red.png"}});
    Run("lyc", {{"id", "g.b"}, {"file", "blue.png"}});
    Run("lyc", {{"id", "solo"}, {"file", "red.png"}});
    // "disable" on the container "g" records a block on "g" and on each node below it, and clears
    // the click flag on each of them.
    Run("lyevent", {{"id", "g"}, {"type", "click"}, {"mode", "disable"}});
    Run("lyevent", {{"id", "g"}, {"type", "click"}, {"mode", "disable"}});  // merges, no second record
    EXPECT_FALSE(Enabled("g.a", ILayer::kEventClick));
    EXPECT_FALSE(Enabled("g.b", ILayer::kEventClick));
    // Only the named kind is disabled; drag on the same node stays enabled.
    EXPECT_TRUE(Enabled("g.a", ILayer::kEventDrag));
    // "solo" lies outside "g", so its flag is untouched.
    EXPECT_TRUE(Enabled("solo", ILayer::kEventClick));
    for (const char* id : {"g", "g.a", "g.b"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Lyevents(id), std::string("[lyevent id=\"") + id + "\" mode=\"disable\" type=\"click\"]");
    }

    // The records alone disable the subtree again after a replay into a new engine.
    ReplayIntoNewEngine();
    ASSERT_NE(Page("g.a"), nullptr);
    EXPECT_FALSE(Enabled("g.a", ILayer::kEventClick)) << "a load disables the subtree again";
    EXPECT_FALSE(Enabled("g.b", ILayer::kEventClick));

    // "enable" on the container turns the flags back on and takes the disable records away from
    // "g" and from each node.
    Run("lyevent", {{"id", "g"}, {"type", "click"}, {"mode", "enable"}});
    EXPECT_TRUE(Enabled("g.a", ILayer::kEventClick));
    EXPECT_TRUE(Enabled("g.b", ILayer::kEventClick));
    for (const char* id : {"g", "g.a", "g.b"}) EXPECT_EQ(Lyevents(id), "") << id;
}

TEST_F(EventTagsTest, ReplayedTagsBindButRecordNothing) {
    Run("lyc", {{"id", "a"}, {"file", "red.png"}});
    const std::string before = Recorded("a");
    // The loading state stands for a replay. Tags run in this state bind handlers and set flags
    // but add nothing to the record.
    Engine().GetCaret().m_status = kStateLoading;
    Run("lyevent", {{"id", "a"}, {"type", "click"}, {"mode", "init"}, {"label", "x"}}, true);
    Run("setondragin", {{"id", "a"}, {"label", "x"}}, true);
    Run("lyevent", {{"id", "a"}, {"type", "drag"}, {"mode", "disable"}}, true);
    // The run state is restored before the checks, so reads see the engine as it normally stands.
    Engine().GetCaret().m_status = kStateRun;
    EXPECT_TRUE(HasHandler("a", ILayer::kEventClick));
    EXPECT_TRUE(HasHandler("a", ILayer::kEventDragIn));
    EXPECT_FALSE(Enabled("a", ILayer::kEventDrag));
    EXPECT_EQ(Recorded("a"), before);
}

}  // namespace
}  // namespace velmora::test
