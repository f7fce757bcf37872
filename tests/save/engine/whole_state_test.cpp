// The whole-state record of slot saves: its fields, its round trips and the
// saves a load refuses before anything changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/stage/stage.h"
#include "save/engine/save_fixture.h"
#include "script/engine/caret.h"
#include "shell/velmora_key_config.h"
#include "text/back_log.h"
#include "text/text_layer.h"

namespace velmora::test {
namespace {

// Every field of the record in writing order (29 only with music, 31 only with the back-log).
const std::vector<uint32_t> kFieldOrder = {
    1,  72, 19, 2,  73, 74, 36, 71, 3,  4,  6,  51, 7,  8,  5,  9,  39, 57, 58, 35, 68, 81, 82, 11, 12, 63, 13,
    14, 59, 60, 15, 16, 62, 52, 61, 17, 37, 20, 18, 79, 56, 78, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 83, 77,
    33, 34, 38, 50, 69, 70, 84, 80, 85, 24, 25, 66, 67, 75, 76, 26, 53, 28, 29, 65, 30, 64, 31};

// Builds a full state to save and lists which field ids a record holds, ordered by where they sit.
class WholeStateTest : public SaveTest {
protected:
    // A state with something in most fields, and a call made into sub.iet.
    void BuildState() {
        // The called script is written before boot so that the Call below can load it.
        Write("sub.iet", "*here\n[b]\n[c]\n");
        ASSERT_TRUE(BootStopped("[a]\n[d]\n"));
        Engine().GetAutoModeIcons()["msg"].m_layer = "auto";
        Engine().SetRightClickAllowed(true);
        Engine().GetModeEvent(CVelmora::kHideIn) = CScriptBlock("hidein");
        Engine().GetPushEvents()[13] = CScriptBlock("enter");
        Engine().GetGlyphs()["msg"].m_lineLayer = "glyph";
        Engine().SetHookName(LuaHook::kOnLoad, "loaded");
        CScriptBlock layer("lyc");
        layer.SetAttribute("id", "bg");
        Saves().RecordBlockById(layer, {});
        Saves().RecordPageTag("msg", CScriptBlock("font"));
        Variables().SetString("local", "値");
        CScriptBlock print("print");
        print.SetAttribute("data", "page");
        Engine().GetBackLog().AddPage(*Engine().GetStage().GetCurrentTextLayer(), {}, {print}, true, "note");
        // Call returns false when it succeeds, as Load does in the tests below. The call is made
        // from block "a" of the main script.
        ASSERT_FALSE(Engine().Call("sub", "here"));
        // Moves the caret to index 1 in sub.iet; the round trip checks this index comes back.
        Engine().GetCaret().m_index = 1;
    }
    // The fields present in a body, in the order of their offsets.
    std::vector<uint32_t> FieldsByOffset(const std::string& record) {
        CSerializer reader;
        // The record is copied into a memory block so the reader can seek within it.
        auto block = std::make_shared<CMemory>(static_cast<uint32_t>(record.size()));
        std::memcpy(block->GetData(), record.data(), record.size());
        reader.Attach(block);
        std::vector<std::pair<uint32_t, uint32_t>> found;
        for (uint32_t id = 1; id <= 90; ++id)
            if (!reader.SeekField(id, false)) found.emplace_back(reader.GetStream()->GetPosition(), id);
        // Sorting the pairs by offset gives the writing order.
        std::sort(found.begin(), found.end());
        std::vector<uint32_t> ids;
        for (const auto& entry : found) ids.push_back(entry.second);
        return ids;
    }
};

TEST_F(WholeStateTest, FieldsFollowTheRecordsOrder) {
    BuildState();
    std::vector<uint32_t> expected = kFieldOrder;
    // No music is playing yet, so field 29 is absent.
    expected.erase(std::find(expected.begin(), expected.end(), 29));
    EXPECT_EQ(FieldsByOffset(Record(true)), expected);
    // Without the back-log the last field, 31, is left out.
    expected.pop_back();  // no back-log: no 31
    EXPECT_EQ(FieldsByOffset(Record(false)), expected);
    Saves().SetMusicPlaying(true);
    Saves().GetMusicTag() = CScriptBlock("splay");
    // With music playing and a music tag set, every field in the list appears.
    EXPECT_EQ(FieldsByOffset(Record(true)), kFieldOrder);
}

TEST_F(WholeStateTest, TheWindowTitleComesBackUnlessTheSaveHadNone) {
    ASSERT_TRUE(BootStopped("[stop]\n"));
    // Recorded before any caption tag, so this record holds no title.
    const std::string untitled = Record();
    CScriptBlock caption("caption");
    caption.SetAttribute("data", "第一章");
    Engine().TagCaption(caption, false);
    const std::string titled = Record();
    // A fresh engine, so the title can only come from the titled record.
    ResetEngine();
    ASSERT_TRUE(BootStopped("[stop]\n"));
    Read(titled, false);
    EXPECT_EQ(Engine().GetCaption(), "第一章");
    Read(untitled, false);  // made before any "caption": the title stays
    EXPECT_EQ(Engine().GetCaption(), "第一章");
}

TEST_F(WholeStateTest, TaggedAndUntaggedRoundTripsGiveTheSameState) {
    BuildState();
    const std::string record = Record();
    // The call stack's position carries the block it stands on.
    ASSERT_EQ(Engine().GetCallStack().size(), 1u);
    EXPECT_EQ(Engine().GetCallStack()[0].m_heldBlock.GetName(), "a");
    Read(record, false);
    EXPECT_EQ(Engine().GetCaret().m_file, "sub.iet");
    EXPECT_EQ(Engine().GetCaret().m_index, 1);
    EXPECT_EQ(Variables().GetString("local"), "値");
    EXPECT_EQ(Saves().GetLayerTags().at("bg").size(), 1u);
    // Reading also loads the scripts that the saved positions stand in.
    EXPECT_EQ(Engine().GetScripts().count("sub.iet"), 1u);  // the positions' scripts are loaded
    ASSERT_EQ(Engine().GetBackLog().GetPageTags().size(), 1u);
    EXPECT_EQ(Engine().GetBackLog().GetPageTags()[0][0].GetAttribute("annotation"), "note");
    // A second record made after reading must equal the first byte for byte, so every field came
    // back.
    EXPECT_EQ(Record(), record);

    CSerializer untagged;
    // Written without field tags; Read is told so by its second argument.
    untagged.SetUntagged(true);
    ASSERT_FALSE(Saves().WriteState(untagged, true));
    const auto block = untagged.GetStream()->Flatten();
    // Changed after the untagged write, so the final comparison proves the read restored it.
    Variables().SetString("local", "changed");
    Read(std::string(reinterpret_cast<const char*>(block->GetData()), block->GetLength()), true);
    EXPECT_EQ(Record(), record);
}

TEST_F(WholeStateTest, AnOlderRecordGetsTheDefaultKeysAndAnEmptyBackLog) {
    ASSERT_TRUE(BootStopped("[a]\n"));
    // Serializes the key config to bytes so two configs can be compared.
    const auto keys = [this] {
        CSerializer writer;
        Engine().GetKeyConfig().Serialize(writer);
        writer.Finish();
        const auto block = writer.GetStream()->Flatten();
        return std::string(reinterpret_cast<const char*>(block->GetData()), block->GetLength());
    };
    const std::string defaults = keys();
    Engine().GetKeyConfig().AddBinding(0, 99);
    ASSERT_NE(keys(), defaults);
    // This older record holds only field 1 and the caret as field 3; every other field is missing.
    WriteContainer("old.dat", kSlotSave, [](CSerializer& s) {
        CCaret caret("main.iet", 0);
        s.WriteBool(false, 1);  // a scope never opens where the root begins
        s.SerializeBlock(caret, 3);
    });
    // The load succeeds and the missing key field resets the bindings to their defaults.
    ASSERT_FALSE(Saves().Load("old.dat", false));
    EXPECT_EQ(keys(), defaults);
}

TEST_F(WholeStateTest, ADamagedOrEscapingSaveChangesNothing) {
    BuildState();
    // The good save is written before the state changes below, so loading it shows a visible
    // change.
    Saves().Save("good.dat", true, false);
    const std::string good = SaveFile("good.dat");
    // Cut by three bytes at the end.
    std::string cut = good.substr(0, good.size() - 3);
    m_folder.Write("save/cut.dat", cut);
    std::string flipped = good;
    // One bit flipped in a byte at the middle of the file.
    flipped[flipped.size() / 2] ^= 0x40;
    m_folder.Write("save/flipped.dat", flipped);
    // A caret path that leads out of the game folder, saved as is.
    Engine().GetCaret().m_file = "../outside.iet";
    Saves().Save("escape.dat", true, false);
    Engine().GetCaret().m_file = "sub.iet";
    Variables().SetString("local", "now");
    // Each bad save must fail and leave every checked part of the state as it was: the variable,
    // the caret, the call stack and the layer tags.
    for (const char* name : {"cut.dat", "flipped.dat", "escape.dat"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Saves().Load(name, false));
        EXPECT_EQ(Variables().GetString("local"), "now");
        EXPECT_EQ(Engine().GetCaret().m_file, "sub.iet");
        EXPECT_EQ(Engine().GetCallStack().size(), 1u);
        EXPECT_EQ(Saves().GetLayerTags().count("bg"), 1u);
    }
    EXPECT_FALSE(Saves().Load("good.dat", false));
    // The good save still loads after the failures and brings the saved variable back.
    EXPECT_EQ(Variables().GetString("local"), "値");
}

}  // namespace
}  // namespace velmora::test
