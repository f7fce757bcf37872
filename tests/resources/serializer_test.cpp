/*
 * Checks the serializer against exact byte layouts and against damaged input. A writer puts values
 * in a body, then appends an index of scope records (where the scope begins, its field count, then
 * id and offset pairs), then a final uint32 giving where the index begins. A reader set up with
 * Begin or Attach finds fields by id through that index, so reads may come in any order, and an
 * absent id leaves its target as it was. Untagged mode writes the values alone with an empty root
 * record; legacy mode reads scopes that carry a length prefix and their own table. Extensions
 * handle element types through a global registry that is tried in order.
 */
#include "resources/serializer.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "resources/memory_bytes.h"

namespace velmora {
namespace {

// Finish appends the index and the trailing index offset; the flattened stream is what a reader is
// given. The tagged-layout test shows that finishing twice gives the same bytes.
Bytes Finished(CSerializer& writer) {
    writer.Finish();
    return BytesOf(writer.GetStream()->Flatten());
}

// A small object with two tagged fields, as script blocks and records have.
struct Item : ISerializable {
    // These defaults differ from every value the tests write, so an Item that reading left
    // untouched still equals Item().
    int32_t value = -1;
    std::string name = "default";
    Item() = default;
    Item(int32_t v, std::string n) : value(v), name(std::move(n)) {}
    // The writing and reading sides must use the same ids, 1 and 2, because reading looks fields
    // up by id and not by order.
    void Serialize(CSerializer& s) const override {
        s.WriteInt32(value, 1);
        s.WriteString(name, 2);
    }
    void Deserialize(CSerializer& s) override {
        s.ReadInt32(value, 1);
        s.ReadString(name, 2);
    }
    bool operator==(const Item& o) const { return value == o.value && name == o.name; }
};

// The body is 10 bytes: the int32 5, then the string "ab" as a uint32 length of 2 and its two
// bytes. So field 2 sits at offset 4 and the index starts at 10.
TEST(Serializer, TaggedLayoutIsExact) {
    CSerializer writer;
    writer.WriteInt32(5, 1);
    writer.WriteString("ab", 2);
    const Bytes expected = {
        5, 0, 0, 0, 2, 0, 0, 0, 'a', 'b',                // content
        1, 0, 0, 0,                                       // one scope, the root
        0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,  // position 0, two fields: (1, 0)
        2, 0, 0, 0, 4, 0, 0, 0,                           // (2, 4)
        10, 0, 0, 0};                                     // the index begins at 10
    EXPECT_EQ(Finished(writer), expected);
    EXPECT_FALSE(writer.HasOpenScope());
    EXPECT_EQ(Finished(writer), expected);  // finishing again adds nothing
}

// In untagged mode the item's 7 and its empty string (length 0) follow "ab" directly: 4 + 4 + 2 +
// 4 + 4 = 18 bytes. The index then holds only a root record with no fields, and the trailing
// offset is 18.
TEST(Serializer, UntaggedLayoutIsTheValuesAndAnEmptyRootIndex) {
    CSerializer writer;
    writer.SetUntagged(true);
    writer.WriteInt32(5, 1);
    writer.WriteString("ab", 2);
    Item item(7, "");
    writer.SerializeBlock(item, 3);  // no scope is opened
    const Bytes expected = {5, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 7, 0, 0, 0, 0, 0, 0, 0,
                            1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // root only, no fields
                            18, 0, 0, 0};
    EXPECT_EQ(Finished(writer), expected);
}

// Each value gets its own id, so the reads below can take them out of order and can ask for ids 2
// and 9, which were never written.
TEST(Serializer, ValuesRoundTripAndMissingIdsKeepDefaults) {
    CSerializer writer;
    writer.WriteInt32(-123456, 1);
    writer.WriteByte(0xFE, 3);
    writer.WriteBool(true, 4);
    writer.WriteFloat(-2.5f, 5);
    writer.WriteUInt32(0xDEADBEEF, 6);
    writer.WriteString("", 7);
    writer.WriteString("last", 8);
    CSerializer reader;
    // The second argument false selects the tagged layout rather than legacy.
    reader.Begin(MemoryOf(Finished(writer)), false);
    EXPECT_TRUE(reader.IsReading());

    // Read out of order, with an id that was never written in the middle.
    std::string last, empty = "x", never = "kept";
    int32_t number = 0, missing = 42;
    uint8_t byte = 0;
    bool flag = false;
    float real = 0;
    uint32_t word = 0;
    reader.ReadString(last, 8);
    // Id 2 was never written, so missing keeps 42. Id 9 likewise leaves never as "kept".
    reader.ReadInt32(missing, 2);
    reader.ReadString(never, 9);
    reader.ReadInt32(number, 1);
    reader.ReadByte(byte, 3);
    reader.ReadBool(flag, 4);
    reader.ReadFloat(real, 5);
    reader.ReadUInt32(word, 6);
    // A written empty string replaces "x"; only an absent id keeps the old value.
    reader.ReadString(empty, 7);
    EXPECT_EQ(last, "last");
    EXPECT_EQ(missing, 42);
    EXPECT_EQ(never, "kept");
    EXPECT_EQ(number, -123456);
    EXPECT_EQ(byte, 0xFE);
    EXPECT_TRUE(flag);
    EXPECT_EQ(real, -2.5f);
    EXPECT_EQ(word, 0xDEADBEEFu);
    EXPECT_EQ(empty, "");
}

// MarkField with true opens a scope under id 2 without a block object. Its fields, and the nested
// scope 3, stay inside it until EndRecord closes it.
TEST(Serializer, NestedScopesAreMatchedInWritingOrder) {
    CSerializer writer;
    writer.WriteInt32(1, 1);
    Item outer(10, "outer");
    writer.MarkField(2, true);
    outer.Serialize(writer);
    Item inner(20, "inner");
    writer.SerializeBlock(inner, 3);  // a scope inside a scope
    writer.EndRecord();
    Item second(30, "second");
    writer.SerializeBlock(second, 4);
    writer.WriteInt32(99, 5);
    CSerializer reader;
    reader.Attach(MemoryOf(Finished(writer)));

    Item readOuter, readInner, readSecond, absent;
    // SeekField returns false when it finds and enters the scope, and true when there is none; the
    // test below for scope 0 relies on that.
    ASSERT_FALSE(reader.SeekField(2, true));
    readOuter.Deserialize(reader);
    reader.SerializeBlock(readInner, 3);
    reader.LeaveScope();
    // Asking for id 7, which has no scope, must not advance the matching of scope records, or
    // readSecond would receive the wrong scope.
    reader.SerializeBlock(absent, 7);  // never written: consumes no scope record
    reader.SerializeBlock(readSecond, 4);
    int32_t after = 0;
    reader.ReadInt32(after, 5);
    EXPECT_EQ(readOuter, outer);
    EXPECT_EQ(readInner, inner);
    EXPECT_EQ(absent, Item());
    EXPECT_EQ(readSecond, second);
    EXPECT_EQ(after, 99);
    // More scopes than were written: the object keeps its defaults.
    EXPECT_TRUE(reader.SeekField(0, true));
}

// Scopes are matched by the position where their fields begin. Skipping scope 2 or reading scope 3
// first still finds each one, and Rewind lets scope 2 be read a second time.
TEST(Serializer, NamedScopesAreFoundWhereTheirFieldsBeginAndRewindStartsAgain) {
    CSerializer writer;
    writer.WriteInt32(1, 1);
    const Item first(10, "first"), second(20, "second"), listed(30, "listed");
    writer.SerializeBlock(const_cast<Item&>(first), 2);
    writer.SerializeBlock(const_cast<Item&>(second), 3);
    std::deque<Item> list = {listed};
    writer.SerializeBlockDeque(list, 4);
    CSerializer reader;
    reader.Attach(MemoryOf(Finished(writer)));

    // Passing over a scope, or taking a later one first, finds each where it was written.
    Item readSecond, readFirst;
    reader.SerializeBlock(readSecond, 3);
    std::deque<Item> readList;
    reader.SerializeBlockDeque(readList, 4);
    reader.SerializeBlock(readFirst, 2);
    EXPECT_EQ(readSecond, second);
    ASSERT_EQ(readList.size(), 1u);
    EXPECT_EQ(readList[0], listed);
    EXPECT_EQ(readFirst, first);
    // The root is never entered again as a scope of its own.
    EXPECT_TRUE(reader.SeekField(1, true));
    reader.Rewind();
    Item again;
    reader.SerializeBlock(again, 2);
    EXPECT_EQ(again, first);
}

// A check and a load may read different subsets in different orders. The lambda reads the chosen
// ids in the given order, and every order must give the same items for each id.
TEST(Serializer, AFieldsScopesAreTheSameWhateverWasReadBeforeIt) {
    // What a check reads and what a load reads must be one thing.
    CSerializer writer;
    writer.WriteBool(false, 9);
    std::deque<Item> first = {Item(1, "a"), Item(2, "b")}, last = {Item(4, "d")};
    writer.SerializeBlockDeque(first, 1);
    Item named(3, "c");
    writer.SerializeBlock(named, 2);
    writer.SerializeBlockDeque(last, 3);
    const Bytes data = Finished(writer);
    const auto read = [&data](const std::vector<uint32_t>& order) {
        CSerializer reader;
        reader.Attach(MemoryOf(data));
        std::vector<Item> items;
        for (const uint32_t id : order) {
            if (id == 2) {
                reader.SerializeBlock(items.emplace_back(), 2);
                continue;
            }
            std::deque<Item> list;
            reader.SerializeBlockDeque(list, id);
            items.insert(items.end(), list.begin(), list.end());
        }
        return items;
    };
    EXPECT_EQ(read({3}), std::vector<Item>{last[0]});
    EXPECT_EQ(read({2, 1, 3}), (std::vector<Item>{named, first[0], first[1], last[0]}));
    EXPECT_EQ(read({3, 1}), (std::vector<Item>{last[0], first[0], first[1]}));
}

// Field 4 claims 0xFFFFFFFF elements but only one scope follows. Reading must stop after that one
// scope rather than enter the same scope again for each claimed element.
TEST(Serializer, ACraftedCountEntersEachScopeOnce) {
    CSerializer writer;
    writer.WriteBool(false, 9);
    writer.MarkField(4, false);
    writer.WriteUInt32(0xFFFFFFFF);  // elements claimed
    // Id 0 names no field, so this scope is found only through the list count that comes before
    // it.
    writer.MarkField(0, true);       // one, of which nothing is a field
    // The byte gives the scope some content. Without it, a scope opened next at the same position
    // would hit the debug check shown in the death test.
    writer.WriteByte(0);
    writer.EndRecord();
    CSerializer reader;
    reader.Attach(MemoryOf(Finished(writer)));
    std::deque<Item> list;
    reader.SerializeBlockDeque(list, 4);
    EXPECT_EQ(list.size(), 1u);
    // A scope listed past the values is none: reading cannot stand still there.
    const Bytes beyond = {0, 0xFF, 0xFF, 0xFF, 0xFF,                    // field 9, then field 4's count
                          2, 0, 0, 0,                                  // two scopes:
                          0, 0, 0, 0, 2, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0,  // the root
                          0, 0x10, 0, 0, 0, 0, 0, 0,                   // one at 4096
                          5, 0, 0, 0};
    // The hand-made index lists the root at 0 with fields (9, 0) and (4, 1), and then a scope at
    // 4096 in a body of 5 bytes. That scope is rejected, so the list stays empty.
    reader.Begin(MemoryOf(beyond), false);
    reader.SerializeBlockDeque(list, 4);
    EXPECT_TRUE(list.empty());
}

// Two scopes cannot begin at one position, so in a body of n bytes there can be at most n + 1
// records. Here n is 1 and three records are listed, so the whole index is refused and every field
// counts as absent.
TEST(Serializer, AnIndexOfMoreScopesThanItsBodyCanBeginIsNotTaken) {
    // One byte of values, and three scope records: scopes begin at two positions at most (0 and 1).
    const Bytes damaged = {7,
                           3, 0, 0, 0,                                      // three scopes
                           0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,  // the root, field 1 at 0
                           1, 0, 0, 0, 0, 0, 0, 0,                          // a scope at 1
                           1, 0, 0, 0, 0, 0, 0, 0,                          // and again at 1
                           1, 0, 0, 0};
    CSerializer reader;
    reader.Begin(MemoryOf(damaged), false);
    EXPECT_TRUE(reader.HasDamagedIndex());
    EXPECT_TRUE(reader.SeekField(1, false));  // every field absent
    Bytes fine = damaged;
    // Byte 1 is the low byte of the scope count; setting it to 2 leaves only the root and the
    // scope at 1, which fit.
    fine[1] = 2;  // two scope records: the root and the one at 1
    reader.Begin(MemoryOf(fine), false);
    EXPECT_FALSE(reader.HasDamagedIndex());
    EXPECT_FALSE(reader.SeekField(1, false));
}

// The scope length of 12 covers its own table (4) and two values (4 + 4). LeaveScope therefore
// jumps past the unknown 22 and lands on 33.
TEST(Serializer, LegacyScopeResumesAtItsEnd) {
    const Bytes data = {
        0, 0, 0, 0,    // root table: no fields
        12, 0, 0, 0,   // a scope of 12 bytes:
        0, 0, 0, 0,    //   its table, no fields
        11, 0, 0, 0,   //   the value the reader takes
        22, 0, 0, 0,   //   a value it does not know
        33, 0, 0, 0};  // after the scope
    CSerializer reader;
    // The second argument true selects the legacy layout, which GetMode then reports.
    reader.Begin(MemoryOf(data), true);
    EXPECT_EQ(reader.GetMode(), CSerializer::kLegacy);
    int32_t inside = 0, after = 0;
    ASSERT_FALSE(reader.SeekField(0, true));
    reader.ReadInt32(inside);
    reader.LeaveScope();
    reader.ReadInt32(after);
    EXPECT_EQ(inside, 11);
    EXPECT_EQ(after, 33);
}

// The sample record of the fixtures: root 1 = int32, 2 = string, 3 = scope
// holding 1 = int32, 4 = string map.
struct Sample {
    // The defaults are chosen to tell apart a field that was read from one that was missing or
    // rejected in each malformed fixture.
    int32_t number = -1;
    std::string text = "keep";
    int32_t nested = -1;
    CSerializer::StringMap map{{"old", "1"}};
};

// Reads the sample record the same way for both layouts. The nested int32 is read, and LeaveScope
// called, only when SeekField found scope 3.
Sample ReadSample(const Bytes& data, bool legacy) {
    Sample sample;
    CSerializer reader;
    reader.Begin(MemoryOf(data), legacy);
    reader.ReadInt32(sample.number, 1);
    reader.ReadString(sample.text, 2);
    if (!reader.SeekField(3, true)) {
        reader.ReadInt32(sample.nested, 1);
        reader.LeaveScope();
    }
    // A string map read under an absent id leaves sample.map as {"old": "1"}, and this default is
    // what the malformed cases compare against.
    reader.SerializeStringMap(sample.map, 4);
    return sample;
}

TEST(Serializer, FixturesReadInBothLayouts) {
    for (const auto& [name, legacy] : {std::pair{"serializer_sample.bin", false}, {"serializer_sample_legacy.bin", true}}) {
        SCOPED_TRACE(name);
        const Sample sample = ReadSample(ReadFixture(name), legacy);
        EXPECT_EQ(sample.number, 7);
        EXPECT_EQ(sample.text, "text");
        EXPECT_EQ(sample.nested, 9);
        EXPECT_EQ(sample.map, (CSerializer::StringMap{{"k", "v"}}));
    }
    // The writer gives the tagged fixture byte for byte.
    CSerializer writer;
    writer.WriteInt32(7, 1);
    writer.WriteString("text", 2);
    writer.MarkField(3, true);
    writer.WriteInt32(9, 1);
    writer.EndRecord();
    CSerializer::StringMap map{{"k", "v"}};
    writer.SerializeStringMap(map, 4);
    // The tagged fixture must match these writes exactly, so any change to the tagged format has
    // to change the fixture file too.
    EXPECT_EQ(Finished(writer), ReadFixture("serializer_sample.bin"));
}

// Each case lists what reading must still give from a damaged file. A field the damage reaches
// keeps its default, the fields before it are still read, and no count or length may make reading
// run past the data.
TEST(Serializer, MalformedDataGivesDefaultsAndStaysBounded) {
    const Sample d;  // defaults
    const CSerializer::StringMap kSampleMap{{"k", "v"}};
    // kHoldsSample only asks for "k" to map to "v": a huge map count may also turn index bytes
    // into extra entries.
    enum class Map { kDefault, kSample, kEmpty, kHoldsSample };
    const struct {
        const char* file;
        bool legacy;
        int32_t number;
        const char* text;
        int32_t nested;
        Map map;
    } kCases[] = {
        {"serializer_string_past_end.bin", false, 7, "", 9, Map::kSample},  // not a string of 2 GiB
        {"serializer_index_offset_past_end.bin", false, d.number, "keep", d.nested, Map::kDefault},
        {"serializer_index_count_huge.bin", false, 7, "text", 9, Map::kSample},
        {"serializer_root_field_count_huge.bin", false, 7, "text", 9, Map::kSample},
        {"serializer_field_offset_wraps.bin", false, d.number, "text", 9, Map::kSample},
        {"serializer_map_count_huge.bin", false, 7, "text", 9, Map::kHoldsSample},  // and index bytes
        {"serializer_truncated.bin", false, d.number, "keep", d.nested, Map::kDefault},
        {"serializer_empty.bin", false, d.number, "keep", d.nested, Map::kDefault},
        {"serializer_legacy_root_count_huge.bin", true, 7, "text", 9, Map::kSample},
        {"serializer_legacy_scope_length_wraps.bin", true, 7, "text", 9, Map::kSample},
        {"serializer_legacy_offset_wraps.bin", true, 7, "text", d.nested, Map::kSample},
        {"serializer_legacy_scope_cut.bin", true, 7, "text", d.nested, Map::kEmpty},  // present, count cut
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        const Bytes data = ReadFixture(std::string("malformed/") + c.file);
        // A missing fixture would read as empty and pass silently, so only the empty-file case may
        // have no bytes.
        ASSERT_TRUE(!data.empty() || std::string(c.file) == "serializer_empty.bin");
        const Sample sample = ReadSample(data, c.legacy);
        EXPECT_EQ(sample.number, c.number);
        EXPECT_EQ(sample.text, c.text);
        EXPECT_EQ(sample.nested, c.nested);
        switch (c.map) {
            case Map::kDefault: EXPECT_EQ(sample.map, d.map); break;
            case Map::kSample: EXPECT_EQ(sample.map, kSampleMap); break;
            case Map::kEmpty: EXPECT_TRUE(sample.map.empty()); break;
            case Map::kHoldsSample:
                ASSERT_EQ(sample.map.count("k"), 1u);
                EXPECT_EQ(sample.map.at("k"), "v");
                break;
        }
    }
}

TEST(Serializer, StringLengthPastTheEndGivesEmptyAndKeepsPosition) {
    // Untagged: a length of 100 over 3 bytes, which stay readable afterwards.
    CSerializer reader;
    reader.SetUntagged(true);
    // The claimed length of 100 is larger than the 3 bytes that remain. The read gives an empty
    // string and leaves the position before the characters, so the next byte read is 'a'.
    reader.Attach(MemoryOf({100, 0, 0, 0, 'a', 'b', 'c'}));
    std::string text = "before";
    uint8_t next = 0;
    reader.ReadString(text);
    reader.ReadByte(next);
    EXPECT_EQ(text, "");
    EXPECT_EQ(next, 'a');
    // No length left at all: empty too.
    reader.Attach(MemoryOf({1, 2}));
    text = "before";
    reader.ReadString(text);
    EXPECT_EQ(text, "");
}

TEST(Serializer, StringMapReplacesOnlyWhenPresentAndFirstKeyWins) {
    CSerializer writer;
    CSerializer::StringMap written{{"a", "1"}, {"b", ""}, {"", "empty key"}};
    writer.SerializeStringMap(written, 4);
    CSerializer reader;
    reader.Attach(MemoryOf(Finished(writer)));
    CSerializer::StringMap map{{"old", "x"}}, untouched{{"old", "x"}};
    // The map is replaced as a whole: "old" does not survive, and the empty key is kept like any
    // other.
    reader.SerializeStringMap(map, 4);
    reader.SerializeStringMap(untouched, 5);
    EXPECT_EQ(map, written);
    EXPECT_EQ(untouched, (CSerializer::StringMap{{"old", "x"}}));

    reader.SetUntagged(true);
    // In the untagged input the count is 2 and "k" appears twice, once with "1" and then with "2".
    // The first value is kept, so the result is {"k": "1"}.
    reader.Attach(MemoryOf({2, 0, 0, 0, 1, 0, 0, 0, 'k', 1, 0, 0, 0, '1', 1, 0, 0, 0, 'k', 1, 0, 0, 0, '2'}));
    reader.SerializeStringMap(map, 0);
    EXPECT_EQ(map, (CSerializer::StringMap{{"k", "1"}}));
}

TEST(Serializer, IntSetMapLayout) {
    CSerializer writer;
    writer.SetUntagged(true);
    // Entries come out sorted by key, -5 before 3, and each set is sorted, -1 before 2. Each entry
    // is an int32 key, a uint32 set size and the elements.
    writer.SerializeIntSetMap({{3, {2, -1}}, {-5, {}}}, 1);
    writer.Finish();
    const Bytes data = BytesOf(writer.GetStream()->Flatten());
    const Bytes values = {2, 0, 0, 0,                                                              // two entries
                          0xFB, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0,                                       // -5: empty
                          3, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0};             // 3: {-1, 2}
    ASSERT_GE(data.size(), values.size());
    EXPECT_EQ(Bytes(data.begin(), data.begin() + values.size()), values);

    CSerializer reader;
    reader.SetUntagged(true);
    reader.Attach(MemoryOf(data));
    uint32_t count = 0;
    reader.ReadUInt32(count);
    CSerializer::IntSetMap map;
    // 8 is the size of an entry with an empty set, a key plus a size. It is passed to ClampCount
    // together with the count just read.
    for (count = reader.ClampCount(count, 8); count > 0; --count) {
        int32_t key = 0;
        std::set<int32_t> set{99};
        reader.ReadIntSetEntry(key, set);
        map[key] = set;
    }
    EXPECT_EQ(map, (CSerializer::IntSetMap{{3, {2, -1}}, {-5, {}}}));
    // A set size far beyond the data reads only what is there.
    reader.Attach(MemoryOf({1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0}));
    int32_t key = 0;
    std::set<int32_t> set;
    reader.ReadIntSetEntry(key, set);
    EXPECT_EQ(key, 1);
    EXPECT_EQ(set, (std::set<int32_t>{4}));
}

TEST(Serializer, BlockDequeRoundTripsInBothModes) {
    for (bool untagged : {false, true}) {
        SCOPED_TRACE(untagged);
        CSerializer writer;
        writer.SetUntagged(untagged);
        std::deque<Item> blocks{{1, "a"}, {2, ""}, {3, "ccc"}};
        writer.WriteInt32(5, 1);
        writer.SerializeBlockDeque(blocks, 6);
        writer.WriteInt32(8, 7);
        CSerializer reader;
        reader.SetUntagged(untagged);
        reader.Attach(MemoryOf(Finished(writer)));
        std::deque<Item> read{{9, "old"}}, absent{{9, "old"}};
        int32_t before = 0, after = 0;
        reader.ReadInt32(before, 1);
        // Id 2 is absent in tagged mode, so this deque stays as it was. Untagged mode has no ids
        // to miss, so the step is skipped there.
        if (!untagged) reader.SerializeBlockDeque(absent, 2);
        reader.SerializeBlockDeque(read, 6);
        reader.ReadInt32(after, 7);
        EXPECT_EQ(read, blocks);
        EXPECT_EQ(absent, (std::deque<Item>{{9, "old"}}));
        EXPECT_EQ(before, 5);
        EXPECT_EQ(after, 8);
    }
}

// A count of 0xFFFFFFFF is followed by one element or by none. In the tagged case the element's
// scope is listed before the root and holds field 1 at offset 4, where the int32 4 lies. The
// legacy scope's length of 16 covers its 12-byte table and the value.
TEST(Serializer, CraftedListCountsStopAtTheData) {
    // A count of 2^32 - 1 with one element (or none) behind it, in each layout.
    const struct {
        const char* name;
        bool legacy, untagged;
        Bytes data;
        size_t blocks;
    } kCases[] = {
        {"tagged, one scope", false, false,
         {0xFF, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0,       // count, the element's int32
          2, 0, 0, 0,                               // two scopes:
          4, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0,  // the element's, field 1 at 4
          0, 0, 0, 0, 0, 0, 0, 0,                   // the root
          8, 0, 0, 0},
         1},
        {"legacy, one scope", true, false,
         {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,                 // root table, count
          16, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 12, 0, 0, 0,  // a scope: L, table {1: 12}
          4, 0, 0, 0},
         1},
        {"untagged, three bytes", false, true, {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}, 0},
        {"index count, no index", false, false, {0xFF, 0xFF, 0xFF, 0xFF}, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CSerializer reader;
        reader.SetUntagged(c.untagged);
        reader.Begin(MemoryOf(c.data), c.legacy);
        std::deque<Item> blocks;
        // Id 0 names no field, so the count is read at position 0, where each case placed it.
        reader.SerializeBlockDeque(blocks, 0);
        ASSERT_EQ(blocks.size(), c.blocks);
        if (c.blocks == 1) {
            EXPECT_EQ(blocks[0].value, 4);
        }
    }
}

// Points are written by an extension; a second extension declines everything.
struct Point {
    int32_t x = 0, y = 0;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

struct Declining : ISerializerExtension {
    int offers = 0;
    // The comma expression counts the offer and then declines it, so the registry has to move on
    // to the next extension.
    bool Write(CSerializer&, boost::any) override { return ++offers, false; }
    bool Read(CSerializer&, boost::any) override { return ++offers, false; }
};

struct PointExtension : ISerializerExtension {
    bool Write(CSerializer& s, boost::any payload) override {
        // The pointer form of any_cast returns null when the payload holds another type, so this
        // extension declines anything that is not a Point*.
        Point* const* point = boost::any_cast<Point*>(&payload);
        if (!point) return false;
        s.WriteInt32((*point)->x, 1);
        s.WriteInt32((*point)->y, 2);
        return true;
    }
    bool Read(CSerializer& s, boost::any payload) override {
        Point* const* point = boost::any_cast<Point*>(&payload);
        if (!point) return false;
        s.ReadInt32((*point)->x, 1);
        s.ReadInt32((*point)->y, 2);
        return true;
    }
};

TEST(Serializer, ExtensionListsGoThroughTheRegistryInOrder) {
    auto declining = std::make_shared<Declining>();
    // The first Declining sees every element before PointExtension accepts it, so the third
    // extension is never reached.
    g_serializerExtensions = {declining, std::make_shared<PointExtension>(), std::make_shared<Declining>()};
    for (bool untagged : {false, true}) {
        SCOPED_TRACE(untagged);
        declining->offers = 0;
        CSerializer writer;
        writer.SetUntagged(untagged);
        std::vector<Point> points{{1, 2}, {-3, 4}};
        writer.SerializeExtensionList(points, 13, Point{});
        CSerializer reader;
        reader.SetUntagged(untagged);
        reader.Attach(MemoryOf(Finished(writer)));
        std::vector<Point> read{{7, 7}};
        reader.SerializeExtensionList(read, 13, Point{});
        EXPECT_EQ(read, points);
        // Two points, each offered once when writing and once when reading, make 4 offers.
        EXPECT_EQ(declining->offers, 4);  // each element offered first to it, both ways
    }
    // The registry is global, so it is emptied so that later tests see no extensions.
    g_serializerExtensions.clear();
}

TEST(Serializer, ResetWriterReadsItsOwnSnapshot) {
    CSerializer serializer;
    serializer.SetUntagged(true);
    serializer.WriteString("stale", 1);
    // Reset drops "stale"; the item written next starts the body at offset 0.
    serializer.Reset();
    Item item(12, "snapshot");
    serializer.SerializeBlock(item, 3);
    serializer.WriteInt32(34, 4);
    serializer.Finish();
    const auto flat = serializer.GetStream()->Flatten();
    // This Reset keeps untagged mode and returns to writing. Begin then reads the flattened copy
    // taken before it.
    serializer.Reset();
    EXPECT_FALSE(serializer.IsReading());
    EXPECT_TRUE(serializer.IsUntagged());
    serializer.Begin(flat, false);
    Item read;
    int32_t after = 0;
    serializer.SerializeBlock(read, 3);
    serializer.ReadInt32(after, 4);
    EXPECT_EQ(read, item);
    EXPECT_EQ(after, 34);
}

// EXPECT_DEBUG_DEATH expects the failure only in debug builds. The root scope already begins at
// position 0, so opening scope 1 there, with nothing written yet, breaks the rule of one scope per
// position.
TEST(SerializerDeathTest, ScopeOpenedWhereAnotherBeginsIsAProgrammingError) {
    EXPECT_DEBUG_DEATH(
        {
            CSerializer writer;
            writer.MarkField(1, true);  // where the root scope begins
        },
        "another scope begins");
    // Scope 2 is closed without content, so scope 3 would begin at the same position and fails the
    // same check.
    EXPECT_DEBUG_DEATH(
        {
            CSerializer writer;
            writer.WriteInt32(1, 1);
            writer.MarkField(2, true);
            writer.EndRecord();         // an empty scope...
            writer.MarkField(3, true);  // ...and the next one at its position
        },
        "another scope begins");
}

}  // namespace
}  // namespace velmora
