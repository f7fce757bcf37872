// The whole-state record of slot saves: its fields, its round trips and the
// saves a load refuses before anything changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "stage/stage.h"
#include "engine/save/record_parts.h"
#include "engine/save/save_fixture.h"
#include "engine/caret.h"
#include "shell/velmora_key_config.h"
#include "text/back_log.h"
#include "text/text_layer.h"

namespace velmora::test {
namespace {

// Every field of the record in writing order (29 only with music, 31 only
// with the back-log), as the checks of a load walk it.
std::vector<uint32_t> FieldOrder() {
    // Collects each part's id in the order record::Parts() lists them; the tests compare this list
    // with the order in which the fields actually lie in a written body, so a part listed out of
    // writing order makes them fail.
    std::vector<uint32_t> ids;
    for (const record::Part& part : record::Parts()) ids.push_back(part.id);
    return ids;
}

// The fields a record cannot do without: the position in main.iet, an empty
// call stack and no variables.
void MinimalRecord(CSerializer& s, const CCaret& caret = CCaret("main.iet", 0), uint32_t depth = 0) {
    s.WriteBool(false, 1);  // a scope never opens where the root begins
    // The caret goes in as a nested block under field 3; the const_cast lets the default caret,
    // bound to a const reference, be passed to SerializeBlock.
    s.SerializeBlock(const_cast<CCaret&>(caret), 3);
    s.MarkField(4, false);
    // The call-stack count under field 4 is followed by no entries, so any depth above 0 declares
    // entries that are absent, which the "a stack shorter than its count" case relies on.
    s.WriteUInt32(depth);
    // Field 30 is marked and the record then ends at once, so the variables are present but empty;
    // leaving this field out is the "no variables" case, refused with "field 30 is missing".
    s.MarkField(30, true);
    s.EndRecord();
}

// Adds two helpers to the save fixture: one fills the engine with a state worth saving, the other
// lists which field ids a written body holds.
class WholeStateTest : public SaveTest {
protected:
    // A state with something in most fields, and a call made into sub.iet.
    void BuildState() {
        Write("sub.iet", "*here\n[b]\n[c]\n");
        ASSERT_TRUE(BootStopped("[a]\n[d]\n"));
        Engine().GetAutoModeIcons()["msg"].m_layer = "auto";
        Engine().SetRightClickAllowed(true);
        Engine().GetModeEvent(CVelmora::kHideIn) = CScriptBlock("setonhidein");
        Engine().GetPushEvents()[13] = CScriptBlock("setonpush");
        Engine().GetGlyphs()["msg"].m_lineLayer = "glyph";
        Engine().SetHookName(LuaHook::kOnLoad, "loaded");
        CScriptBlock layer("lyc");
        layer.SetAttribute("id", "bg");
        // Stores a layer tag under "bg", which later tests look up in GetLayerTags() to see
        // whether a load replaced the layers.
        Saves().RecordBlockById(layer, {});
        Saves().RecordPageTag("msg", CScriptBlock("font"));
        Variables().SetString("local", "値");
        CScriptBlock print("print");
        print.SetAttribute("data", "page");
        // The page is added with the annotation "note", which the round trip reads back as the
        // "annotation" attribute of the first tag on the first page.
        Engine().GetBackLog().AddPage(*Engine().GetStage().GetCurrentTextLayer(), {}, {print}, true, "note");
        // Call returns false on success, the same convention Load and WriteState follow in these
        // tests; after it the call stack holds one entry.
        ASSERT_FALSE(Engine().Call("sub", "here"));
        // Set after the call so that the round trip can check that index 1 survives in the
        // restored caret.
        Engine().GetCaret().m_index = 1;
    }
    // The fields present in a body, in the order of their offsets.
    std::vector<uint32_t> FieldsByOffset(const std::string& record) {
        CSerializer reader;
        auto block = std::make_shared<CMemory>(static_cast<uint32_t>(record.size()));
        std::memcpy(block->GetData(), record.data(), record.size());
        reader.Attach(block);
        std::vector<std::pair<uint32_t, uint32_t>> found;
        // Ids 1 to 90 are probed; SeekField returns false when it finds the field, and the stream
        // position then gives its offset, so any field numbered above 90 would never appear here.
        for (uint32_t id = 1; id <= 90; ++id)
            if (!reader.SeekField(id, false)) found.emplace_back(reader.GetStream()->GetPosition(), id);
        // Sorting the (offset, id) pairs turns the list into writing order, whatever the ids'
        // numeric order is.
        std::sort(found.begin(), found.end());
        std::vector<uint32_t> ids;
        for (const auto& entry : found) ids.push_back(entry.second);
        return ids;
    }
};

TEST_F(WholeStateTest, FieldsFollowTheRecordsOrder) {
    BuildState();
    // A field the record gains must join the walk of the checks.
    std::vector<uint32_t> expected = FieldOrder();
    // No music is playing after BuildState, so field 29 is taken out of the expected list.
    expected.erase(std::find(expected.begin(), expected.end(), 29));
    EXPECT_EQ(FieldsByOffset(Record(true)), expected);
    // pop_back removes 31 only while it is the last part that record::Parts() lists.
    expected.pop_back();  // no back-log: no 31
    EXPECT_EQ(FieldsByOffset(Record(false)), expected);
    Saves().SetMusicPlaying(true);
    Saves().GetMusicTag() = CScriptBlock("splay");
    // Once music plays and has a tag, the body holds every part, 29 included.
    EXPECT_EQ(FieldsByOffset(Record(true)), FieldOrder());
}

TEST_F(WholeStateTest, TheWindowTitleComesBackUnlessTheSaveHadNone) {
    ASSERT_TRUE(BootStopped("[stop]\n"));
    const std::string untitled = Record();
    CScriptBlock caption("caption");
    caption.SetAttribute("data", "第一章");
    Engine().TagCaption(caption, false);
    const std::string titled = Record();
    // A fresh engine has no caption, so the caption seen afterwards can only come from the save.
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
    // The held block is "a", the tag the main script was stopped on when the call into sub.iet was
    // made.
    EXPECT_EQ(Engine().GetCallStack()[0].m_heldBlock.GetName(), "a");
    Read(record, false);
    EXPECT_EQ(Engine().GetCaret().m_file, "sub.iet");
    EXPECT_EQ(Engine().GetCaret().m_index, 1);
    EXPECT_EQ(Variables().GetString("local"), "値");
    EXPECT_EQ(Saves().GetLayerTags().at("bg").size(), 1u);
    EXPECT_EQ(Engine().GetScripts().count("sub.iet"), 1u);  // the positions' scripts are loaded
    ASSERT_EQ(Engine().GetBackLog().GetPageTags().size(), 1u);
    EXPECT_EQ(Engine().GetBackLog().GetPageTags()[0][0].GetAttribute("annotation"), "note");
    // Writing again yields the same bytes, so the load restored everything the writer records.
    EXPECT_EQ(Record(), record);

    CSerializer untagged;
    untagged.SetUntagged(true);
    ASSERT_FALSE(Saves().WriteState(untagged, true));
    const auto block = untagged.GetStream()->Flatten();
    // The variable is changed before the untagged read, so the equal record afterwards shows that
    // the read restored it.
    Variables().SetString("local", "changed");
    Read(std::string(reinterpret_cast<const char*>(block->GetData()), block->GetLength()), true);
    EXPECT_EQ(Record(), record);
}

TEST_F(WholeStateTest, AnOlderRecordGetsTheDefaultKeysAndAnEmptyBackLog) {
    ASSERT_TRUE(BootStopped("[a]\n"));
    const auto keys = [this] {
        CSerializer writer;
        Engine().GetKeyConfig().Serialize(writer);
        writer.Finish();
        const auto block = writer.GetStream()->Flatten();
        return std::string(reinterpret_cast<const char*>(block->GetData()), block->GetLength());
    };
    const std::string defaults = keys();
    // A binding added to the key config makes it differ from the defaults; the ASSERT_NE checks
    // that the change shows in the serialized form.
    Engine().GetKeyConfig().AddBinding(0, 99);
    ASSERT_NE(keys(), defaults);
    // MinimalRecord writes no key config and no back-log, as an older record would.
    WriteContainer("old.dat", kSlotSave, [](CSerializer& s) { MinimalRecord(s); });
    ASSERT_FALSE(Saves().Load("old.dat", false));
    EXPECT_EQ(keys(), defaults);
}

TEST_F(WholeStateTest, ADamagedOrEscapingSaveChangesNothing) {
    BuildState();
    Saves().Save("good.dat", true, false);
    const std::string good = SaveFile("good.dat");
    std::string cut = good.substr(0, good.size() - 3);
    m_folder.Write("save/cut.dat", cut);
    std::string flipped = good;
    // XOR with 0x40 flips one bit of the middle byte, leaving the file's length unchanged.
    flipped[flipped.size() / 2] ^= 0x40;
    m_folder.Write("save/flipped.dat", flipped);
    // The escaping path is written into escape.dat only; the caret is put back before any load is
    // tried.
    Engine().GetCaret().m_file = "../outside.iet";
    Saves().Save("escape.dat", true, false);
    Engine().GetCaret().m_file = "sub.iet";
    // Each refused load must leave this new value in place; only the good load at the end brings
    // back "値".
    Variables().SetString("local", "now");
    for (const char* name : {"cut.dat", "flipped.dat", "escape.dat"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Saves().Load(name, false));
        EXPECT_EQ(Variables().GetString("local"), "now");
        EXPECT_EQ(Engine().GetCaret().m_file, "sub.iet");
        EXPECT_EQ(Engine().GetCallStack().size(), 1u);
        EXPECT_EQ(Saves().GetLayerTags().count("bg"), 1u);
    }
    EXPECT_FALSE(Saves().Load("good.dat", false));
    EXPECT_EQ(Variables().GetString("local"), "値");
}

TEST_F(WholeStateTest, AStateALoadCannotResumeIsRefusedWholeAndReported) {
    Write("down.dat", "[lua]\nran = true\n[/lua]\n[a]\n");  // what a download could have left
    // Both status and previous status are set, so neither can hide a state that cannot be resumed.
    const auto position = [](const char* file, int32_t index, STATUS status) {
        CCaret caret(file, index);
        caret.m_status = caret.m_previousStatus = status;
        return caret;
    };
    const struct {
        const char* name;
        std::function<void(CSerializer&)> fill;
        const char* reason;
    } kCases[] = {
        {"zeros", [](CSerializer& s) { s.WriteUInt32(0); }, "no game state"},
        {"no variables",
         [](CSerializer& s) {
             s.WriteBool(false, 1);
             CCaret caret("main.iet", 0);
             s.SerializeBlock(caret, 3);
             s.WriteUInt32(0, 4);
         },
         "field 30 is missing"},
        {"a position without a file",
         [](CSerializer& s) {
             s.WriteBool(false, 1);
             s.MarkField(3, true);
             // The nested caret record holds only fields 1 and 4 and no file, which the load
             // reports as "incomplete".
             s.WriteInt32(kStateRun, 1);
             s.WriteInt32(0, 4);
             s.EndRecord();
             s.WriteUInt32(0, 4);
             s.MarkField(30, true);
             s.EndRecord();
         },
         "incomplete"},
        {"a dialog's state", [&](CSerializer& s) { MinimalRecord(s, position("main.iet", 0, kStateDialog)); },
         "run state"},
        {"no state at all", [&](CSerializer& s) { MinimalRecord(s, position("main.iet", 0, 77)); }, "run state"},
        {"past the end", [&](CSerializer& s) { MinimalRecord(s, position("main.iet", 3, kStateRun)); },
         "outside its script"},
        {"before the start", [&](CSerializer& s) { MinimalRecord(s, position("main.iet", -1, kStateRun)); },
         "before the start"},
        {"a downloaded file", [&](CSerializer& s) { MinimalRecord(s, position("down.dat", 0, kStateRun)); },
         "\"down.dat\", which is not a script of the game"},
        {"a missing script", [&](CSerializer& s) { MinimalRecord(s, position("gone.iet", 0, kStateRun)); },
         "not a script of the game"},
        {"a stack shorter than its count", [](CSerializer& s) { MinimalRecord(s, CCaret("main.iet", 0), 2); },
         "call stack"},
        {"a stack deeper than calls go",
         [](CSerializer& s) { MinimalRecord(s, CCaret("main.iet", 0), CVelmora::kMaxCallDepth + 1); }, "deeper"},
        {"a right-click depth above the stack",
         [](CSerializer& s) {
             MinimalRecord(s);
             s.WriteBool(true, 7);
             // The right-click depth is set to 1 while the call stack written by MinimalRecord is
             // empty.
             s.WriteInt32(1, 8);
         },
         "right-click"},
        {"an autosave mode of its own",
         [](CSerializer& s) {
             MinimalRecord(s);
             s.WriteInt32(7, 5);
         },
         "autosave mode"},
        {"a macro file outside the game",
         [](CSerializer& s) {
             MinimalRecord(s);
             s.MarkField(36, false);
             s.WriteUInt32(1);
             // A single macro-file entry under field 36 with an absolute path, which lies outside
             // the game folder.
             s.WriteString("/tmp/macro.iet");
         },
         "outside the game"},
    };
    for (const auto& c : kCases) WriteContainer(std::string(c.name) + ".dat", kSlotSave, c.fill);
    // A version-1000 file whose body is any bytes at all.
    m_folder.Write("save/legacy.dat", std::string("BOWS\xE8\x03\0\0", 8) + std::string(40, '\x07'));

    // The state is built only after every case file has been written, so writing them cannot
    // affect the snapshot taken below.
    BuildState();
    Variables().SetString("local", "now");
    const std::string before = Record();
    NewLog();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".dat";
        // Load returns true when it refuses a file; the log must then name both the file and the
        // case's reason.
        EXPECT_TRUE(Saves().Load(name, false));
        const std::string log = NewLog();
        EXPECT_NE(log.find(name + ": the save file was not loaded, since "), std::string::npos) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        EXPECT_EQ(Record(), before);  // nothing of the game changed
    }
    EXPECT_TRUE(Saves().Load("legacy.dat", false));
    EXPECT_NE(NewLog().find("legacy.dat: the save file was not loaded"), std::string::npos);
    EXPECT_EQ(Record(), before);
    // DoString returns false on success; the assert passes only while "ran" was never set true,
    // showing that down.dat's Lua block never executed.
    EXPECT_FALSE(Engine().GetLua().DoString("assert(not ran)")) << Engine().GetLua().m_response;
    // The complete record is taken.
    WriteContainer("fine.dat", kSlotSave, [](CSerializer& s) { MinimalRecord(s); });
    EXPECT_FALSE(Saves().Load("fine.dat", false));
    // The caret moves from sub.iet back to main.iet, so this load really replaced the state.
    EXPECT_EQ(Engine().GetCaret().m_file, "main.iet");
}

TEST_F(WholeStateTest, ARefusedLoadIsReportedButTheBootsMissingFilesAreNot) {
    ASSERT_TRUE(BootStopped("[a]\n"));
    // Writing a file inside folder.dat makes folder.dat a directory, which cannot be opened as a
    // save.
    m_folder.Write("save/folder.dat/x", "");
    m_folder.Write("save/cut.dat", "BOWS\xEB");
    NewLog();
    EXPECT_TRUE(Saves().Load("missing.dat", false));  // the boot's global and system files: quiet when absent
    // With false as its second argument, a missing file logs nothing; the cases below pass true
    // and each expect a report.
    EXPECT_EQ(NewLog(), "");
    const struct {
        const char* name;
        const char* reason;
    } kCases[] = {
        {"missing.dat", "it cannot be opened"},
        {"folder.dat", "it cannot be opened"},
        {"cut.dat", "it is not a save file"},
        {"../x.dat", "its name leaves the save folder"},
        {"/tmp/x.dat", "its name leaves the save folder"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Saves().Load(c.name, true));
        EXPECT_NE(NewLog().find(std::string(c.name) + ": the save file was not loaded, since " + c.reason),
                  std::string::npos);
    }
}

TEST_F(WholeStateTest, AWaitWithNothingToEndItRunsOnAfterALoad) {
    // A transition's, tween's or text field's wait: the save holds none of them.
    Write("sub.iet", "[b]\n");
    // Both the caret and the single call-stack entry are saved as waiting.
    WriteContainer("waiting.dat", kSlotSave, [](CSerializer& s) {
        CCaret caret("main.iet", 1), called("sub.iet", 0);
        caret.m_status = called.m_status = kStateWait;
        s.WriteBool(false, 1);
        s.SerializeBlock(caret, 3);
        s.MarkField(4, false);
        s.WriteUInt32(1);
        // Field 0 wraps the one stack entry that the count of 1 announces.
        s.MarkField(0, true);
        called.Serialize(s);
        s.EndRecord();
        s.MarkField(30, true);
        s.EndRecord();
    });
    // Booting on two lines gives main.iet an index 1 for the saved caret to point at.
    ASSERT_TRUE(BootStopped("[a]\n[c]\n"));
    ASSERT_FALSE(Saves().Load("waiting.dat", false));
    // Nothing in the save could end the wait, so the load puts both positions back to running.
    EXPECT_EQ(Engine().GetCaret().m_status, kStateRun);
    ASSERT_EQ(Engine().GetCallStack().size(), 1u);
    EXPECT_EQ(Engine().GetCallStack()[0].m_status, kStateRun);
}

}  // namespace
}  // namespace velmora::test
