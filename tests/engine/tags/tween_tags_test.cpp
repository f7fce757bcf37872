// "lytween", "lytweendel", "tweenset" and "/tweenset": the values the tweens
// give, what ends them, the waits they make and the record they leave.
#include "display/tween_registry.h"
#include "layer_tag_fixture.h"
#include "text/text_layer.h"

namespace velmora::test {
namespace {

class TweenTagTest : public LayerTagTest {
protected:
    void SetUp() override {
        LayerTagTest::SetUp();
        ASSERT_EQ(Run("lyc", {{"id", "a"}, {"file", "red.png"}}), "");
        m_time = 1000;
        UpdateTweens(m_time);  // nothing runs yet
    }
    // Advances every tween by ms (the first update of a tween only starts it).
    void Advance(uint32_t ms) { UpdateTweens(m_time += ms); }

    uint32_t m_time = 0;
};

TEST_F(TweenTagTest, AFadeStartsAtOnceEndsAtItsValueAndRecordsIt) {
    EXPECT_EQ(Run("lytween", {{"id", "a"}, {"param", "alpha"}, {"from", "0"}, {"to", "255"}, {"time", "100"},
                              {"delay", "50"}}),
              "");
    EXPECT_FLOAT_EQ(Node("a")->GetAlpha(), 0.0f);  // the start value even before the delay ends
    Advance(0);
    Advance(100);
    EXPECT_NEAR(Node("a")->GetAlpha(), 0.5f, 0.01f);
    Advance(50);
    EXPECT_FLOAT_EQ(Node("a")->GetAlpha(), 1.0f);
    EXPECT_EQ(Recorded("a"), "[lyc file=\"red.png\" id=\"a\"][lyprop alpha=\"255\" id=\"a\"]");

    // Scales are in percent; "time" beats "msec"; unknown eases are linear.
    EXPECT_EQ(Run("lytween", {{"id", "a"}, {"param", "xscale"}, {"from", "100"}, {"to", "300"}, {"time", "100"},
                              {"msec", "1000"}, {"ease", "bouncy"}}),
              "");
    Advance(0);
    Advance(50);
    EXPECT_NEAR(Node("a")->GetScaleX(), 2.0f, 0.01f);
    Advance(50);
    EXPECT_FLOAT_EQ(Node("a")->GetScaleX(), 3.0f);
    EXPECT_EQ(Recorded("a"), "[lyc file=\"red.png\" id=\"a\"][lyprop alpha=\"255\" id=\"a\" xscale=\"300\"]");

    // An unknown "param" does nothing at all.
    EXPECT_EQ(Run("lytween", {{"id", "a"}, {"param", "width"}, {"from", "0"}, {"to", "9"}}), "");
    EXPECT_TRUE(Has(Run("lytween", {{"id", "b"}, {"param", "left"}}), kNotFound));
    EXPECT_EQ(Recorded("a"), "[lyc file=\"red.png\" id=\"a\"][lyprop alpha=\"255\" id=\"a\" xscale=\"300\"]");

    // A load puts the layer where the tweens ended, and starts an endless one again.
    EXPECT_EQ(Run("lytween", {{"id", "a"}, {"param", "left"}, {"from", "0"}, {"to", "10"}, {"time", "100"},
                              {"repeat", "-1"}}),
              "");
    ReplayIntoNewEngine();
    EXPECT_FLOAT_EQ(Page("a")->GetAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(Page("a")->GetScaleX(), 3.0f);
    Advance(0);
    Advance(50);
    EXPECT_NEAR(Node("a")->GetX(), 5.0f, 0.01f);
}

TEST_F(TweenTagTest, RepeatsAndTurnsDecideWhatIsRecorded) {
    const struct {
        Attributes counts;
        const char* recorded;  // after the lyc; "self" = the tween itself
    } kCases[] = {
        {{}, "[lyprop id=\"a\" left=\"20\"]"},
        {{{"yoyo", "3"}}, "[lyprop id=\"a\" left=\"10\"]"},  // an odd number of turns ends at "from"
        {{{"yoyo", "2"}}, "[lyprop id=\"a\" left=\"20\"]"},
        {{{"repeat", "2"}, {"yoyo", "1"}}, "[lyprop id=\"a\" left=\"20\"]"},  // "yoyo" is not read
        {{{"loop", "1"}}, "[lyprop id=\"a\" left=\"20\"]"},
        {{{"repeat", "-1"}}, "self"},
        {{{"loop", "-1"}, {"repeat", "1"}}, "self"},
        {{{"yoyo", "-1"}}, "self"},
        {{{"delete", "1"}}, "self"},
        {{{"delete", "0"}}, "[lyprop id=\"a\" left=\"20\"]"},
    };
    for (const auto& c : kCases) {
        ASSERT_EQ(Run("lyc", {{"id", "a"}, {"file", "red.png"}}), "");
        CScriptBlock tween = Tag("lytween", {{"id", "a"}, {"param", "left"}, {"from", "10"}, {"to", "20"}});
        for (const auto& [key, value] : c.counts) tween.SetAttribute(key, value);
        SCOPED_TRACE(tween.ToString());
        Engine().ExecuteTag(tween, false);
        EXPECT_EQ(Recorded("a"), "[lyc file=\"red.png\" id=\"a\"]" +
                                     (std::string(c.recorded) == "self" ? tween.ToString() : c.recorded));
        Run("lytweendel", {{"id", "a"}});
    }
}

TEST_F(TweenTagTest, OnFinishDeletesTheLayerOrRaisesTheEvent) {
    ASSERT_EQ(Run("lydel", {{"id", "a"}}), "");
    ASSERT_EQ(Run("lyc", {{"id", "a.child"}, {"file", "blue.png"}}), "");  // "a" is now a container
    EXPECT_EQ(Run("lytween", {{"id", "a"}, {"param", "top"}, {"to", "5"}, {"time", "10"}, {"delete", "1"}}), "");
    Advance(0);
    EXPECT_NE(Node("a"), nullptr);
    Advance(10);
    EXPECT_EQ(Node("a"), nullptr);
    EXPECT_EQ(Node("a.child"), nullptr);
    EXPECT_EQ(Recorded("a"), "-");
    EXPECT_EQ(Recorded("a.child"), "-");

    ASSERT_EQ(Run("lyc", {{"id", "b"}, {"file", "blue.png"}}), "");
    EXPECT_EQ(Run("lytween", {{"id", "b"}, {"param", "top"}, {"to", "5"}, {"time", "10"}, {"handler", "lydel"}}), "");
    Advance(0);
    Advance(10);
    ASSERT_EQ(Engine().GetCaret().m_pendingTags.size(), 1u);  // the event's handler runs next
    EXPECT_EQ(Engine().GetCaret().m_pendingTags[0].GetName(), "lydel");
}

// A tag that the tween's end runs stands in no script: its mistakes are told
// at the tag that set the tween, as the event's own are (a Lua function's
// error with Lua's place after it).
TEST_F(TweenTagTest, AHandlersMistakesAreToldAtTheTweenThatSetIt) {
    RunWithEngine("");  // the bridge is up
    ASSERT_FALSE(Engine().GetLua().DoString("function arrived(e) local x = nil; x.y = 1 end"));
    const struct {
        Attributes handler;
        const char* said;  // after the place and the handler's text
    } kCases[] = {
        {{{"handler", "calllua"}, {"function", "arrived"}}, "attempt to index local 'x' (a nil value)"},
        {{{"handler", "nosuch"}}, "未知のタグ、または未定義のマクロです。"},
    };
    ASSERT_EQ(Run("lyc", {{"id", "b"}, {"file", "blue.png"}}), "");
    for (const auto& c : kCases) {
        CScriptBlock tween = Tag("lytween", {{"id", "b"}, {"param", "top"}, {"to", "5"}, {"time", "10"}});
        tween.SetLine(7);
        for (const auto& [key, value] : c.handler) tween.SetAttribute(key, value);
        SCOPED_TRACE(tween.ToString());
        Engine().ExecuteTag(tween, false);
        Advance(0);
        Advance(10);
        EngineTest::Run();  // the handler runs at the next script step
        const std::string log = NewLog();
        const size_t line = log.find("main.iet(7): [" + std::string(c.handler.begin()->second) + " ");
        ASSERT_NE(line, std::string::npos) << log;
        EXPECT_NE(log.find(c.said, line), std::string::npos) << log;
    }
}

TEST_F(TweenTagTest, ASyncTweenHoldsTheScriptUntilItEnds) {
    EXPECT_EQ(Run("lytween", {{"id", "a"}, {"param", "rotate"}, {"to", "90"}, {"time", "100"}, {"sync", "1"},
                              {"delete", "1"}}),
              "");
    EXPECT_EQ(Engine().GetCaret().m_status, kStateWait);
    Advance(0);
    Advance(99);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateWait);
    Advance(1);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateRun);
    EXPECT_FLOAT_EQ(Node("a")->GetRotate(), 90.0f);  // only the wait ends: the layer stays
    EXPECT_NE(Recorded("a").find("[lytween"), std::string::npos);  // deleting: recorded as itself

    // Replayed by a load, it neither waits nor ends the wait that the load restored.
    Engine().GetCaret().m_status = kStateLoading;
    EXPECT_EQ(Run("lytween", {{"id", "a"}, {"param", "rotate"}, {"to", "0"}, {"time", "10"}, {"sync", "1"}}, true),
              "");
    EXPECT_EQ(Engine().GetCaret().m_status, kStateLoading);
    Engine().GetCaret().m_status = kStateClickWait;
    Advance(0);
    Advance(10);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateClickWait);
}

TEST_F(TweenTagTest, LytweendelFinishesTheTweensAndDropsTheirRecords) {
    EXPECT_EQ(Run("lytween", {{"id", "a"}, {"param", "left"}, {"from", "0"}, {"to", "50"}, {"time", "100"},
                              {"repeat", "-1"}}),
              "");
    EXPECT_EQ(Run("lyprop", {{"id", "a"}, {"top", "3"}}), "");
    Advance(0);
    Advance(30);
    EXPECT_EQ(Run("lytweendel", {{"id", "a"}}), "");
    EXPECT_FLOAT_EQ(Node("a")->GetX(), 50.0f);
    Advance(30);
    EXPECT_FLOAT_EQ(Node("a")->GetX(), 50.0f);  // no longer running
    EXPECT_EQ(Recorded("a"), "[lyc file=\"red.png\" id=\"a\"][lyprop id=\"a\" top=\"3\"]");
    EXPECT_NE(Run("lytweendel", {{"id", "nothing"}}).find("指定されたレイヤーが見つかりません。"), std::string::npos);
}

TEST_F(TweenTagTest, TheRootAndMessageLayersTweenToo) {
    EXPECT_EQ(Run("lytween", {{"id", "!"}, {"param", "left"}, {"to", "8"}, {"time", "10"}}), "");
    Stage().CreateTextLayerSet("msg", 0);
    const auto text = Stage().GetTextLayerSets()["msg"].textLayer;
    EXPECT_EQ(Run("lytween", {{"id", "~msg"}, {"param", "top"}, {"to", "6"}, {"time", "1000"}}), "");
    EXPECT_EQ(Stage().GetTextLayerTweens()["msg"].size(), 1u);
    Advance(0);
    Advance(10);
    EXPECT_FLOAT_EQ(Stage().GetRootLayer()->GetX(), 8.0f);
    EXPECT_EQ(Run("lytweendel", {{"id", "~msg"}}), "");
    EXPECT_FLOAT_EQ(text->GetY(), 6.0f);
    EXPECT_EQ(Recorded("!"), "[lyprop id=\"!\" left=\"8\"]");
    EXPECT_EQ(Recorded("~msg"), "[lyprop id=\"~msg\" top=\"6\"]");
}

TEST_F(TweenTagTest, ASetRunsItsTweensOneAfterAnother) {
    ASSERT_EQ(Run("lyc", {{"id", "b"}, {"file", "blue.png"}}), "");
    EXPECT_EQ(Run("tweenset", {}), "");
    EXPECT_EQ(Run("lytween", {{"id", "a"}, {"param", "left"}, {"from", "10"}, {"to", "20"}, {"time", "100"}}), "");
    EXPECT_EQ(Run("tweenset", {}), "");  // no nesting: the same set goes on
    EXPECT_EQ(Run("lytween", {{"id", "a"}, {"param", "top"}, {"from", "30"}, {"to", "40"}, {"time", "100"},
                              {"sync", "1"}}),
              "");
    EXPECT_EQ(Run("lytween", {{"id", "b"}, {"param", "left"}, {"from", "5"}, {"to", "6"}, {"time", "100"}}), "");
    EXPECT_FLOAT_EQ(Node("a")->GetX(), 0.0f);  // nothing starts before the set closes
    EXPECT_EQ(Engine().GetCaret().m_status, kStateRun);  // and the script goes on to "/tweenset"
    EXPECT_EQ(Run("/tweenset", {}), "");
    EXPECT_EQ(Engine().GetCaret().m_status, kStateWait);
    Advance(0);
    EXPECT_FLOAT_EQ(Node("a")->GetX(), 10.0f);
    EXPECT_FLOAT_EQ(Node("a")->GetY(), 0.0f);  // the second start value waits for its turn
    Advance(100);
    EXPECT_FLOAT_EQ(Node("a")->GetX(), 20.0f);
    EXPECT_FLOAT_EQ(Node("a")->GetY(), 30.0f);
    Advance(100);
    EXPECT_FLOAT_EQ(Node("a")->GetY(), 40.0f);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateRun);  // the waited tween ended
    EXPECT_FLOAT_EQ(Node("b")->GetX(), 5.0f);

    // Every layer of the set holds the queue: finishing one finishes it all.
    EXPECT_EQ(Run("lytweendel", {{"id", "b"}}), "");
    EXPECT_FLOAT_EQ(Node("b")->GetX(), 6.0f);
    EXPECT_EQ(Run("/tweenset", {}), "");  // none open: nothing
}

}  // namespace
}  // namespace velmora::test
