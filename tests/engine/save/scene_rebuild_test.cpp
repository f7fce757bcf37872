// The scene rebuild of a load: the order in which the recorded tags run
// again, what is put back around them, and the colour-multiply migration of
// older saves.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/png_files.h"
#include "stage/stage.h"
#include "graphics/velmora_layer.h"
#include "engine/save/save_fixture.h"
#include "text/font_renderer.h"
#include "text/glyph_cache.h"
#include "text/text_line.h"

namespace velmora::test {
namespace {

// The tags in the log's error lines, in their order ("[name ...]" as the line gives it).
std::vector<std::string> ReportedTags(const std::string& log) {
    std::vector<std::string> tags;
    for (size_t line = 0; line < log.size();) {
        const size_t end = log.find('\n', line);
        const size_t open = log.find('[', line);
        if (open != std::string::npos && open < end) tags.push_back(log.substr(open, log.find(']', open) - open + 1));
        line = end == std::string::npos ? log.size() : end + 1;
    }
    return tags;
}

class SceneRebuildTest : public SaveTest {
protected:
    void SetUp() override {
        const auto red = MakeImage(4, 2, kFormatAlpha, [](int, int) { return 0xFFFF0000u; });
        ASSERT_NE(red, nullptr);
        WritePng(m_folder, "red.png", *red);
        ASSERT_TRUE(BootStopped("[stop]\n"));
    }
    void TearDown() override {
        m_engine.reset();  // the glyphs go before the caches they came from
        CGlyphCache::GetMap().clear();
        CFontRenderer::s_atlases.clear();
    }
    std::shared_ptr<CVelmoraLayer> Node(const std::string& id) {
        return std::dynamic_pointer_cast<CVelmoraLayer>(Engine().GetStage().GetRootLayer()->FindLayer(id));
    }
    // Writes the state, then reads it back as a load does; the log of the read.
    std::string SaveAndLoad() {
        const std::string record = Record();
        NewLog();
        Read(record, false);
        return NewLog();
    }
};

TEST_F(SceneRebuildTest, RecordedTagsRunAgainInTheirOneOrder) {
    // Recorded tags that report when they run again, so the log shows the order:
    // a "/ruby" with no ruby open, pictures and sounds that are missing, edits of no layer.
    CSaveData& s = Saves();
    s.GetPageStartProhibitTags() = {{"msg", Tag("prohibit", {{"head", "、"}})}};
    s.GetPageStartLayoutTags() = {{"msg", Tag("indent", {{"pair", "「」"}})}};
    s.GetPageTags() = {{"msg", {Tag("/ruby", {{"n", "1"}}), Tag("scein"), Tag("/ruby", {{"n", "2"}})}},
                       {"msg2", {Tag("/ruby", {{"n", "3"}}), Tag("sceout")}}};
    s.GetLayerTags() = {
        {"a",
         {Tag("lyprop", {{"id", "b"}, {"left", "7"}}), Tag("lyedit", {{"id", "none"}, {"n", "a"}}),
          Tag("lyc", {{"id", "a"}, {"file", "gone.png"}})}},
        {"b", {Tag("lyc", {{"id", "b"}, {"file", "red.png"}}), Tag("lyedit", {{"id", "none"}, {"n", "b"}})}},
    };
    s.SetMusicPlaying(true);
    s.GetMusicTag() = Tag("splay", {{"file", "music.wav"}});
    s.GetSoundEffectTags() = {{"e2", Tag("seplay", {{"id", "e2"}, {"file", "e2.wav"}})},
                              {"e1", Tag("seplay", {{"id", "e1"}, {"file", "e1.wav"}})}};
    const std::vector<std::string> expected = {
        "[/ruby n=\"1\"]", "[/ruby n=\"2\"]", "[/ruby n=\"3\"]", "[lyc file=\"gone.png\" id=\"a\"]",
        "[lyedit id=\"none\" n=\"a\"]", "[lyedit id=\"none\" n=\"b\"]", "[splay file=\"music.wav\"]",
        "[seplay file=\"e1.wav\" id=\"e1\"]", "[seplay file=\"e2.wav\" id=\"e2\"]"};
    EXPECT_EQ(ReportedTags(SaveAndLoad()), expected);
    // The "lyprop" recorded under "a" found "b", whose "lyc" sorts after it, and nothing recorded itself again.
    ASSERT_NE(Node("b"), nullptr);
    EXPECT_FLOAT_EQ(Node("b")->PrepareBackPage()->GetX(), 7.0f);
    EXPECT_EQ(s.GetLayerTags().at("b").size(), 2u);
    EXPECT_EQ(s.GetPageTags().at("msg").size(), 3u);
    // The page-start tags came back on their message layer.
    EXPECT_EQ(Engine().GetStage().GetTextLayerSets().at("msg").textLayer->GetProhibitHead().count("、"), 1u);
}

TEST_F(SceneRebuildTest, TheLoadEndsInTheSavedStateWithTheModesOff) {
    Engine().GetStage().CreateTextLayerSet("window", 1);  // placed in the tree
    Engine().GetStage().CreateTextLayerSet("side", 0);    // not placed
    Engine().GetCaret().m_status = kStateClickWait;
    Engine().SetAutoModeAllowed(true);
    Engine().SetAutoMode(true, false);
    Engine().SetCommandSkip(true, false);
    Engine().SetControlSkip(true);
    Saves().GetLayerTags()["mark"] = {Tag("lyc", {{"id", "mark"}, {"file", "red.png"}})};
    Engine().GetGlyphs()["window"].m_lineLayer = "mark";
    Saves().GetPageTags()["side"] = {Tag("print", {{"data", "x"}})};  // replayed into "side", which it makes
    const std::string record = Record();
    ResetEngine();
    ASSERT_TRUE(Boot("[stop]\n"));
    Read(record, false);

    EXPECT_EQ(Engine().GetCaret().m_status, kStateClickWait);
    EXPECT_FALSE(Engine().IsAutoMode());
    EXPECT_FALSE(Engine().IsCommandSkip());
    EXPECT_FALSE(Engine().IsControlSkip());
    const auto& sets = Engine().GetStage().GetTextLayerSets();
    ASSERT_EQ(sets.count("window"), 1u);
    EXPECT_TRUE(sets.at("window").attached);
    ASSERT_EQ(sets.count("side"), 1u);
    EXPECT_FALSE(sets.at("side").attached);
    // The current message layer is the saved one again (the default, ""), in the variable too.
    EXPECT_EQ(Engine().GetStage().GetCurrentTextLayer(), sets.at("").textLayer);
    EXPECT_EQ(Variables().GetString("s.current_message_layer"), "");
    ASSERT_NE(Node("mark"), nullptr);
    EXPECT_FALSE(Node("mark")->GetVisible());  // a click-wait glyph shows only at the next wait
}

TEST_F(SceneRebuildTest, TheBackLogsOwnMessageLayerIsMadeAgain) {
    // "backlog" made the layer and is not recorded: without it the back-log could not open after a load.
    RunWithEngine("e:tag({'backlog', messagelayer = 'log'})");
    const std::string record = Record();
    ResetEngine();
    ASSERT_TRUE(Boot("[stop]\n"));
    Read(record, false);
    const auto& sets = Engine().GetStage().GetTextLayerSets();
    EXPECT_EQ(sets.count("log"), 1u);
    EXPECT_EQ(Engine().GetStage().GetCurrentTextLayer(), sets.at("").textLayer);  // still the message layer
}

TEST_F(SceneRebuildTest, ALoadShowsTheRebuiltSceneUnlessItRunsATransition) {
    ResetEngine();
    ASSERT_TRUE(Boot("[lyc id=a file=red.png]\n[save file=slot.dat]\n[stop]\n"));
    Run();  // the layer waits on the back page
    ASSERT_EQ(Engine().GetCaret().m_status, kStateStopped);
    const struct {
        const char* type;  // nullptr: none
        bool shownAtOnce;
        int transition;
    } kCases[] = {{nullptr, true, CStage::kNoTransition},
                  {"0", true, CStage::kNoTransition},
                  {"1", false, CStage::kCrossFade},  // the fade brings it in
                  {"7", true, CStage::kNoTransition}};  // no such transition: nothing would show it
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.type ? c.type : "no type");
        CScriptBlock load = Tag("load", {{"file", "slot.dat"}, {"time", "1000"}});
        if (c.type) load.SetAttribute("type", c.type);
        Engine().TagLoad(load, false);
        EXPECT_EQ(Engine().GetStage().GetRootLayer()->GetChildren().count("a"), c.shownAtOnce ? 1u : 0u);
        EXPECT_EQ(Engine().GetStage().GetTransitionMode(), c.transition);
        ASSERT_NE(Node("a"), nullptr);
        Engine().GetStage().Invalidate();  // the next load starts from a scene at rest
    }
}

TEST_F(SceneRebuildTest, APageShowsThroughItsLastSceneEffect) {
    CTextLayer::CTweenInfo fade;
    fade.param = 2;  // alpha
    fade.diff = -1.0f;
    fade.time = 1000;
    const struct {
        const char* what;
        std::vector<CScriptBlock> tags;
        bool shown;  // the glyphs fade in with the scene-in list; else they have faded out at once
    } kCases[] = {
        {"scene-in", {Tag("print", {{"data", "abc"}}), Tag("scein"), Tag("print", {{"data", "de"}})}, true},
        {"scene-out", {Tag("print", {{"data", "abc"}}), Tag("sceout")}, false},
        {"scene-out, then in", {Tag("sceout"), Tag("print", {{"data", "abc"}}), Tag("scein")}, true},
        {"neither", {Tag("print", {{"data", "abc"}})}, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Saves().GetPageTags() = {{"msg", c.tags}};
        Engine().GetSceneInTweens()["msg"] = {fade};
        CTextLayer::CTweenInfo out = fade;
        out.out = true;
        Engine().GetSceneOutTweens()["msg"] = {out};
        const std::string log = SaveAndLoad();
        EXPECT_EQ(ReportedTags(log), std::vector<std::string>()) << log;
        CLinkableTextLayer& text = *Engine().GetStage().GetTextLayerSets().at("msg").textLayer;
        std::vector<CTextLayer::COneChar*> glyphs;
        for (const auto& line : text.GetLines())
            for (const auto& block : line->GetBlocks())
                for (const auto& glyph : block->GetChars()) glyphs.push_back(glyph.get());
        ASSERT_FALSE(glyphs.empty());
        ASSERT_NE(glyphs[0]->GetSprite(), nullptr) << "no installed font";
        EXPECT_EQ(text.AreInTweensFinished(), !c.shown);
        text.FinishInTweens();
        for (CTextLayer::COneChar* glyph : glyphs) EXPECT_EQ(glyph->GetAlpha(), c.shown ? 1.0f : 0.0f);
    }
}

// A load shows the page as the game showed it where text did not fit: the
// text a print showed before a unit wider than the line, and the text after
// a ruby group too wide (the group ends there, as it did in the game).
TEST_F(SceneRebuildTest, ALoadShowsThePageAsShownAroundTextWiderThanTheLine) {
    // The fixture face: "あ" 20 px, "A" 10 px, in a box 100 px wide.
    std::filesystem::copy_file(std::string(VELMORA_FIXTURES) + "/text/metrics.ttf", m_folder.Path() + "/metrics.ttf");
    Engine().ExecuteTag(Tag("fontdefault", {{"face", "metrics.ttf"}, {"rubyface", "metrics.ttf"}, {"size", "20"},
                                            {"rubysize", "10"}, {"width", "100"}, {"height", "90"}}),
                        false);
    Engine().ExecuteTag(Tag("fontinit"), false);
    const std::string tooWide = "AAAAAAAAAAAA";  // 120 px
    const struct {
        const char* what;
        std::vector<CScriptBlock> tags;
        int32_t shown;  // glyphs on the page
    } kCases[] = {
        {"a word too wide after text", {Tag("print", {{"data", "ああ" + tooWide + "いう"}})}, 2},
        {"a ruby group too wide, then text",
         {Tag("ruby", {{"text", "よ"}}), Tag("print", {{"data", tooWide}}), Tag("/ruby"), Tag("print", {{"data", "いう"}})},
         2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Engine().ExecuteTag(Tag("rp"), false);
        for (const CScriptBlock& tag : c.tags) Engine().ExecuteTag(tag, false);
        ASSERT_EQ(Engine().GetStage().GetCurrentTextLayer()->GetCharCount(), c.shown);
        SaveAndLoad();
        EXPECT_EQ(Engine().GetStage().GetCurrentTextLayer()->GetCharCount(), c.shown);
        Engine().ExecuteTag(Tag("print", {{"data", "え"}}), false);
        EXPECT_EQ(Engine().GetStage().GetCurrentTextLayer()->GetCharCount(), c.shown + 1) << "printed, not taken into a group";
    }
}

TEST_F(SceneRebuildTest, EachMessageLayersTopFontComesBackIntoItsTextLayer) {
    CFontProperty bottom;
    CFontProperty top;
    top.size = 40;
    top.color = 0x123456;
    Saves().GetFontStacks() = {{"msg", {bottom, top}}, {"unused", {}}};
    SaveAndLoad();
    const auto& sets = Engine().GetStage().GetTextLayerSets();
    ASSERT_EQ(sets.count("msg"), 1u);
    EXPECT_EQ(sets.at("msg").textLayer->GetProperty().size, 40u);
    EXPECT_EQ(sets.at("msg").textLayer->GetProperty().color, 0x123456u);
    EXPECT_EQ(sets.count("unused"), 0u);  // an empty stack makes no set
    // The engine's own stacks are the saved ones, so "/font" finds the bottom font again.
    ASSERT_EQ(Engine().GetFontStacks().count("msg"), 1u);
    ASSERT_EQ(Engine().GetFontStacks().at("msg").size(), 2u);
    EXPECT_EQ(Engine().GetFontStacks().at("msg").back().size, 40u);
    EXPECT_EQ(Engine().GetStage().GetCurrentTextLayer(), sets.at("").textLayer);
}

TEST_F(SceneRebuildTest, FontStacksComeBackAsThePageBeganAndItsFontTagsRebuildTheRest) {
    for (const auto& [name, size] : std::vector<std::pair<const char*, const char*>>{
             {"font", "30"}, {"rp", ""}, {"font", "40"}})
        Engine().ExecuteTag(Tag(name, {{"size", size}}), false);
    SaveAndLoad();
    ASSERT_EQ(Engine().GetFontStacks()[""].size(), 3u);
    EXPECT_EQ(Engine().GetStage().GetCurrentTextLayer()->GetProperty().size, 40u);
    for (uint32_t size : {30u, 24u}) {
        Engine().ExecuteTag(Tag("/font"), false);
        EXPECT_EQ(Engine().GetStage().GetCurrentTextLayer()->GetProperty().size, size);
    }
    EXPECT_EQ(Engine().GetFontStacks()["backlog"].size(), 1u) << "kept from boot";
}

// A page comes back where the player saw it: in the box its text was printed
// in, though its font was closed before the save, and in the default font its
// "fontinit" went back to, though the default has changed since.
TEST_F(SceneRebuildTest, APageComesBackInTheBoxItWasPrintedIn) {
    const struct {
        const char* what;
        std::vector<CScriptBlock> tags;
        float x, y;
    } kCases[] = {
        {"a font closed after its text",
         {Tag("font", {{"left", "100"}, {"top", "40"}, {"width", "280"}}), Tag("print", {{"data", "あい"}}),
          Tag("/font")},
         100.0f, 40.0f},
        {"a default changed after fontinit",
         {Tag("fontdefault", {{"left", "50"}, {"top", "60"}}), Tag("fontinit"), Tag("print", {{"data", "あい"}}),
          Tag("fontdefault", {{"left", "0"}, {"top", "0"}})},
         50.0f, 60.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Engine().ExecuteTag(Tag("rp"), false);
        for (const CScriptBlock& tag : c.tags) Engine().ExecuteTag(tag, false);
        for (const bool loaded : {false, true}) {
            SCOPED_TRACE(loaded ? "after the load" : "before the save");
            if (loaded) SaveAndLoad();
            CLinkableTextLayer& text = *Engine().GetStage().GetCurrentTextLayer();
            text.Layout();
            ASSERT_EQ(text.GetCharCount(), 2);
            EXPECT_EQ(text.GetLines().front()->GetX(), c.x);
            EXPECT_EQ(text.GetLines().front()->GetY(), c.y);
        }
    }
}

// A speech that runs on past a page break goes on indented on the next
// page; its tags since the break cannot say so, the record does.
TEST_F(SceneRebuildTest, APageBegunInsideAnIndentGoesOnIndentedAfterALoad) {
    for (const CScriptBlock& tag : {Tag("indent", {{"pair", "「」"}}), Tag("print", {{"data", "「あい"}}), Tag("rp"),
                                    Tag("print", {{"data", "うえ"}})})
        Engine().ExecuteTag(tag, false);
    const auto indent = [this] {
        const CTextLayer::COneLine& line = *Engine().GetStage().GetCurrentTextLayer()->GetLines().front();
        return line.GetBlocks().front()->IsPlaceholder() ? line.GetBlocks().front()->GetBlockWidth() : 0.0f;
    };
    const float before = indent();
    ASSERT_GT(before, 0.0f);
    SaveAndLoad();
    EXPECT_EQ(indent(), before);
    EXPECT_EQ(Engine().GetStage().GetCurrentTextLayer()->GetCharCount(), 2);
    // The closing mark ends it, there as here.
    Engine().ExecuteTag(Tag("print", {{"data", "」"}}), false);
    EXPECT_TRUE(Engine().GetStage().GetCurrentTextLayer()->GetIndentStack().empty());
}

TEST_F(SceneRebuildTest, SavesBeforeVersion1003ReadColourMultiplyZeroAsWhite) {
    const struct {
        int32_t version;
        const char* tag;
        const char* value;
        const char* replayed;  // the recorded value after the load
    } kCases[] = {
        {1002, "lyprop", "0", "FFFFFF"},     {1002, "lyprop", "000000", "FFFFFF"}, {1002, "lyprop", "0x0", "FFFFFF"},
        {1002, "anime", "0", "FFFFFF"},      {1002, "lyprop", "ff", "ff"},         {1002, "lytween", "0", "0"},
        {1003, "lyprop", "0", "0"},          {1003, "anime", "000", "000"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + c.tag + " " + c.value);
        Saves().GetLayerTags()["bg"] = {Tag(c.tag, {{"id", "bg"}, {"colormultiply", c.value}})};
        Saves().Save("old.dat", false, false);
        std::string file = SaveFile("old.dat");
        ASSERT_GT(file.size(), 8u);
        for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<char>(static_cast<uint32_t>(c.version) >> (8 * i));
        m_folder.Write("save/old.dat", file);
        ASSERT_FALSE(Saves().Load("old.dat", false));
        EXPECT_EQ(Saves().GetLayerTags().at("bg").at(0).GetAttribute("colormultiply"), c.replayed);
    }
}

TEST_F(SceneRebuildTest, AStateReadInMemoryIsNotMigrated) {
    // The debug skip writes and reads the engine's own state: multiply 0 there is black, as the script asked.
    Saves().GetLayerTags()["bg"] = {Tag("lyc", {{"id", "bg"}, {"file", "red.png"}}),
                                    Tag("lyprop", {{"id", "bg"}, {"colormultiply", "0"}})};
    CSerializer state;
    state.SetUntagged(true);
    ASSERT_FALSE(Saves().WriteState(state, true));
    state.Finish();
    state.Attach(state.GetStream()->Flatten());
    ASSERT_FALSE(Saves().ReadState(state, kSaveFileVersion, nullptr, false));
    EXPECT_EQ(Saves().GetLayerTags().at("bg").at(1).GetAttribute("colormultiply"), "0");
    ASSERT_NE(Node("bg"), nullptr);
    EXPECT_EQ(Node("bg")->PrepareBackPage()->GetColorMultiply(), 0u);
}

}  // namespace
}  // namespace velmora::test
