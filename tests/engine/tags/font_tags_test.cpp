// The font and message-layer tags: each layer's font stack, the default
// font, and the stack of current message layers.
#include <string>

#include "message_tag_fixture.h"
#include "script/velmora_variables.h"

namespace velmora::test {
namespace {

class FontTagsTest : public MessageTagTest {
protected:
    // With no argument this reads the font stack of the layer named "", which is the current
    // message layer until a chgmsg, as the return loop below shows.
    CVelmora::FontStack& Fonts(const std::string& layer = "") { return Engine().GetFontStacks()[layer]; }
};

constexpr char kNoFont[] = "対になるfontタグが見つかりません。";
constexpr char kChanged[] = "メッセージレイヤーが %s に変更されました。";

// Replaces the first "%s" with the layer name. For example, Changed("a") puts "a" in the place of
// the two characters, and Changed("") removes them.
std::string Changed(const std::string& name) {
    std::string text = kChanged;
    return text.replace(text.find("%s"), 2, name);
}

// Trace of the stack depth: it starts at 1, each font tag adds one (2, then 3), and each /font
// removes one. A pop brings back the whole entry below, so the colour returns to white while the
// size stays 30.
TEST_F(FontTagsTest, FontPushesAndCloseFontPopsDownToTheBottomEntry) {
    ASSERT_EQ(Fonts().size(), 1u) << "boot and fontinit give one entry";
    Run("font", {{"size", "30"}});
    Run("font", {{"color", "ff0000"}});
    ASSERT_EQ(Fonts().size(), 3u);
    EXPECT_EQ(Text().GetProperty().size, 30u) << "a new font starts from the current one";
    EXPECT_EQ(Text().GetProperty().color, 0xFF0000u);
    EXPECT_EQ(Run("/font", {}), "");
    EXPECT_EQ(Text().GetProperty().color, 0xFFFFFFu);
    EXPECT_EQ(Text().GetProperty().size, 30u);
    Run("/font", {});
    EXPECT_EQ(Text().GetProperty().size, 20u);
    // The third /font finds only the bottom entry. It logs kNoFont and leaves the depth at 1.
    EXPECT_TRUE(Has(Run("/font", {}), kNoFont));
    EXPECT_EQ(Fonts().size(), 1u);
    EXPECT_EQ(Page(), "[font size=\"30\"][font color=\"ff0000\"][/font][/font]") << "the unpaired one is not recorded";
}

// A game that never closes its fonts or message layers keeps stacks of a
// bounded depth: the oldest above the bottom goes, the newest stay to be
// returned through.
TEST_F(FontTagsTest, StacksNeverClosedKeepTheirNewestLevels) {
    const size_t depth = CVelmora::kMaxStackDepth;
    // Sizes 1 through depth+100 are pushed, which is more entries than the cap allows. Because the
    // bottom entry is kept and the oldest entries above it are dropped, the top holds depth+100
    // and one /font leaves depth+99 current.
    for (size_t size = 1; size <= depth + 100; ++size) Run("font", {{"size", std::to_string(size).c_str()}});
    ASSERT_EQ(Fonts().size(), depth);
    EXPECT_EQ(Fonts().front().size, 20u) << "the bottom font stays";
    Run("/font", {});
    EXPECT_EQ(Text().GetProperty().size, depth + 99);

    // This loop runs depth+101 chgmsg tags. The stack holds the layers to return to, not the
    // current one, so its back is the layer before the last: m(depth+99) while m(depth+100) is
    // current.
    for (size_t i = 0; i <= depth + 100; ++i) Run("chgmsg", {{"id", ("m" + std::to_string(i)).c_str()}});
    ASSERT_EQ(Engine().GetMessageLayerStack().size(), depth);
    EXPECT_EQ(Engine().GetMessageLayerStack().back(), "m" + std::to_string(depth + 99));
}

TEST_F(FontTagsTest, StackZeroChangesTheTopInPlaceOverflowIncluded) {
    Run("font", {{"size", "30"}});
    // With stack "0", the top entry is overwritten rather than a new one pushed. That is why the
    // depth stays at 2 while the top now carries size 40 and overflow 1.
    Run("font", {{"size", "40"}, {"overflow", "1"}, {"stack", "0"}});
    ASSERT_EQ(Fonts().size(), 2u);
    EXPECT_EQ(Fonts().back().size, 40u);
    EXPECT_EQ(Fonts().back().overflow, 1);
    Run("/font", {});
    EXPECT_EQ(Text().GetProperty().size, 20u) << "back to the style below the changed one";
    Run("fontinit", {});
    // After fontinit the depth is 1. Because "00" is not exactly "0", this tag pushes and the
    // depth becomes 2.
    Run("font", {{"size", "30"}, {"stack", "00"}});  // only "0" is false
    EXPECT_EQ(Fonts().size(), 2u);
}

TEST_F(FontTagsTest, FontDefaultWaitsForFontInit) {
    Run("font", {{"size", "30"}});
    // Only the default font changes here. The current size of 30 stays until fontinit resets both
    // the size and the stack from the default.
    Run("fontdefault", {{"size", "12"}});
    EXPECT_EQ(Text().GetProperty().size, 30u);
    EXPECT_EQ(Engine().GetDefaultFont().size, 12u);
    Run("fontinit", {});
    EXPECT_EQ(Text().GetProperty().size, 12u);
    ASSERT_EQ(Fonts().size(), 1u);
    const auto& page = Engine().GetSaveData().GetPageTags()[""];
    ASSERT_EQ(page.size(), 2u) << "fontdefault is not recorded";
    EXPECT_EQ(page[0].ToString(), "[font size=\"30\"]");
    // The back-log replays the page from the default that fontinit went back to.
    EXPECT_EQ(page[1].GetName(), "fontinit");
    CFontProperty recorded;
    recorded.ParseTag(page[1].GetAttributes());
    EXPECT_EQ(recorded.ToString(), Engine().GetDefaultFont().ToString());
}

TEST_F(FontTagsTest, ChgmsgStacksLayerNamesAndCloseReturnsThroughThem) {
    EXPECT_TRUE(Has(Run("chgmsg", {{"id", "a"}}), Changed("a").c_str()));
    EXPECT_EQ(Variables().GetString("s.current_message_layer"), "a");
    // Each chgmsg with the default stacking pushes the layer it leaves: "" and then "a". The
    // chgmsg with stack "0" pushes nothing, which leaves the size at 2.
    Run("chgmsg", {{"id", "a"}});
    Run("chgmsg", {{"id", "b"}, {"stack", "0"}});
    EXPECT_EQ(Engine().GetMessageLayerStack().size(), 2u);
    for (const char* name : {"a", ""}) {
        EXPECT_TRUE(Has(Run("/chgmsg", {}), Changed(name).c_str()));
        EXPECT_EQ(Engine().GetMessageLayer(), name);
        EXPECT_EQ(Variables().GetString("s.current_message_layer"), name);
        EXPECT_EQ(Stage().GetCurrentTextLayer(), Stage().GetTextLayerSets()[name].textLayer);
    }
    // There is nothing left to return to. The message embeds the current layer's empty name
    // between two spaces.
    EXPECT_TRUE(Has(Run("/chgmsg", {}), "対になるchgmsgタグが見つかりません。現在のメッセージレイヤーは  です。"));
    EXPECT_EQ(Page(), "") << "never recorded";
}

TEST_F(FontTagsTest, AFirstVisitStartsTheDefaultFontAndAReturnKeepsTheLayersFonts) {
    Run("font", {{"size", "30"}});
    // The first visit to "a" starts a one-entry stack at the default size of 20. Its fonts are
    // then kept apart from the fonts of "".
    Run("chgmsg", {{"id", "a"}});
    EXPECT_EQ(Text().GetProperty().size, 20u);
    ASSERT_EQ(Fonts("a").size(), 1u);
    ASSERT_EQ(Engine().GetSaveData().GetFontStacks()["a"].size(), 1u) << "the page font record starts too";
    Run("font", {{"size", "15"}});
    Run("/chgmsg", {});
    EXPECT_EQ(Text().GetProperty().size, 30u);
    // On the second visit, the stack of "a" still holds the 15 pushed before the return, so no new
    // start is made.
    Run("chgmsg", {{"id", "a"}});
    EXPECT_EQ(Text().GetProperty().size, 15u);
    EXPECT_EQ(Fonts("a").size(), 2u);
}

TEST_F(FontTagsTest, ChgmsgWithoutIdDrawsANumberAndLayeredPutsTheLayerInTheTree) {
    Run("chgmsg", {});
    const std::string name = Engine().GetMessageLayer();
    ASSERT_FALSE(name.empty());
    // An id that is not given is drawn as a decimal number no larger than 65535.
    EXPECT_EQ(name.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_LE(std::stoi(name), 65535);

    Run("chgmsg", {{"id", "win"}, {"layered", "1"}});
    EXPECT_NE(Node("win"), nullptr) << "addressable by the layer tags";
    Run("lyprop", {{"id", "win"}, {"left", "5"}});
    ASSERT_EQ(Records().count("win"), 1u);
    // Un-layering removes the node's layer records. The text layer set remains, but it is
    // detached.
    Run("chgmsg", {{"id", "win"}, {"layered", "0"}});
    EXPECT_EQ(Records().count("win"), 0u) << "its layer tags are forgotten";
    EXPECT_TRUE(Stage().GetTextLayerSets().count("win"));
    EXPECT_FALSE(Stage().GetTextLayerSets()["win"].attached);
}

// A layer placed in the tree once stays there as it is: placed again, a copy
// of it would take its place and show its next text only after a flip.
TEST_F(FontTagsTest, ASecondLayeredOneLeavesTheLayerInTheTreeAsItIs) {
    Run("chgmsg", {{"id", "win"}, {"layered", "1"}});
    Run("flip", {});
    const auto node = Node("win");
    ASSERT_NE(node, nullptr);
    const std::shared_ptr<CLinkableTextLayer> text = Stage().GetCurrentTextLayer();
    // Because the layer is already in the tree, the same node and text layer stay in place. This
    // print lands on the node's back page, which is that text layer.
    Run("chgmsg", {{"id", "win"}, {"layered", "1"}});
    EXPECT_EQ(Stage().GetCurrentTextLayer(), text);
    EXPECT_EQ(Stage().GetRootLayer()->GetChildren().at("win"), node) << "shown as it was, no flip needed";
    Run("print", {{"data", "あ"}});
    EXPECT_EQ(node->GetBackPage(), text);
    EXPECT_EQ(text->GetCharCount(), 1);
    // Taken out of the tree by a layer tag, it is placed again.
    Run("lydel", {{"id", "win"}});
    ASSERT_EQ(Node("win"), nullptr);
    Run("chgmsg", {{"id", "win"}, {"layered", "1"}});
    EXPECT_NE(Node("win"), nullptr);
}

}  // namespace
}  // namespace velmora::test
