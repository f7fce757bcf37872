// The recorded-tag store: layer records merged and erased by id, page breaks,
// renamed layers and the reset.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "resources/globals.h"
#include "save/save_data.h"

namespace velmora {
namespace {

// Builds a block with the given name and sets each attribute in the order listed, so that the
// tests can state a tag inline.
CScriptBlock Tag(const std::string& name, std::vector<std::pair<std::string, std::string>> attributes) {
    CScriptBlock tag(name, 1);
    for (auto& [key, value] : attributes) tag.SetAttribute(key, value);
    return tag;
}

// The recorded tags of an id as their text forms, oldest first.
std::vector<std::string> Texts(CSaveData& save, const std::string& id) {
    std::vector<std::string> texts;
    // operator[] inserts an empty entry for an id the store lacks, so calling Texts on an unknown
    // id leaves that id behind in the map.
    for (const CScriptBlock& tag : save.GetLayerTags()[id]) texts.push_back(tag.ToString());
    return texts;
}

class RecordedTagsTest : public testing::Test {
protected:
    // Clearing here means that each test starts without an extension left registered by the
    // previous fixture's save data.
    ~RecordedTagsTest() override { g_serializerExtensions.clear(); }  // the save data registered one
    CSaveData m_save{nullptr};
};

// Each case passes its tags in turn to RecordBlockById with the given keys, then compares what id
// "a" holds. In the first case, left=1 and then top=2 merge into one tag; the third tag overwrites
// left with 3 and adds alpha=4. ToString lists the attributes in key order, which gives alpha, id,
// left, top. In the second case, click/x is appended and drag/y differs in type, so it is appended
// too. click/z then merges into the click record, so that record keeps its first place.
TEST_F(RecordedTagsTest, RecordBlockByIdMergesIntoTheNewestAgreeingTag) {
    const struct {
        const char* what;
        std::vector<CScriptBlock> tags;
        std::vector<std::string> keys;
        std::vector<std::string> recorded;
    } kCases[] = {
        {"keyless tags of one name become one union, later values winning",
         {Tag("lyprop", {{"id", "a"}, {"left", "1"}}), Tag("lyprop", {{"id", "a"}, {"top", "2"}}),
          Tag("lyprop", {{"id", "a"}, {"left", "3"}, {"alpha", "4"}})},
         {},
         {"[lyprop alpha=\"4\" id=\"a\" left=\"3\" top=\"2\"]"}},
        {"a key that differs appends; one that agrees merges into the newest",
         {Tag("lyevent", {{"id", "a"}, {"type", "click"}, {"label", "x"}}),
          Tag("lyevent", {{"id", "a"}, {"type", "drag"}, {"label", "y"}}),
          Tag("lyevent", {{"id", "a"}, {"type", "click"}, {"label", "z"}})},
         {"type"},
         {"[lyevent id=\"a\" label=\"z\" type=\"click\"]", "[lyevent id=\"a\" label=\"y\" type=\"drag\"]"}},
        {"a key that neither tag has never agrees",
         {Tag("lyevent", {{"id", "a"}, {"label", "x"}}), Tag("lyevent", {{"id", "a"}, {"label", "y"}})},
         {"type"},
         {"[lyevent id=\"a\" label=\"x\"]", "[lyevent id=\"a\" label=\"y\"]"}},
        {"other names are passed over",
         {Tag("lyc", {{"id", "a"}, {"file", "f"}}), Tag("lyprop", {{"id", "a"}, {"file", "g"}})},
         {},
         {"[lyc file=\"f\" id=\"a\"]", "[lyprop file=\"g\" id=\"a\"]"}},
        {"a tag without an id records nothing", {Tag("lyprop", {{"left", "1"}})}, {}, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty store; otherwise a case would merge into the records of
        // the case before it.
        m_save.ClearRecordedTags();
        for (const CScriptBlock& tag : c.tags) m_save.RecordBlockById(tag, c.keys);
        EXPECT_EQ(Texts(m_save, "a"), c.recorded);
        // With nothing recorded, the map holds only the entry that Texts inserted, which shows
        // that RecordBlockById added no id of its own.
        if (c.recorded.empty()) {
            EXPECT_EQ(m_save.GetLayerTags().size(), 1u);  // only the entry Texts made
        }
    }
}

// Two of the lyevent tags have type click, and removing by that attribute must erase both of them.
// The lyprop tag has the same attributes but a different name, so it stays.
TEST_F(RecordedTagsTest, RemoveRecordedBlockErasesEveryMatch) {
    for (const char* type : {"click", "drag", "click"})
        m_save.GetLayerTags()["a"].push_back(Tag("lyevent", {{"id", "a"}, {"type", type}}));
    m_save.GetLayerTags()["a"].push_back(Tag("lyprop", {{"id", "a"}, {"type", "click"}}));
    m_save.RemoveRecordedBlock("a", "lyevent", {{"type", "click"}});
    EXPECT_EQ(Texts(m_save, "a"), (std::vector<std::string>{"[lyevent id=\"a\" type=\"drag\"]",
                                                            "[lyprop id=\"a\" type=\"click\"]"}));
    m_save.RemoveRecordedBlock("a", "lyevent", {});  // no attributes: every tag of the name
    EXPECT_EQ(Texts(m_save, "a"), std::vector<std::string>{"[lyprop id=\"a\" type=\"click\"]"});
    // Removing from an id with no records still leaves an entry behind, as the next two checks
    // show.
    m_save.RemoveRecordedBlock("unknown", "lyevent", {});
    ASSERT_EQ(m_save.GetLayerTags().count("unknown"), 1u);  // saved later as an entry with no tags
    EXPECT_TRUE(m_save.GetLayerTags()["unknown"].empty());
}

TEST_F(RecordedTagsTest, PageBreakStartsTheNextPage) {
    // The two-element stack passed to BreakPage is what the store keeps for msg, which is why its
    // size is checked as 2 below.
    CSaveData::FontStack fonts(2);
    m_save.RecordPageTag("msg", Tag("print", {{"text", "a"}}));
    m_save.RecordPageTag("other", Tag("print", {{"text", "b"}}));
    m_save.GetPendingProhibitTags()["msg"] = Tag("prohibit", {{"head", "x"}});
    m_save.GetPendingLayoutTags()["msg"] = Tag("indent", {{"char", "("}});
    m_save.GetPendingLayoutTags()["msg"] = Tag("wordparts", {{"char", "a"}});  // both share one slot
    // The last argument becomes msg's page-start indent; its x list begins with 40. Only msg's
    // page tags are cleared, and "other" keeps its own.
    m_save.BreakPage("msg", fonts, {{40.0f}, {"」"}});
    EXPECT_TRUE(m_save.GetPageTags()["msg"].empty());
    EXPECT_EQ(m_save.GetPageTags()["other"].size(), 1u);
    EXPECT_EQ(m_save.GetFontStacks()["msg"].size(), 2u);
    EXPECT_EQ(m_save.GetPageStartProhibitTags()["msg"].GetName(), "prohibit");
    EXPECT_EQ(m_save.GetPageStartLayoutTags()["msg"].GetName(), "wordparts");
    EXPECT_EQ(m_save.GetPendingProhibitTags().count("msg"), 0u);
    EXPECT_EQ(m_save.GetPendingLayoutTags().count("msg"), 0u);
    ASSERT_EQ(m_save.GetPageStartIndents().count("msg"), 1u) << "the indent the page went on in";
    EXPECT_EQ(m_save.GetPageStartIndents()["msg"].x.front(), 40.0f);
    // A page without new prohibit or layout tags keeps those in force.
    m_save.BreakPage("msg", {}, {});
    EXPECT_EQ(m_save.GetPageStartLayoutTags()["msg"].GetName(), "wordparts");
    EXPECT_TRUE(m_save.GetFontStacks()["msg"].empty());
    EXPECT_EQ(m_save.GetPageStartIndents().count("msg"), 0u);
}

// The records of a.c replace those of b.c entirely, so file=old disappears, and each moved tag's
// id is rewritten to b.c. The call returns false here. It returns true for a source with no
// records, and then creates no target entry.
TEST_F(RecordedTagsTest, RenamedLayersTakeTheirRecordsAlong) {
    m_save.GetLayerTags()["a.c"] = {Tag("lyc", {{"id", "a.c"}}), Tag("lyprop", {{"id", "a.c"}, {"left", "1"}})};
    m_save.GetLayerTags()["b.c"] = {Tag("lyc", {{"id", "b.c"}, {"file", "old"}})};
    EXPECT_FALSE(m_save.MoveLayerRecord("a.c", "b.c"));
    EXPECT_EQ(m_save.GetLayerTags().count("a.c"), 0u);
    EXPECT_EQ(Texts(m_save, "b.c"), (std::vector<std::string>{"[lyc id=\"b.c\"]", "[lyprop id=\"b.c\" left=\"1\"]"}));
    EXPECT_TRUE(m_save.MoveLayerRecord("none", "x"));
    EXPECT_EQ(m_save.GetLayerTags().count("x"), 0u);

    m_save.RecordPageTag("msg", Tag("print", {}));
    m_save.GetFontStacks()["msg"].resize(1);
    m_save.GetPendingProhibitTags()["msg"] = Tag("prohibit", {});
    m_save.GetPageStartLayoutTags()["msg"] = Tag("indent", {});
    m_save.GetPageStartLayoutTags()["win"] = Tag("wordparts", {});
    // Page tags, font stacks, pending prohibit tags and page-start layout tags all move from msg
    // to win. msg's indent overwrites the wordparts tag that win already held.
    m_save.MoveMessageLayerRecords("msg", "win");
    // Both maps are visited through pointers, so one loop checks that msg is gone from each.
    for (auto* blocks : {&m_save.GetPendingProhibitTags(), &m_save.GetPageStartLayoutTags()})
        EXPECT_EQ(blocks->count("msg"), 0u);
    EXPECT_EQ(m_save.GetPageTags().count("msg"), 0u);
    EXPECT_EQ(m_save.GetPageTags()["win"].size(), 1u);
    EXPECT_EQ(m_save.GetFontStacks()["win"].size(), 1u);
    EXPECT_EQ(m_save.GetPendingProhibitTags()["win"].GetName(), "prohibit");
    EXPECT_EQ(m_save.GetPageStartLayoutTags()["win"].GetName(), "indent");
}

TEST_F(RecordedTagsTest, ResetForgetsEverythingAndMapsWalkInByteOrder) {
    // std::string compares its bytes as unsigned char, so byte 0x82 ranks after 'z' (0x7A), and
    // "z" is the first key even though it was recorded second.
    m_save.RecordPageTag("\x82\xa0", Tag("print", {}));  // a Shift_JIS name sorts after every ASCII one
    m_save.RecordPageTag("z", Tag("print", {}));
    EXPECT_EQ(m_save.GetPageTags().begin()->first, "z");
    m_save.GetLayerTags()["a"].push_back(Tag("lyc", {}));
    m_save.GetSoundEffectTags()["se"] = Tag("seplay", {});
    m_save.GetFontStacks()["z"].resize(1);
    for (auto* blocks : {&m_save.GetPendingProhibitTags(), &m_save.GetPageStartProhibitTags(),
                         &m_save.GetPendingLayoutTags(), &m_save.GetPageStartLayoutTags()})
        (*blocks)["z"] = Tag("indent", {});
    m_save.SetMusicPlaying(true);
    m_save.GetMusicTag() = Tag("splay", {{"file", "bgm"}});
    // The reset empties every map, turns music off, and leaves the music tag with an empty name
    // and no attributes.
    m_save.ClearRecordedTags();
    EXPECT_TRUE(m_save.GetPageTags().empty());
    EXPECT_TRUE(m_save.GetFontStacks().empty());
    EXPECT_TRUE(m_save.GetLayerTags().empty());
    EXPECT_TRUE(m_save.GetSoundEffectTags().empty());
    for (auto* blocks : {&m_save.GetPendingProhibitTags(), &m_save.GetPageStartProhibitTags(),
                         &m_save.GetPendingLayoutTags(), &m_save.GetPageStartLayoutTags()})
        EXPECT_TRUE(blocks->empty());
    EXPECT_FALSE(m_save.IsMusicPlaying());
    EXPECT_EQ(m_save.GetMusicTag().GetName(), "");
    EXPECT_TRUE(m_save.GetMusicTag().GetAttributes().empty());
}

}  // namespace
}  // namespace velmora
