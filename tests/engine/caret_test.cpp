// Serial forms of the execution position and the glyph and icon records.
#include "engine/caret.h"

#include <gtest/gtest.h>

#include "resources/serializer.h"

namespace velmora {
namespace {

// Writes the object and reads it into target, tagged or untagged.
void RoundTrip(const ISerializable& source, ISerializable& target, bool untagged) {
    // Both sides use the same form, and the writer is finished before its stream is flattened into
    // the reader.
    CSerializer writer;
    writer.SetUntagged(untagged);
    source.Serialize(writer);
    writer.Finish();
    CSerializer reader;
    reader.SetUntagged(untagged);
    reader.Attach(writer.GetStream()->Flatten());
    target.Deserialize(reader);
}

CCaret Saved(const CCaret& caret) {
    CCaret read;
    RoundTrip(caret, read, false);
    return read;
}

// A saved caret resumes in a state a load can continue from. A timed wait saves as running with
// the wait as previous, and a back-log saves as the click wait under it. A click wait saves as it
// is, and a quit saves as stopped.
TEST(CaretTest, SavedStatesResumeAsALoadShould) {
    const struct {
        const char* name;
        STATUS status, previous;
        bool timed;
        STATUS savedStatus, savedPrevious;
    } kCases[] = {
        {"timed wait", kStateWait, kStateRun, true, kStateRun, kStateWait},
        {"back-log over a click wait", kStateBackLog, kStateClickWait, false, kStateClickWait, kStateClickWait},
        {"click wait", kStateClickWait, kStateRun, false, kStateClickWait, kStateRun},
        {"quit", kStateQuit, kStateStopped, false, kStateStopped, kStateStopped},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CCaret caret("a.iet", 3);
        caret.m_status = c.status;
        caret.m_previousStatus = c.previous;
        caret.m_timed = c.timed;
        const CCaret read = Saved(caret);
        EXPECT_EQ(read.m_status, c.savedStatus);
        EXPECT_EQ(read.m_previousStatus, c.savedPrevious);
    }
}

TEST(CaretTest, RoundTripsPendingTagsAndHeldBlockInBothForms) {
    CCaret caret("scene.iet", 42);
    caret.m_pendingTags.push_back(CScriptBlock("first", 1));
    CScriptBlock second("second", 2);
    second.SetAttribute("k", "v");
    caret.m_pendingTags.push_back(second);
    caret.m_heldBlock = CScriptBlock("held", 9);
    caret.m_deadline = 1234;
    for (bool untagged : {false, true}) {
        SCOPED_TRACE(untagged ? "untagged" : "tagged");
        CCaret read;
        // This is set beforehand, so the check shows the read did not overwrite the deadline.
        read.m_deadline = 77;
        RoundTrip(caret, read, untagged);
        EXPECT_EQ(read.m_file, "scene.iet");
        EXPECT_EQ(read.m_index, 42);
        ASSERT_EQ(read.m_pendingTags.size(), 2u);
        // The attributes of a pending tag survive as well as its name.
        EXPECT_EQ(read.m_pendingTags[1].ToString(), "[second k=\"v\"]");
        EXPECT_EQ(read.m_heldBlock.GetName(), "held");
        EXPECT_EQ(read.m_deadline, 77u);  // never saved
    }
}

TEST(CaretTest, AbsentRecordsKeepTheirFields) {
    CSerializer writer;
    writer.WriteInt32(5, 99);  // only a record the caret does not know
    writer.Finish();
    CSerializer reader;
    reader.Attach(writer.GetStream()->Flatten());
    CCaret caret("kept.iet", 8);
    caret.m_status = kStateStopped;
    // The stream holds only that unknown record, so file, index and status keep the values set
    // before the read.
    caret.Deserialize(reader);
    EXPECT_EQ(caret.m_file, "kept.iet");
    EXPECT_EQ(caret.m_index, 8);
    EXPECT_EQ(caret.m_status, kStateStopped);
}

TEST(CaretTest, CopiesCarryPendingTagsAndSetStatusKeepsThePrevious) {
    CCaret caret("a.iet", 1);
    caret.m_pendingTags.push_back(CScriptBlock("queued"));
    CCaret copy;
    copy = caret;
    EXPECT_EQ(copy.m_pendingTags.size(), 1u);
    // SetStatus returns the status it replaces, kStateRun for this caret, and keeps it as the
    // previous status.
    EXPECT_EQ(copy.SetStatus(kStateWait), kStateRun);
    EXPECT_EQ(copy.m_previousStatus, kStateRun);
    EXPECT_EQ(copy.m_status, kStateWait);
}

TEST(CaretTest, GlyphAndIconInfoRoundTrip) {
    CGlyphInfo glyph;
    glyph.m_homing = true;
    glyph.m_pageGlyph = true;
    glyph.m_lineLayer = "line";
    glyph.m_pageLayer = "page";
    glyph.m_linePosition = TPoint<int32_t>(-3, 4);
    glyph.m_pagePosition = TPoint<int32_t>(5, -6);
    CGlyphInfo readGlyph;
    RoundTrip(glyph, readGlyph, false);
    EXPECT_TRUE(readGlyph.m_homing);
    // Never set on the source, so it reads back false.
    EXPECT_FALSE(readGlyph.m_lineGlyph);
    EXPECT_TRUE(readGlyph.m_pageGlyph);
    EXPECT_EQ(readGlyph.m_pageLayer, "page");
    EXPECT_EQ(readGlyph.m_linePosition.GetX(), -3);
    EXPECT_EQ(readGlyph.m_pagePosition.GetY(), -6);
    CIconInfo icon;
    icon.m_enabled = true;
    icon.m_layer = "auto";
    CIconInfo readIcon;
    // The icon goes through the untagged form, the glyph through the tagged one.
    RoundTrip(icon, readIcon, true);
    EXPECT_TRUE(readIcon.m_enabled);
    EXPECT_EQ(readIcon.m_layer, "auto");
}

}  // namespace
}  // namespace velmora
