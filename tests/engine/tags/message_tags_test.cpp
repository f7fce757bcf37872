// The message text tags: printing with its two failures and their records,
// ruby groups, page breaks and the link switches.
#include <string>
#include <utility>
#include <vector>

#include "message_tag_fixture.h"
#include "script/velmora_variables.h"
#include "text/back_log.h"
#include "text/text_line.h"
#include "text/text_link.h"

namespace velmora::test {
namespace {

// Extends the message fixture with a probe for link clickability.
class MessageTagsTest : public MessageTagTest {
protected:
    // Whether the first glyph of the first link takes clicks.
    bool Clickable() {
        // The current text layer is cast to the linkable type, and the probe returns false when
        // there is no link or when the first link holds no glyph.
        const auto& links = static_cast<CLinkableTextLayer&>(Text()).GetLinks();
        if (links.empty() || links[0]->GetChars().empty()) return false;
        const std::shared_ptr<ILayer>& highlight = links[0]->GetChars()[0]->GetHighlight();
        // A glyph counts as clickable only when it has a highlight layer that carries a click
        // handler. Later cases show linkdisable and a link click both turning this false.
        return highlight && highlight->GetHandler(ILayer::kEventClick) != nullptr;
    }
};

// Logged when printed text does not fit on the page; the text left out follows in parentheses.
constexpr char kOverflowed[] = "メッセージレイヤーがあふれました。";
// Logged when a single unit is wider than a whole line; the dropped text follows in parentheses.
constexpr char kTooWide[] = "このシナリオブロックは単体で一行に収まらないため無視されます。";

TEST_F(MessageTagsTest, AFullPageQueuesTheRestAfterAClickUnlessTheFontDropsIt) {
    const std::string a5 = Repeat("あ", 5), a15 = Repeat("あ", 15);
    // The same print runs with the font's overflow switch off and then on. Each pass first resets
    // tweens, pending tags, s.overflowed and the record, so the two passes stay independent.
    for (const char* overflow : {"0", "1"}) {
        SCOPED_TRACE(overflow);
        Text().StopAllTweens();
        Engine().GetCaret().m_pendingTags.clear();
        Variables().SetInt("s.overflowed", 0);
        Run("font", {{"overflow", overflow}});
        Engine().GetSaveData().ClearRecordedTags();

        // Twenty あ at 20 px in a 100 x 90 box fit five to a line and three lines to a page, so 15
        // are placed and the last five overflow.
        const std::string log = Run("print", {{"data", (a15 + a5).c_str()}});
        EXPECT_TRUE(Has(log, ("[print data=\"" + a15 + a5 + "\"] " + kOverflowed + "(" + a5 + ")\n").c_str())) << log;
        EXPECT_EQ(Variables().GetInt("s.overflowed"), 1);
        EXPECT_EQ(Text().GetCharCount(), 15);
        // Only the 15 characters that were placed are recorded for the page.
        EXPECT_EQ(Page(), "[print data=\"" + a15 + "\"]") << "a load shows only what was printed";
        if (overflow[0] == '0') {
            // With overflow 0, the leftover text is queued as a click wait, a page break and a new
            // print that holds only the five characters that did not fit.
            ASSERT_EQ(Pending(), "[@][rp][print data=\"" + a5 + "\"]");
            EXPECT_EQ(Engine().GetCaret().m_pendingTags[0].GetLine(), 0);
            EXPECT_EQ(Engine().GetCaret().m_pendingTags[2].GetLine(), 1) << "the copy keeps the tag's line";
        } else {
            EXPECT_EQ(Pending(), "") << "the rest is dropped";
        }
    }
}

TEST_F(MessageTagsTest, AUnitWiderThanALineIsReportedAndOnlyWhatShowsIsRecorded) {
    // The two あ take 40 px, and the twelve A form one unit of 120 px, wider than the 100 px line.
    // That unit is reported and dropped, with no page break queued and s.overflowed left at 0.
    const std::string log = Run("print", {{"data", "ああAAAAAAAAAAAA"}});
    EXPECT_TRUE(Has(log, (std::string(kTooWide) + "(AAAAAAAAAAAA)").c_str())) << log;
    EXPECT_EQ(Text().GetCharCount(), 2);
    EXPECT_EQ(Page(), "[print data=\"ああ\"]") << "a load shows what was printed";
    EXPECT_EQ(Pending(), "");
    EXPECT_EQ(Variables().GetInt("s.overflowed"), 0);
}

// Text that is not drawn as written is told at level 1, where the guide has
// game makers look, with the tag's place: a full page (its rest waits for a
// click) and a unit wider than a line (dropped), from "print" and "/ruby".
TEST_F(MessageTagsTest, TextThatDoesNotFitIsToldAtLevelOne) {
    const std::string a15 = Repeat("あ", 15);
    const struct {
        const char* name;
        std::vector<std::pair<const char*, std::string>> before;  // tags run first, with their "data" or "text"
        const char* tag;
        std::string data;
        std::string said;
    } kCases[] = {
        {"full page", {{"print", a15}}, "print", "いう", std::string(kOverflowed) + "(いう)"},
        {"too wide", {}, "print", "AAAAAAAAAAAA", std::string(kTooWide) + "(AAAAAAAAAAAA)"},
        {"too wide, ruby", {{"ruby", "よ"}, {"print", "AAAAAAAAAAAA"}}, "/ruby", "",
         std::string(kTooWide) + "(AAAAAAAAAAAA)"},
        // Last: its group stays open for the new page.
        {"full page, ruby", {{"print", a15}, {"ruby", "よ"}, {"print", "い"}}, "/ruby", "",
         std::string(kOverflowed) + "(い)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Run("rp", {});
        // The setup ruby tags pass their value as "text", and the setup prints pass theirs as
        // "data".
        for (const auto& [name, value] : c.before) Run(name, {{name[0] == 'r' ? "text" : "data", value.c_str()}});
        // Queued tags are cleared before and after the checked tag, so each case begins with an
        // empty queue.
        Engine().GetCaret().m_pendingTags.clear();
        Engine().SetDebug(2, 1);
        CScriptBlock tag(c.tag, 12);
        // /ruby takes no data, so its cases leave the attribute unset.
        if (!c.data.empty()) tag.SetAttribute("data", c.data);
        Engine().ExecuteTag(tag, false);
        Engine().SetDebug(2, 3);
        EXPECT_EQ(NewLog(), "main.iet(12): " + tag.ToString() + " " + c.said + "\n");
        Engine().GetCaret().m_pendingTags.clear();
    }
}

TEST_F(MessageTagsTest, ATextBoxLowerThanALineNeverTurnsPagesForEver) {
    // A box only 10 px high is lower than the 30 px line, so nothing ever fits. Either message is
    // accepted, but no page break may be queued, because a fresh page would fail the same way.
    Run("font", {{"height", "10"}});
    const std::string log = Run("print", {{"data", "ああ"}});
    EXPECT_TRUE(Has(log, kTooWide) || Has(log, kOverflowed)) << log;
    EXPECT_EQ(Pending(), "") << "a new page would be just as full";
    EXPECT_EQ(Text().GetCharCount(), 0);
}

TEST_F(MessageTagsTest, ADebugSkipPrintsNothingButRecordsTheText) {
    // With the debug skip target set, the print draws no characters but still goes into the page
    // record.
    Engine().SetDebugSkipTarget(5);
    EXPECT_EQ(Run("print", {{"data", "ああ"}}), "");
    EXPECT_EQ(Text().GetCharCount(), 0);
    EXPECT_EQ(Page(), "[print data=\"ああ\"]");
}

TEST_F(MessageTagsTest, ARubyGroupPlacesTheJoinedTextOfItsPrintsUnderOneReading) {
    // The two prints inside the group are only collected. At /ruby they become a single block of
    // two base characters under the two-character reading, and every tag is recorded in order.
    Run("ruby", {{"text", "よみ"}});
    Run("print", {{"data", "あ"}});
    Run("print", {{"data", "い"}});
    EXPECT_EQ(Text().GetCharCount(), 0) << "collected, not printed";
    EXPECT_EQ(Run("/ruby", {}), "");
    const auto& blocks = Text().GetLines().at(0)->GetBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]->GetChars().size(), 2u);
    EXPECT_EQ(blocks[0]->GetRubyChars().size(), 2u);
    EXPECT_EQ(Page(), "[ruby text=\"よみ\"][print data=\"あ\"][print data=\"い\"][/ruby]");
}

TEST_F(MessageTagsTest, UnpairedRubyTagsAreReported) {
    // An unpaired /ruby is reported and not recorded. A nested ruby is reported yet still
    // recorded, while the open group keeps its first reading "a" of one character.
    EXPECT_TRUE(Has(Run("/ruby", {}), "対になるrubyタグが見つかりません。"));
    EXPECT_EQ(Page(), "") << "an unpaired close is not recorded";
    Run("ruby", {{"text", "a"}});
    EXPECT_TRUE(Has(Run("ruby", {{"text", "b"}}), "rubyタグは二重にできません。"));
    Run("print", {{"data", "あ"}});
    Run("/ruby", {});
    ASSERT_EQ(Text().GetLines().at(0)->GetBlocks().size(), 1u);
    EXPECT_EQ(Text().GetLines().at(0)->GetBlocks()[0]->GetRubyChars().size(), 1u) << "the first reading stays";
    EXPECT_EQ(Page(), "[ruby text=\"a\"][ruby text=\"b\"][print data=\"あ\"][/ruby]");
}

TEST_F(MessageTagsTest, ARubyGroupThatOverflowsStaysOpenForTheNewPage) {
    // Fifteen あ fill the page, so the い collected by the ruby group overflows at /ruby.
    Run("print", {{"data", Repeat("あ", 15).c_str()}});
    Engine().GetSaveData().ClearRecordedTags();
    Run("ruby", {{"text", "よ"}});
    Run("print", {{"data", "い"}});
    EXPECT_TRUE(Has(Run("/ruby", {}), (std::string(kOverflowed) + "(い)").c_str()));
    // Only the /ruby is queued after the click wait and page break, because the group stays open
    // and still holds the collected い.
    EXPECT_EQ(Pending(), "[@][rp][/ruby]");
    EXPECT_EQ(Page(), "[ruby text=\"よ\"][print data=\"い\"]") << "not placed, not recorded";
    Engine().GetCaret().m_pendingTags.clear();
    // After the page break, the queued /ruby places い with its reading, which makes two characters
    // on the new page.
    Run("rp", {});
    EXPECT_EQ(Run("/ruby", {}), "");
    EXPECT_EQ(Text().GetCharCount(), 2) << "the base and its reading";
    EXPECT_EQ(Page(), "[/ruby]");
}

TEST_F(MessageTagsTest, APageBreakStartsAnEmptyPageAndRecordAndKeepsTheFonts) {
    // The page break empties the text and the page record, yet the font stack keeps the pushed
    // size 10 on top of the default. The pending prohibit setting moves into the page-start record
    // under the "" layer.
    Run("font", {{"size", "10"}});
    Run("prohibit", {{"head", "、"}});
    Run("print", {{"data", "ああ"}});
    EXPECT_EQ(Run("rp", {}), "");
    EXPECT_EQ(Text().GetCharCount(), 0);
    EXPECT_EQ(Page(), "") << "\"rp\" is never recorded";
    CSaveData& save = Engine().GetSaveData();
    ASSERT_EQ(save.GetFontStacks()[""].size(), 2u);
    EXPECT_EQ(save.GetFontStacks()[""].back().size, 10u);
    EXPECT_EQ(save.GetPendingProhibitTags().count(""), 0u);
    EXPECT_EQ(save.GetPageStartProhibitTags()[""].GetAttribute("head"), "、");
    Run("rp", {}, true);  // a replayed page break keeps the record
    EXPECT_EQ(save.GetPageStartProhibitTags().count(""), 1u);
}

TEST_F(MessageTagsTest, APageGoesToTheBackLogAsTheWritingSwitchAndItsBacklogAttributeSay) {
    // With writing on, a page break adds one page unless rp says backlog 0. With writing off, it
    // adds none unless rp carries backlog, even with an empty value.
    const struct {
        Attributes writebacklog;
        Attributes rp;
        size_t pages;  // added by the page break
    } kCases[] = {
        {{{"mode", "1"}}, {}, 1},
        {{{"mode", "1"}}, {{"backlog", "0"}}, 0},
        {{{"mode", "0"}}, {}, 0},
        {{{"mode", "0"}}, {{"backlog", ""}}, 1},
    };
    CBackLog& backLog = Engine().GetBackLog();
    Variables().SetString("s.backlog.annotation", "note");
    for (const auto& c : kCases) {
        Run("writebacklog", c.writebacklog);
        Run("print", {{"data", "ああ"}});
        const size_t before = backLog.GetPages().size();
        Run("rp", c.rp);
        EXPECT_EQ(backLog.GetPages().size(), before + c.pages);
        EXPECT_EQ(Page(), "") << "the page record is emptied either way";
        EXPECT_EQ(Text().GetCharCount(), 0);
    }
    // Two pages were added across the four cases. The last one holds the single print tag and
    // takes its annotation from s.backlog.annotation.
    ASSERT_EQ(backLog.GetPageTags().size(), 2u);
    EXPECT_EQ(backLog.GetPageTags().back().size(), 1u);
    EXPECT_EQ(backLog.GetPages().back().annotation, "note");
}

TEST_F(MessageTagsTest, LineBreaksAndTheirBlankLineSwitch) {
    const struct {
        Attributes attributes;
        int32_t lineIndex;  // after two breaks on an empty first line
    } kCases[] = {{{}, 2}, {{{"omitblankline", "1"}}, 0}, {{{"omitblankline", "0"}}, 2}, {{{"omitblankline", ""}}, 0}};
    for (const auto& c : kCases) {
        Text().StopAllTweens();
        Run("rt", c.attributes);
        Run("rt", c.attributes);
        EXPECT_EQ(Text().GetLineIndex(), c.lineIndex);
    }
    // Every rt is recorded with its attributes exactly as given, including the empty value.
    EXPECT_EQ(Page(), Repeat("[rt]", 2) + Repeat("[rt omitblankline=\"1\"]", 2) + Repeat("[rt omitblankline=\"0\"]", 2) +
                          Repeat("[rt omitblankline=\"\"]", 2));
}

TEST_F(MessageTagsTest, ALinkJumpsWithinTheFileThatWasCurrentWhenItWasMade) {
    Write("other.iet", "[stop]\n*target\n[stop]\n");
    Engine().GetCaret().m_file = "other.iet";
    // No file attribute is given, yet the link records other.iet, the file that is current when
    // the link opens.
    Run("link", {{"label", "target"}});
    auto& text = static_cast<CLinkableTextLayer&>(Text());
    EXPECT_TRUE(text.IsLinkOpen());
    EXPECT_EQ(text.GetLinkColorMode(), 0);
    Run("print", {{"data", "ああ"}});
    Run("/link", {});
    EXPECT_FALSE(text.IsLinkOpen());
    EXPECT_EQ(Page(), "[link file=\"other.iet\" label=\"target\"][print data=\"ああ\"][/link]");

    Engine().GetCaret().m_file = "main.iet";
    ASSERT_EQ(text.GetLinks().size(), 1u);
    CLinkableTextLayer::COneLink& link = *text.GetLinks()[0];
    ASSERT_FALSE(link.GetChars().empty());
    // The click comes after the current file has changed to main.iet. Following it with Poll jumps
    // back to other.iet at index 1, where "*target" stands.
    link.GetChars()[0]->OnClick();
    link.Poll();
    EXPECT_EQ(Engine().GetCaret().m_file, "other.iet");
    EXPECT_EQ(Engine().GetCaret().m_index, 1);
    EXPECT_FALSE(Clickable()) << "a click disables the layer's links";
}

TEST_F(MessageTagsTest, LinkTypesChooseTheHighlightAndAnUnknownTypeOpensNothing) {
    auto& text = static_cast<CLinkableTextLayer&>(Text());
    // Type 1 selects color mode 1 with all three colors at 0 unless they are given.
    Run("link", {{"type", "1"}});
    EXPECT_EQ(text.GetLinkColorMode(), 1);
    EXPECT_EQ(text.GetLinkColors(), (CLinkableTextLayer::Colors{0, 0, 0}));
    // Colors are read as hex with or without "0x", and the unnamed middle entry stays 0.
    Run("link", {{"type", "1"}, {"color", "ff0000"}, {"outlinecolor", "0x00ff00"}});
    EXPECT_EQ(text.GetLinkColors(), (CLinkableTextLayer::Colors{0xFF0000, 0, 0x00FF00}));
    Run("/link", {});
    // Type 2 opens no link, yet the tag is still recorded together with the current file.
    Run("link", {{"type", "2"}});
    EXPECT_FALSE(text.IsLinkOpen());
    EXPECT_NE(Page().find("[link file=\"main.iet\" type=\"2\"]"), std::string::npos) << "still recorded";
}

TEST_F(MessageTagsTest, LinkSwitchesActOnTheCurrentLayerAndAreNotRecorded) {
    Run("link", {});
    Run("print", {{"data", "ああ"}});
    Run("/link", {});
    Engine().GetSaveData().ClearRecordedTags();
    ASSERT_TRUE(Clickable());
    // Disable, enable and reset act on the current layer's links, and none of them adds to the
    // page record.
    Run("linkdisable", {});
    EXPECT_FALSE(Clickable());
    Run("linkenable", {});
    EXPECT_TRUE(Clickable());
    Run("linkdisable", {});
    Run("linkreset", {});
    EXPECT_TRUE(Clickable());
    EXPECT_EQ(Page(), "");
}

TEST_F(MessageTagsTest, VarReadsTheCurrentLayersTextMeasures) {
    // This gives a line of three あ above a line of one, so the widest line is greater than the
    // last line; each measure is truncated to an integer.
    Run("print", {{"data", "あああ"}});
    Run("rt", {});
    Run("print", {{"data", "あ"}});
    Run("var", {{"name", "w"}, {"system", "get_message_layer_width"}});
    Run("var", {{"name", "h"}, {"system", "get_message_layer_height"}});
    Run("var", {{"name", "l"}, {"system", "get_message_layer_line_width"}});
    EXPECT_EQ(Variables().GetInt("w"), static_cast<int32_t>(Text().GetTextWidth()));
    EXPECT_EQ(Variables().GetInt("h"), static_cast<int32_t>(Text().GetTextHeight()));
    EXPECT_EQ(Variables().GetInt("l"), static_cast<int32_t>(Text().GetLastLineWidth()));
    EXPECT_GT(Variables().GetInt("l"), 0);
    EXPECT_GT(Variables().GetInt("w"), Variables().GetInt("l"));  // the widest line, not the last
    EXPECT_GT(Variables().GetInt("h"), 0);
}

}  // namespace
}  // namespace velmora::test
