// The walk over a record that the replay check and the load budget share:
// every part that holds tags, fonts or message-layer names is visited, and
// a refusal ends the walk.
#include "engine/save/record_walk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/save/save_fixture.h"
#include "stage/stage.h"
#include "text/back_log.h"

namespace velmora::test {
namespace {

// What a walk met, by part.
class CVisits : public record::IVisitor {
public:
    // The walk hands each visit's return value back as its own result: an empty string lets it go
    // on, and any other string is the refusal that ends it, as ARefusalEndsTheWalk checks with
    // "refused".
    std::string Count(const record::Part& part, uint32_t, bool) override { return Note(part, "count"); }
    std::string Key(const record::Part& part, const std::string&) override { return Note(part, "key"); }
    std::string Tag(const record::Part& part, const std::string&, const CScriptBlock&) override {
        return Note(part, "tag");
    }
    std::string Font(const record::Part& part, const std::string&) override { return Note(part, "font"); }

    // Only the kinds met ("count", "key", "tag", "font") are kept per part id, so a part with many
    // tags still records "tag" once.
    std::map<uint32_t, std::set<std::string>> m_met;
    uint32_t m_refuseAt = 0;  // the part whose first visit refuses

private:
    // The match is on the id alone, so every visit to the chosen part returns the refusal, and the
    // tests see it at the first.
    std::string Note(const record::Part& part, const char* what) {
        m_met[part.id].insert(what);
        return part.id == m_refuseAt ? "refused" : "";
    }
};

class RecordWalkTest : public SaveTest {
protected:
    // The script stops at once, so each test fills the record of a game that runs nothing.
    void SetUp() override { ASSERT_TRUE(BootStopped("[stop]\n")); }
    // One of what each part holds, each tag the first the engine records there.
    void FillEveryPart() {
        const CVelmora::SavedState v = Engine().GetSavedState();
        v.pushEvents[13] = Tag("setonpush", {{"key", "13"}});
        v.keyRepeatEvents[14] = Tag("setonpush", {{"key", "14"}, {"keyrepeat", "1"}});
        // Every mode event gets a tag, so that each of their parts holds something to visit.
        for (CScriptBlock& event : v.modeEvents) event = Tag("setonhidein");
        v.windowButtonEvents[1] = Tag("setonwindowbutton", {{"button", "1"}});
        v.windowButtonEvent = Tag("setonwindowbutton");
        v.screenDirectionEvent = Tag("setondirchg");
        CSaveData& s = Saves();
        // One item per save part, so EveryPartThatHoldsSomethingIsVisited can demand a visit for
        // each part that is not a setting or a position.
        s.GetPageTags()["msg"] = {Tag("print", {{"data", "a"}})};
        s.GetFontStacks()["msg"].resize(2);
        s.GetPageStartProhibitTags()["msg"] = Tag("prohibit");
        s.GetPendingProhibitTags()["msg"] = Tag("prohibit");
        s.GetPageStartLayoutTags()["msg"] = Tag("indent");
        s.GetPendingLayoutTags()["msg"] = Tag("indent");
        s.GetLayerTags()["bg"] = {Tag("lyc", {{"id", "bg"}})};
        s.GetSoundEffectTags()["hum"] = Tag("seplay", {{"id", "hum"}, {"loop", "1"}});
        s.SetMusicPlaying(true);
        s.GetMusicTag() = Tag("splay", {{"file", "tune"}});
        // The back-log page added below is taken from the current text layer, so "msg" must exist
        // first.
        Engine().GetStage().CreateTextLayerSet("msg", 1);  // placed in the layer tree
        v.backLog->AddPage(*Engine().GetStage().GetCurrentTextLayer(), {}, {Tag("print", {{"data", "b"}})}, true, "");
    }
    CVisits Walk(uint32_t refuseAt = 0) {
        const std::string record = Record(true);
        // The record's bytes are copied into a block sized to them, which the serializer reads
        // from.
        CSerializer reader;
        auto block = std::make_shared<CMemory>(static_cast<uint32_t>(record.size()));
        std::memcpy(block->GetData(), record.data(), record.size());
        reader.Attach(block);
        CVisits visits;
        visits.m_refuseAt = refuseAt;
        m_refusal = record::Walk(reader, visits, [this] { return Engine().MakeBackLog(); });
        return visits;
    }
    std::string m_refusal;
};

TEST_F(RecordWalkTest, EveryPartThatHoldsSomethingIsVisited) {
    FillEveryPart();
    const CVisits visits = Walk();
    EXPECT_EQ(m_refusal, "");
    // Settings and positions hold no tags, fonts or names, so they must not be visited. Font
    // stacks must report "font", names "key", and every other shape "tag"; other kinds met there
    // are not checked.
    for (const record::Part& part : record::Parts()) {
        SCOPED_TRACE(part.id);
        const auto met = visits.m_met.find(part.id);
        switch (part.shape) {
        case record::Shape::kSetting:
        case record::Shape::kPositions: EXPECT_EQ(met, visits.m_met.end()); break;
        case record::Shape::kFontStacks: ASSERT_NE(met, visits.m_met.end()); EXPECT_TRUE(met->second.count("font")); break;
        case record::Shape::kNames: ASSERT_NE(met, visits.m_met.end()); EXPECT_TRUE(met->second.count("key")); break;
        default: ASSERT_NE(met, visits.m_met.end()); EXPECT_TRUE(met->second.count("tag"));
        }
    }
}

TEST_F(RecordWalkTest, ARefusalEndsTheWalk) {
    FillEveryPart();
    // The walk returns the visitor's string unchanged. Part 24 is reached before part 26 and part
    // 53 after it, so 24 must have been visited and 53 never.
    const CVisits visits = Walk(26);  // the layer tags
    EXPECT_EQ(m_refusal, "refused");
    EXPECT_EQ(visits.m_met.count(24), 1u);  // written before them
    EXPECT_EQ(visits.m_met.count(53), 0u);  // after them
}

}  // namespace
}  // namespace velmora::test
