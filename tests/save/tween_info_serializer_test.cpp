// Saved tween lists: the tagged and untagged forms of one record, records of
// older saves with an integer displacement, and lists cut short.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "resources/memory_bytes.h"
#include "resources/serializer.h"
#include "save/save_data.h"
#include "text/text_layer.h"

namespace velmora {

// Every field is compared, the float diff exactly, so a record counts as read back only if each
// field, sign and fraction included, comes through unchanged.
static bool operator==(const CTextLayer::CTweenInfo& a, const CTextLayer::CTweenInfo& b) {
    return a.param == b.param && a.entire == b.entire && a.ease == b.ease && a.diff == b.diff && a.time == b.time &&
           a.delay == b.delay && a.randomdelay == b.randomdelay && a.yoyo == b.yoyo && a.out == b.out;
}

namespace {

using TweenList = CTextLayer::TweenList;
// The list's field number: Written, Read, OldRecord and the empty-element test all use it, so the
// reader finds the list that the writer marked.
constexpr uint32_t kListField = 13;

class TweenInfoSerializerTest : public testing::Test {
protected:
    // SerializeExtensionList reaches a CTweenInfo list only through the global extension list, so
    // each test installs the tween serializer as its only entry, and the destructor empties it
    // again so no other test inherits it.
    TweenInfoSerializerTest() {
        g_serializerExtensions = {std::make_shared<CSaveData::CTweenInfoSerializer>()};
    }
    ~TweenInfoSerializerTest() override { g_serializerExtensions.clear(); }

    static Bytes Written(TweenList list, bool untagged) {
        CSerializer writer;
        writer.SetUntagged(untagged);
        writer.SerializeExtensionList(list, kListField, kSavedTweenInfoDefault);
        // Only the tagged form is finished; the truncation test shows that this form ends in an
        // index, which the untagged form lacks.
        if (!untagged) writer.Finish();
        return BytesOf(writer.GetStream()->Flatten());
    }
    // Reads the list into one that holds a marker record, so an absent list shows.
    static TweenList Read(const Bytes& bytes, bool untagged) {
        CSerializer reader;
        reader.SetUntagged(untagged);
        reader.Attach(MemoryOf(bytes));
        // The marker stays only if no list is found: a list that is read replaces it, as the round
        // trip's equal sizes show.
        TweenList list{Marker()};
        reader.SerializeExtensionList(list, kListField, kSavedTweenInfoDefault);
        return list;
    }
    // Each value differs from the test records and from the saved-list default, so a leftover
    // marker cannot pass for a real record.
    static CTextLayer::CTweenInfo Marker() { return {99, true, 99, 99.0f, 99, 99, true, 99, true}; }

    // A list of one record as an older save wrote it: no marker, the
    // displacement as an int32 (absent when value is null).
    static Bytes OldRecord(int32_t param, const int32_t* value) {
        CSerializer writer;
        // The list is opened untagged with a count of one, and then a tagged element holds only
        // fields 5, 3 and 7; field 10, the marker, is left out.
        writer.MarkField(kListField, false);
        writer.WriteUInt32(1);
        writer.MarkField(0, true);
        writer.WriteInt32(param, 5);
        if (value) writer.WriteInt32(*value, 3);
        writer.WriteInt32(250, 7);
        writer.EndRecord();
        writer.Finish();
        return BytesOf(writer.GetStream()->Flatten());
    }
};

TEST_F(TweenInfoSerializerTest, RecordsComeBackFieldByFieldTaggedAndUntagged) {
    // The records cover a negative, a fractional and a large diff, zero and negative integers, and
    // both values of each flag.
    const TweenList list{
        {2, true, 5, -0.25f, 300, 40, true, 2, false},
        {3, false, 30, 1.5f, 0, 0, false, -1, true},
        {0, false, 0, -12345.75f, 7, -3, true, 0, true},
    };
    for (bool untagged : {false, true}) {
        SCOPED_TRACE(untagged);
        const TweenList read = Read(Written(list, untagged), untagged);
        ASSERT_EQ(read.size(), list.size());
        for (size_t i = 0; i < list.size(); ++i) EXPECT_TRUE(read[i] == list[i]) << "record " << i;
    }
}

TEST_F(TweenInfoSerializerTest, UntaggedRecordsFollowTheFieldOrder) {
    const Bytes bytes = Written({{2, true, 5, 0.5f, 300, 40, false, 2, true}}, true);
    // The untagged form has no tags: the count, then the fields in the order 10, 5, 8, 4, 3, 7, 6,
    // 9, 2, 1. Integers take four little-endian bytes, flags one byte, and diff its float bits
    // (0.5f is 0x3f000000), while time 300 is 0x012c; one record takes 31 bytes.
    const Bytes expected = {
        1, 0, 0, 0,             // count
        1, 0, 0, 0,             // 10: marker
        2, 0, 0, 0,             // 5: param
        1,                      // 8: entire
        5, 0, 0, 0,             // 4: ease
        0, 0, 0, 0x3f,          // 3: diff 0.5f
        0x2c, 1, 0, 0,          // 7: time 300
        40, 0, 0, 0,            // 6: delay
        0,                      // 9: randomdelay
        2, 0, 0, 0,             // 2: yoyo
        1,                      // 1: out
    };
    EXPECT_EQ(bytes, expected);
}

TEST_F(TweenInfoSerializerTest, OlderRecordsConvertTheirIntegerDisplacement) {
    // By these cases, param 2 reads 255 as 1.0 and 51 as 0.2, params 3 and 4 read 65536 as 1.0
    // (98304 gives 1.5, -32768 gives -0.5, -1 gives -0.01), params 0 and 5 keep the integer, and a
    // missing displacement gives 0.0.
    const struct {
        int32_t param;
        bool present;
        int32_t value;
        float diff;
    } kCases[] = {
        {2, true, 255, 1.0f},      {2, true, 51, 0.2f},         {3, true, 98304, 1.5f},
        {4, true, 65536 + 6554, 1.1f}, {3, true, -32768, -0.5f}, {4, true, -98304, -1.5f},
        {3, true, -1, -0.01f},     {0, true, -20, -20.0f},      {5, true, 90, 90.0f},
        {1, false, 0, 0.0f},       {3, false, 0, 0.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "param " << c.param << " value " << c.value);
        const TweenList read = Read(OldRecord(c.param, c.present ? &c.value : nullptr), false);
        ASSERT_EQ(read.size(), 1u);
        EXPECT_FLOAT_EQ(read[0].diff, c.diff);
        EXPECT_EQ(read[0].param, c.param);
        // Field 7 comes through unchanged beside the converted one.
        EXPECT_EQ(read[0].time, 250);
        EXPECT_EQ(read[0].ease, 31);  // absent fields keep the saved-list default
    }
}

// An element whose record holds no fields reads as the whole default (param 6, ease 31),
// overwriting the marker that Read starts from.
TEST_F(TweenInfoSerializerTest, AnEmptyElementIsTheDefaultRecord) {
    CSerializer writer;
    writer.MarkField(kListField, false);
    writer.WriteUInt32(1);
    writer.MarkField(0, true);
    writer.EndRecord();
    writer.Finish();
    const TweenList read = Read(BytesOf(writer.GetStream()->Flatten()), false);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(read[0] == kSavedTweenInfoDefault);
    EXPECT_EQ(read[0].param, 6);
    EXPECT_EQ(read[0].ease, 31);
}

TEST_F(TweenInfoSerializerTest, DataCutShortReadsNoFurtherThanItGoes) {
    const TweenList list{{1, true, 2, 3.5f, 4, 5, true, 6, true}, {2, false, 7, 8.0f, 9, 10, false, 11, false}};
    const Bytes tagged = Written(list, false);
    // Each shorter prefix of the tagged bytes is read; the test asks only that no more records
    // come back than were written.
    for (size_t cut = 0; cut < tagged.size(); ++cut) {
        // The index at the end is gone or garbled: whatever is read stays within the bytes.
        const TweenList read = Read(Bytes(tagged.begin(), tagged.begin() + static_cast<std::ptrdiff_t>(cut)), false);
        EXPECT_LE(read.size(), 2u) << cut;
    }
    const Bytes untagged = Written(list, true);
    // A cut at or past 35 bytes (the four-byte count plus one 31-byte record) keeps the first
    // record whole, and a partial second one may or may not be returned.
    const size_t firstEnd = 4 + 31;  // the count and one record
    for (size_t cut = firstEnd; cut < untagged.size(); ++cut) {
        SCOPED_TRACE(cut);
        const TweenList read = Read(Bytes(untagged.begin(), untagged.begin() + static_cast<std::ptrdiff_t>(cut)), true);
        ASSERT_GE(read.size(), 1u);
        ASSERT_LE(read.size(), 2u);
        EXPECT_TRUE(read[0] == list[0]);
    }
}

TEST_F(TweenInfoSerializerTest, OtherPayloadsAreLeftToTheNextExtension) {
    CSaveData::CTweenInfoSerializer extension;
    CSerializer writer;
    int32_t other = 5;
    const CTextLayer::CTweenInfo constant{};
    // Write and Read return false, with nothing written, for any payload that is not a non-const
    // CTweenInfo pointer, so the caller can pass it to the next extension.
    EXPECT_FALSE(extension.Write(writer, boost::any(&other)));
    EXPECT_FALSE(extension.Write(writer, boost::any(&constant)));  // a pointer to const is another type
    EXPECT_FALSE(extension.Read(writer, boost::any(std::string("text"))));
    EXPECT_EQ(writer.GetStream()->GetPosition(), 0u);  // nothing written
}

}  // namespace
}  // namespace velmora
