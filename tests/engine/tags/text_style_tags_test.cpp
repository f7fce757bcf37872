// The text style tags: the tween records "scetween" builds, the character
// splitter and the line-breaking tables, their pending records, and the
// click-wait glyph settings.
#include <string>
#include <vector>

#include "message_tag_fixture.h"
#include "resources/string_helpers.h"
#include "engine/tags/tag_attributes.h"
#include "text/back_log.h"

namespace velmora::test {
namespace {

// Each test here works through `In()`, a reference to the current message layer's reveal list. It
// is looked up again on every call, so after `chgmsg` it points at the new layer's list.
class TextStyleTagsTest : public MessageTagTest {
protected:
    CTextLayer::TweenList& In() { return Engine().GetRevealTweens()[Engine().GetMessageLayer()]; }
};

// The cases trace how `scetween` turns text into a record. Alpha 255 gives a diff of 1.0 and scale
// 50 gives 0.5, while top and rotate keep their numbers. An `entire` prefix sets the flag. `time`
// wins over `msec` (5, not 20). An ease name must match its case: "EaseIn_Quad" falls back to 31.
// A param of "Left" gives 6, not 0.
TEST_F(TextStyleTagsTest, ScetweenBuildsOneRecordPerAdd) {
    const struct {
        Attributes attributes;
        int32_t param;
        bool entire;
        int32_t ease;
        float diff;
        int32_t time;
    } kCases[] = {
        {{{"param", "alpha"}, {"diff", "255"}, {"time", "300"}}, 2, false, 31, 1.0f, 300},
        {{{"param", "entirexscale"}, {"diff", "50"}, {"msec", "20"}}, 3, true, 31, 0.5f, 20},
        {{{"param", "yscale"}, {"diff", "-100"}, {"time", "5"}, {"msec", "20"}}, 4, false, 31, -1.0f, 5},
        {{{"param", "entiretop"}, {"diff", "12.5"}, {"ease", "easeinout_bounce"}}, 1, true, 30, 12.5f, 0},
        {{{"param", "rotate"}, {"diff", "90"}, {"ease", "none"}}, 5, false, 0, 90.0f, 0},
        {{{"param", "left"}, {"ease", "EaseIn_Quad"}}, 0, false, 31, 0.0f, 0},
        {{{"param", "Left"}, {"ease", "easein_quad"}}, 6, false, 1, 0.0f, 0},
    };
    for (const auto& c : kCases) {
        // Clearing first leaves exactly this case's record at index 0.
        In().clear();
        CScriptBlock tag = Tag("scetween", c.attributes);
        tag.SetAttribute("mode", "add");
        tag.SetAttribute("type", "in");
        Engine().ExecuteTag(tag, false);
        ASSERT_EQ(In().size(), 1u);
        const CTextLayer::CTweenInfo& info = In()[0];
        SCOPED_TRACE(tag.ToString());
        EXPECT_EQ(info.param, c.param);
        EXPECT_EQ(info.entire, c.entire);
        EXPECT_EQ(info.ease, c.ease);
        EXPECT_FLOAT_EQ(info.diff, c.diff);
        EXPECT_EQ(info.time, c.time);
        EXPECT_FALSE(info.out);
    }
    // This add names no param or diff. It still appends a second record, which carries `delay` and
    // `randomdelay`.
    Run("scetween", {{"mode", "add"}, {"type", "in"}, {"delay", "7"}, {"randomdelay", "1"}});
    ASSERT_EQ(In().size(), 2u) << "a second add appends";
    EXPECT_EQ(In()[1].delay, 7);
    EXPECT_TRUE(In()[1].randomdelay);
    EXPECT_EQ(Page(), "") << "never recorded";
}

// "in", "out", "show" and "hide" fill four different lists for layer "". Only the first and third
// records have `out` false. "other" adds nothing that is checked.
TEST_F(TextStyleTagsTest, ScetweenListsBelongToTheCurrentLayerAndOnlyInAndShowArrive) {
    for (const char* type : {"in", "out", "show", "hide", "other"})
        Run("scetween", {{"mode", "add"}, {"type", type}, {"param", "alpha"}});
    EXPECT_FALSE(In()[0].out);
    EXPECT_TRUE(Engine().GetPageOutTweens()[""][0].out);
    EXPECT_FALSE(Engine().GetSceneInTweens()[""][0].out);
    EXPECT_TRUE(Engine().GetSceneOutTweens()[""][0].out);
    // From here the current layer is "b". `init` empties only b's reveal list, and the "" list
    // keeps its record.
    Run("chgmsg", {{"id", "b"}});
    Run("scetween", {{"mode", "add"}, {"type", "in"}});
    Run("scetween", {{"mode", "init"}, {"type", "in"}});
    EXPECT_TRUE(In().empty());
    EXPECT_EQ(Engine().GetRevealTweens()[""].size(), 1u) << "another layer's list stays";
    // With "b" still current, the "" page-out list keeps its one record.
    Run("scetween", {{"mode", "clear"}, {"type", "out"}});
    EXPECT_EQ(Engine().GetPageOutTweens()[""].size(), 1u);
}

// The back log's four lists do not depend on the layer. Each add appends, an `_out` type marks its
// records `out`, and `init` empties only the named list.
TEST_F(TextStyleTagsTest, ScetweenFillsTheBackLogsFourPageTurnLists) {
    CBackLog& backLog = Engine().GetBackLog();
    const struct {
        const char* type;
        CBackLog::TweenKind kind;
        bool out;
    } kCases[] = {{"backlog_down_in", CBackLog::kDownIn, false},
                  {"backlog_down_out", CBackLog::kDownOut, true},
                  {"backlog_up_in", CBackLog::kUpIn, false},
                  {"backlog_up_out", CBackLog::kUpOut, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.type);
        Run("scetween", {{"mode", "add"}, {"type", c.type}, {"param", "top"}});
        Run("scetween", {{"mode", "add"}, {"type", c.type}, {"param", "alpha"}});
        ASSERT_EQ(backLog.GetTweens(c.kind).size(), 2u);
        EXPECT_EQ(backLog.GetTweens(c.kind)[0].out, c.out);
        Run("scetween", {{"mode", "init"}, {"type", c.type}});
        EXPECT_TRUE(backLog.GetTweens(c.kind).empty());
    }
}

// A lead byte pulls its trail bytes into one character. Shift_JIS 0xe0 takes the next byte, a lone
// 0xa0 stands alone, and EUC-JP 0x8e takes two. A truncated UTF-8 sequence keeps whatever bytes
// remain, and empty text yields no characters.
TEST_F(TextStyleTagsTest, CharactersSplitByTheCharsetsLeadBytes) {
    const struct {
        const char* text;
        int32_t charset;
        std::vector<std::string> characters;
    } kCases[] = {
        {"a\x82\xa0" "b", kCharsetShiftJis, {"a", "\x82\xa0", "b"}},
        {"\xe0\x40\xa0", kCharsetShiftJis, {"\xe0\x40", "\xa0"}},  // a half-width kana is one byte
        {"\x8e\xb1\xa4\xa2x", kCharsetEucJp, {"\x8e\xb1", "\xa4\xa2", "x"}},
        {"\xe3\x81\x82\xf0\x9f\x98\x80!", kCharsetUtf8, {"\xe3\x81\x82", "\xf0\x9f\x98\x80", "!"}},
        {"x\xe3\x81", kCharsetUtf8, {"x", "\xe3\x81"}},  // cut off: the bytes left
        {"\x82", kCharsetShiftJis, {"\x82"}},
        {"", kCharsetUtf8, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitCharacters(c.text, c.charset), c.characters);
    }
}

// The pair text is read two characters at a time: 「」, （）, 「』. The later 「』 replaces 「」. So 」 no
// longer closes, 』 pops the 「, and （ pushes again, which leaves the depth at 1 each time.
TEST_F(TextStyleTagsTest, IndentTakesPairsTwoByTwoAndALaterPairWins) {
    Run("indent", {{"pair", "「」（）「』（"}});  // "（" alone at the end is dropped
    Run("print", {{"data", "「あ"}});
    EXPECT_EQ(Text().GetIndentStack().size(), 1u);
    Run("print", {{"data", "」"}});
    EXPECT_EQ(Text().GetIndentStack().size(), 1u) << "replaced as the closing of 「";
    Run("print", {{"data", "』（"}});
    EXPECT_EQ(Text().GetIndentStack().size(), 1u) << "「 closed, （ opened";
    EXPECT_EQ(Engine().GetSaveData().GetPendingLayoutTags()[""].GetName(), "indent");
}

// Duplicate characters collapse into the set (two entries from three). Calling with no attributes
// brings back the larger built-in table.
TEST_F(TextStyleTagsTest, ProhibitSetsTablesAndEmptyTextsBringBackTheBuiltInOnes) {
    Run("prohibit", {{"head", "、、。"}, {"foot", "（"}});
    EXPECT_EQ(Text().GetProhibitHead(), (CTextLayer::StringSet{"、", "。"}));
    EXPECT_EQ(Text().GetProhibitFoot(), (CTextLayer::StringSet{"（"}));
    Run("prohibit", {});
    EXPECT_GT(Text().GetProhibitHead().size(), 2u);
    // Both calls join the page. The second shows `head` and `foot` as empty because a plain read
    // inserts them.
    EXPECT_EQ(Page(), "[prohibit foot=\"（\" head=\"、、。\"][prohibit foot=\"\" head=\"\"]");
    EXPECT_EQ(Engine().GetSaveData().GetPendingProhibitTags()[""].GetAttribute("head"), "");
}

// `indent` and `wordparts` fill the same pending slot for the layer. The page break `rp` moves the
// latest one to the page start and empties the slot.
TEST_F(TextStyleTagsTest, IndentAndWordpartsShareOneSlotAndTheLaterStandsAfterAPageBreak) {
    Run("indent", {{"pair", "「」"}});
    Run("wordparts", {{"parts", "ー"}});
    Run("rp", {});
    CSaveData& save = Engine().GetSaveData();
    EXPECT_EQ(save.GetPageStartLayoutTags()[""].GetName(), "wordparts");
    EXPECT_EQ(save.GetPendingLayoutTags().count(""), 0u);
    // A replay leaves the slot empty.
    Run("wordparts", {{"parts", "ー"}}, true);
    EXPECT_EQ(save.GetPendingLayoutTags().count(""), 0u) << "a replay records nothing";
}

// `layer` sets the line glyph and `rplayer` the page-end glyph. Each of the two named layers is
// hidden.
TEST_F(TextStyleTagsTest, GlyphSettingsAndThePageEndGlyphThatCopiesThem) {
    Run("lyc", {{"id", "g"}, {"file", "red.png"}});
    Run("lyc", {{"id", "p"}, {"file", "red.png"}});
    Run("glyph", {{"layer", "g"}, {"left", "3"}, {"top", "4"}, {"rplayer", "p"}, {"rpleft", "5"}, {"homing", "1"}});
    const CGlyphInfo& glyph = Engine().GetGlyphs()[""];
    EXPECT_TRUE(glyph.m_lineGlyph && glyph.m_pageGlyph && glyph.m_homing);
    EXPECT_EQ(glyph.m_pageLayer, "p");
    EXPECT_EQ(glyph.m_pagePosition.GetX(), 5);
    EXPECT_EQ(glyph.m_linePosition.GetY(), 4);
    EXPECT_FALSE(Node("g")->GetVisible());
    EXPECT_FALSE(Node("p")->GetVisible());

    // Without `rplayer`, the page glyph takes the line glyph's layer and position, so x is 3.
    // `rpleft` 9 is ignored.
    Run("glyph", {{"layer", "g"}, {"rpleft", "9"}});  // no "rplayer": a copy of the glyph
    EXPECT_EQ(glyph.m_pageLayer, "g");
    EXPECT_EQ(glyph.m_pagePosition.GetX(), 3);
    EXPECT_TRUE(glyph.m_homing) << "absent homing stays";
    // With no `layer`, both glyphs are switched off, but the stored layer name stays.
    Run("glyph", {});
    EXPECT_FALSE(glyph.m_lineGlyph || glyph.m_pageGlyph);
    EXPECT_EQ(glyph.m_lineLayer, "g") << "the name stays";
    EXPECT_EQ(Page(), "");
}

}  // namespace
}  // namespace velmora::test
