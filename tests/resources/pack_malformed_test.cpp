// Bad packs fail their mount, or lose the entries that cannot be read,
// without a crash or an allocation sized by a crafted number.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "pack_test_folder.h"
#include "resources/pack_directory.h"

namespace velmora {
namespace {

constexpr size_t kLengthField = 3;  // versions 1-9: the directory length follows "pf" and the digit

std::string TwoEntryPack(int version) {
    return MakeTestPack({{"a.txt", "first entry"}, {"b.txt", "second entry"}}, PackLayout{version});
}

std::string WithUInt32(std::string bytes, size_t at, uint32_t value) {
    std::string word;
    AppendUInt32(word, value);
    bytes.replace(at, 4, word);
    return bytes;
}

std::string RecordPack(uint32_t count, uint32_t offset, uint32_t size) {
    std::string pack = "pf0";
    AppendUInt32(pack, count);
    std::string name = "a.txt";
    name.resize(260, '\0');
    pack += name;
    AppendUInt32(pack, offset);
    AppendUInt32(pack, size);
    return pack + "payload";
}

struct BadPack {
    const char* what;
    std::function<std::string()> bytes;
    bool mounts;
    std::vector<std::string> entries;  // what a pack that mounts still holds
};

const BadPack kBadPacks[] = {
    {"empty file", [] { return std::string(); }, false, {}},
    {"magic only", [] { return std::string("pf"); }, false, {}},
    {"wrong magic", [] { return std::string("pk2") + std::string(20, '\0'); }, false, {}},
    {"version not a digit", [] { return std::string("pfA") + std::string(20, '\0'); }, false, {}},
    {"M without Z", [] { return "MX" + TwoEntryPack(2); }, false, {}},
    {"pack start past the end",
     [] { return WithUInt32(MakeTestPack({{"a", "b"}}, {2, ExecutablePrefix::kHeaderOffset}), 28, 0x7FFFFFF0); },
     false, {}},
    {"pack start past 2 GiB",
     [] { return WithUInt32(MakeTestPack({{"a", "b"}}, {2, ExecutablePrefix::kHeaderOffset}), 28, 0xFFFFFFF0); },
     false, {}},
    {"trailer pack start past the end",
     [] {
         std::string pack = MakeTestPack({{"a", "b"}}, {6, ExecutablePrefix::kTrailer});
         return WithUInt32(pack, pack.size() - 4, 0x7FFFFFF0);
     },
     false, {}},
    {"version 0 without a count", [] { return std::string("pf0\1"); }, false, {}},
    {"version 0 short record", [] { return RecordPack(2, 275, 7); }, false, {}},
    {"version 0 huge count", [] { return RecordPack(0xFFFFFFFF, 275, 7); }, false, {}},
    {"version 0 entry past the end", [] { return RecordPack(1, 275, 8); }, true, {}},
    {"version 0 offset past the end", [] { return RecordPack(1, 0xFFFFFFF0, 7); }, true, {}},
    {"version 0 good record", [] { return RecordPack(1, 275, 7); }, true, {"a.txt"}},
    {"directory length missing", [] { return std::string("pf2\1\0"); }, false, {}},
    {"directory longer than the file", [] { return WithUInt32(TwoEntryPack(2), kLengthField, 100000); }, false, {}},
    {"directory length 4 GiB", [] { return WithUInt32(TwoEntryPack(7), kLengthField, 0xFFFFFFFF); }, false, {}},
    {"negative size",
     [] { return MakeTestPack({{"a.txt", "x", {}, 0xFFFFFFFF}, {"b.txt", "y"}}, PackLayout{6}); }, true, {"b.txt"}},
    {"negative offset",
     [] { return MakeTestPack({{"a.txt", "x", 0x80000000}, {"b.txt", "y"}}, PackLayout{3}); }, true, {"b.txt"}},
    {"offset past the end",
     [] { return MakeTestPack({{"a.txt", "x", 1000000}, {"b.txt", "y"}}, PackLayout{1}); }, true, {"b.txt"}},
    {"size past the end",
     [] { return MakeTestPack({{"a.txt", "x"}, {"b.txt", "y", {}, 2}}, PackLayout{9}); }, true, {"a.txt"}},
};

TEST(PackMalformed, BadPacksFailOrLoseOnlyTheirBadEntries) {
    PackTestFolder folder;
    int n = 0;
    for (const BadPack& bad : kBadPacks) {
        SCOPED_TRACE(bad.what);
        const std::string name = "bad" + std::to_string(n++) + ".pfs";
        folder.Write(name, bad.bytes());
        CPackFile file;
        const auto pack = file.Mount(name, true);
        ASSERT_EQ(static_cast<bool>(pack), bad.mounts);
        EXPECT_EQ(g_packRegistry.count(name), bad.mounts ? 1u : 0u);
        if (!pack) continue;
        std::vector<std::string> names;
        for (const auto& entry : pack->entries) names.push_back(entry.first);
        EXPECT_EQ(names, bad.entries);
    }
}

// A count far beyond the entries present reads the entries that are there.
class PackCountTest : public ::testing::TestWithParam<int> {};

TEST_P(PackCountTest, HugeEntryCountKeepsTheEntriesPresent) {
    const int version = GetParam();
    PackTestFolder folder;
    std::string pack = TwoEntryPack(version);
    // The count follows the legacy root field table (three words) or starts the tagged data.
    const size_t countAt = kLengthField + 4 + (version <= 5 ? 12 : 0);
    std::string word;
    AppendUInt32(word, 0xFFFFFFFF);
    if (version == 3 || version == 5 || version == 7 || version == 9)
        for (size_t i = 0; i < 4; ++i) word[i] ^= PackDirectoryKey()[(countAt - kLengthField - 4 + i) % 20];
    pack.replace(countAt, 4, word);
    folder.Write("root.pfs", pack);
    CPackFile file;
    const auto mounted = file.Mount("root.pfs", true);
    ASSERT_TRUE(mounted);
    if (version == 4 || version == 5 || version == 8 || version == 9) return;  // the digest changed with the count
    ASSERT_FALSE(file.Open("b.txt"));
    EXPECT_EQ(ReadRest(file), "second entry");
}

INSTANTIATE_TEST_SUITE_P(Versions, PackCountTest, ::testing::Range(1, 10));

// A directory that ends early keeps the entries read whole before its end
// (a cut tagged directory loses its index: see CutTaggedDirectoryMountsEmpty).
class PackCutTest : public ::testing::TestWithParam<int> {};

TEST_P(PackCutTest, CutDirectoryKeepsTheWholeEntriesBeforeTheCut) {
    const int version = GetParam();
    PackTestFolder folder;
    std::string pack = TwoEntryPack(version);
    std::string lengthBytes = pack.substr(kLengthField, 4);
    const uint32_t length = static_cast<uint8_t>(lengthBytes[0]) | static_cast<uint8_t>(lengthBytes[1]) << 8;
    folder.Write("root.pfs", WithUInt32(pack, kLengthField, length - 6));
    CPackFile file;
    const auto mounted = file.Mount("root.pfs", true);
    ASSERT_TRUE(mounted);
    EXPECT_EQ(mounted->entries.count("b.txt"), 0u);
    ASSERT_EQ(mounted->entries.count("a.txt"), 1u);
    if (version == 4 || version == 5) return;  // the digest of the cut directory differs
    ASSERT_FALSE(file.Open("a.txt"));
    EXPECT_EQ(ReadRest(file), "first entry");
}

INSTANTIATE_TEST_SUITE_P(LegacyVersions, PackCutTest, ::testing::Range(1, 6));

TEST(PackMalformed, CutTaggedDirectoryMountsEmpty) {
    PackTestFolder folder;
    std::string pack = TwoEntryPack(6);
    folder.Write("root.pfs", WithUInt32(pack, kLengthField, 20));
    CPackFile file;
    const auto mounted = file.Mount("root.pfs", true);
    ASSERT_TRUE(mounted);
    EXPECT_TRUE(mounted->entries.empty());
}

// A version 1 pack of count copies of one tiny entry (13 bytes each; a
// crafted pack would name each differently, for some 190 bytes of memory).
std::string ManyEntryPack(uint32_t count) {
    std::string directory;
    for (uint32_t word : {1u, 99u, 0u, count}) AppendUInt32(directory, word);  // the root field table, the count
    std::string entry;
    AppendString(entry, "a");
    AppendUInt32(entry, 0);  // offset and size: an empty entry
    AppendUInt32(entry, 0);
    directory.reserve(directory.size() + size_t{count} * entry.size());
    for (uint32_t i = 0; i < count; ++i) directory += entry;
    std::string pack = "pf1";
    AppendUInt32(pack, static_cast<uint32_t>(directory.size()));
    return pack + directory;
}

// A header claiming what follows, and a file as long as it claims (sparse).
void WriteClaim(PackTestFolder& folder, const std::string& name, const std::string& header, uint64_t claimed) {
    folder.Write(name, header);
    std::filesystem::resize_file(name, header.size() + claimed);
}

// A directory beyond a bound is refused at its mount, with the reason, before
// its entries take memory; it is not read again until the cache is cleared.
// One at the bound mounts.
TEST(PackMalformed, ADirectoryBeyondItsBoundsIsRefusedOnceWithTheReason) {
    PackTestFolder folder;
    (void)TakePackRefusals();
    std::string records = "pf0";
    AppendUInt32(records, kMaxPackEntries + 1);
    std::string tagged = "pf6";
    AppendUInt32(tagged, kMaxPackDirectoryBytes + 1);
    const struct {
        const char* what;
        std::function<void(const std::string&)> write;
        std::string why;
    } kCases[] = {
        {"entries", [&](const std::string& name) { folder.Write(name, ManyEntryPack(kMaxPackEntries + 1)); },
         "its directory holds 262145 entries, more than the 262144 that packs may still take"},
        {"fixed records",
         [&](const std::string& name) { WriteClaim(folder, name, records, 268ull * (kMaxPackEntries + 1)); },
         "its directory holds 262145 entries, more than the 262144 that packs may still take"},
        {"directory bytes",
         [&](const std::string& name) { WriteClaim(folder, name, tagged, kMaxPackDirectoryBytes + 1); },
         "its directory takes 67108865 bytes, more than the 67108864 a pack's directory may take"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string(c.what) + ".pfs";
        c.write(name);
        CPackFile file;
        EXPECT_FALSE(file.Mount(name, false));
        const std::vector<PackRefusal> refusals = TakePackRefusals();
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_EQ(refusals[0].name, name);
        EXPECT_EQ(refusals[0].why.substr(0, c.why.size()), c.why);
        // Not read again, even once mended, until the cache is cleared.
        folder.Write(name, TwoEntryPack(2));
        EXPECT_FALSE(file.Mount(name, false));
        EXPECT_TRUE(TakePackRefusals().empty());
        ClearPackCache();
        EXPECT_TRUE(file.Mount(name, false));
    }
    folder.Write("full.pfs", ManyEntryPack(kMaxPackEntries));
    CPackFile file;
    EXPECT_TRUE(file.Mount("full.pfs", true));
    EXPECT_TRUE(TakePackRefusals().empty());
}

// The packs mounted at once hold kMaxMountedPackEntries entries in all: one
// that would take them beyond is refused, one that fits is mounted.
TEST(PackMalformed, ThePacksMountedAtOnceStayWithinTheirBound) {
    PackTestFolder folder;
    (void)TakePackRefusals();
    auto held = std::make_shared<CPackFile::CPackFileInfo>();  // as if mounted: all but two entries taken
    held->entries.reserve(kMaxMountedPackEntries);
    for (uint32_t i = 0; i + 2 < kMaxMountedPackEntries; ++i)
        held->entries.emplace(std::to_string(i), CPackFile::CFileInfo());
    g_packRegistry["held.pfs"] = held;
    folder.WritePack("three.pfs", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, PackLayout{2});
    folder.WritePack("two.pfs", {{"a", "1"}, {"b", "2"}}, PackLayout{2});
    CPackFile file;
    EXPECT_FALSE(file.Mount("three.pfs", true));
    const std::vector<PackRefusal> refusals = TakePackRefusals();
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].why.substr(0, 55), "its directory holds 3 entries, more than the 2 that pac");
    EXPECT_TRUE(file.Mount("two.pfs", true));
}

}  // namespace
}  // namespace velmora
