#include "resources/pack_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "pack_test_folder.h"
#include "platform/file_system.h"
#include "resources/file_factory.h"
#include "resources/pack_directory.h"

namespace velmora {
namespace {

struct Payload {
    const char* name;  // as stored in the pack
    std::string bytes;
};

std::vector<Payload> RealPayloads() {
    std::vector<Payload> payloads = {
        {"system.ini", "[WINDOWS]\r\nWidth=800\r\n"},
        {"image\\icon.png", ReadHostFile(SamplePngPath())},
        {"sound\\alarm.oga", ReadHostFile(SampleOggPath())},
        {"font\\ipag.ttf", ReadHostFile(SampleFontPath())},
        {"data\\pattern.bin", PatternBytes(100003, 7)},
        {"empty.txt", ""},
    };
    return payloads;
}

std::vector<PackEntryData> ToEntries(const std::vector<Payload>& payloads) {
    std::vector<PackEntryData> entries;
    for (const Payload& payload : payloads) entries.push_back({payload.name, payload.bytes});
    return entries;
}

// Each name opens, reads its bytes and comes from the pack named.
struct ExpectedEntry {
    const char* name;
    const char* bytes;
    const char* pack;
};

void ExpectEntries(const std::vector<ExpectedEntry>& expected) {
    CPackFile file;
    for (const ExpectedEntry& entry : expected) {
        SCOPED_TRACE(entry.name);
        ASSERT_FALSE(file.Open(entry.name));
        EXPECT_EQ(ReadRest(file, {3}), entry.bytes);
        EXPECT_EQ(file.GetPackName(), entry.pack);
    }
}

// --- every version, with and without an executable in front ---

std::string VersionTestName(const ::testing::TestParamInfo<std::tuple<int, ExecutablePrefix>>& info) {
    static const char* const kPrefixes[] = {"Alone", "AfterExecutable", "AfterExecutableWithTrailer"};
    return "V" + std::to_string(std::get<0>(info.param)) + kPrefixes[static_cast<int>(std::get<1>(info.param))];
}

class PackVersionTest : public ::testing::TestWithParam<std::tuple<int, ExecutablePrefix>> {};

TEST_P(PackVersionTest, RealFilesReadBackWholeAndInPieces) {
    const auto [version, prefix] = GetParam();
    PackTestFolder folder;
    const std::vector<Payload> payloads = RealPayloads();
    ASSERT_GT(payloads[1].bytes.size(), 1000u) << "PNG sample missing: run scripts/setup.sh";
    ASSERT_GT(payloads[2].bytes.size(), 1000u) << "Ogg sample missing: run scripts/setup.sh";
    ASSERT_GT(payloads[3].bytes.size(), 1000000u) << "font sample missing: run scripts/setup.sh";
    ASSERT_EQ(payloads[1].bytes.compare(1, 3, "PNG"), 0);
    ASSERT_EQ(payloads[2].bytes.compare(0, 4, "OggS"), 0);
    folder.WritePack("root.pfs", ToEntries(payloads), PackLayout{version, prefix});

    CPackFile file;
    for (const Payload& payload : payloads) {
        SCOPED_TRACE(payload.name);
        ASSERT_FALSE(file.Open(payload.name));
        EXPECT_EQ(file.GetName(), payload.name);
        EXPECT_EQ(file.GetPackName(), "root.pfs");
        EXPECT_EQ(file.GetSize(), static_cast<int32_t>(payload.bytes.size()));
        EXPECT_TRUE(ReadRest(file) == payload.bytes);
        EXPECT_EQ(file.Read(nullptr, 0), 0u);
        // Pieces that start at every phase of the 20-byte scrambling digest.
        ASSERT_EQ(file.Seek(0, SEEK_SET), 0);
        EXPECT_TRUE(ReadRest(file, {1, 19, 4096, 7, 65537}) == payload.bytes);
    }
    // '/' reads like '\', and the stored name is the one with '\'.
    ASSERT_FALSE(file.Open("image/icon.png"));
    EXPECT_EQ(file.GetName(), "image\\icon.png");
    EXPECT_TRUE(ReadRest(file) == payloads[1].bytes);
}

INSTANTIATE_TEST_SUITE_P(Versions, PackVersionTest,
                         ::testing::Combine(::testing::Range(0, 10),
                                            ::testing::Values(ExecutablePrefix::kNone, ExecutablePrefix::kHeaderOffset,
                                                              ExecutablePrefix::kTrailer)),
                         VersionTestName);

// Packs written by a script apart from the engine (make_pack_fixtures.py).
class PackFixtureTest : public ::testing::TestWithParam<int> {};

TEST_P(PackFixtureTest, PacksWrittenApartFromTheEngineRead) {
    const int version = GetParam();
    PackTestFolder folder;
    const std::string bytes =
        ReadHostFile(std::string(VELMORA_FIXTURES) + "/resources/packs/v" + std::to_string(version) + ".pfs");
    ASSERT_FALSE(bytes.empty());
    folder.Write("root.pfs", bytes);
    std::string counting;
    for (char c = 0; c < 50; ++c) counting += c;
    CPackFile file;
    ASSERT_FALSE(file.Open("hello.txt"));
    EXPECT_EQ(ReadRest(file), version == 0 ? "Second hello: the last wins only in version 0\n" : "Hello, pack!\n");
    ASSERT_FALSE(file.Open("dir/data.bin"));
    EXPECT_EQ(ReadRest(file, {7}), counting);
}

INSTANTIATE_TEST_SUITE_P(Versions, PackFixtureTest, ::testing::Range(0, 10));

class PackDuplicateTest : public ::testing::TestWithParam<int> {};

TEST_P(PackDuplicateTest, VersionZeroKeepsTheLastOfEqualNamesTheOthersTheFirst) {
    const int version = GetParam();
    PackTestFolder folder;
    folder.WritePack("root.pfs",
                     {{"dup.txt", "first"}, {"Dup.txt", "other case"}, {"dup.txt", "second"}},
                     PackLayout{version});
    CPackFile file;
    ASSERT_FALSE(file.Open("dup.txt"));
    EXPECT_EQ(ReadRest(file), version == 0 ? "second" : "first");
    ASSERT_FALSE(file.Open("Dup.txt"));  // names differing in case are different entries
    EXPECT_EQ(ReadRest(file), "other case");
    EXPECT_TRUE(file.Open("DUP.txt"));
}

TEST_P(PackDuplicateTest, MountReplacesStoredPathsAndRegistersOnce) {
    PackTestFolder folder;
    folder.WritePack("root.pfs", {{"a.txt", "a"}}, PackLayout{GetParam()});
    CPackFile file;
    const auto pack = file.MountRoot("root.pfs");
    ASSERT_TRUE(pack);
    EXPECT_EQ(file.MountRoot("root.pfs"), pack);
    EXPECT_EQ(g_packRegistry.at("root.pfs"), pack);
    EXPECT_EQ(pack->path, "root.pfs");
    EXPECT_EQ(pack->entries.at("a.txt").path, "root.pfs");
    EXPECT_EQ(pack->scrambled, GetParam() == 4 || GetParam() == 5 || GetParam() == 8 || GetParam() == 9);
}

INSTANTIATE_TEST_SUITE_P(Versions, PackDuplicateTest, ::testing::Range(0, 10));

TEST(PackDirectory, KeyIsOurFixedValueAndFillsTheGlobal) {
    const auto& key = PackDirectoryKey();
    EXPECT_EQ(std::string(key.begin(), key.end()), "Velmora pack dir key");
    EXPECT_EQ(&key, &g_directoryKey);
}

// --- patches ---

TEST(PackPatches, LaterNumbersWinAndEachEntryReadsFromItsOwnPack) {
    PackTestFolder folder;
    // Each pack of another scrambled version, so reading with the wrong digest shows.
    folder.WritePack("root.pfs", {{"a.txt", "root a"}, {"b.txt", "root b"}}, PackLayout{9});
    folder.WritePack("root.pfs.003", {{"a.txt", "patch 3 a"}, {"c.txt", "patch 3 c"}}, PackLayout{4});
    folder.WritePack("root.pfs.007", {{"a.txt", "patch 7 a"}}, PackLayout{8});
    ExpectEntries({{"a.txt", "patch 7 a", "root.pfs.007"},
                   {"b.txt", "root b", "root.pfs"},
                   {"c.txt", "patch 3 c", "root.pfs.003"}});
    CPackFile file;
    EXPECT_EQ(g_packRegistry.count("root.pfs.003"), 1u);
    EXPECT_EQ(g_packRegistry.count("root.pfs.007"), 1u);
    std::vector<std::string> names;
    ASSERT_FALSE(file.ListEntries("root.pfs", names));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    EXPECT_TRUE(file.ListEntries("none.pfs", names));
    EXPECT_EQ(names.size(), 3u);
}

TEST(PackPatches, EmptyVersionZeroPackStillTakesItsPatches) {
    PackTestFolder folder;
    folder.WritePack("root.pfs", {}, PackLayout{0});
    folder.WritePack("root.pfs.999", {{"late.txt", "last patch"}}, PackLayout{0});
    CPackFile file;
    ASSERT_TRUE(file.MountRoot("root.pfs"));
    ASSERT_FALSE(file.Open("late.txt"));
    EXPECT_EQ(ReadRest(file), "last patch");
}

TEST(PackPatches, APatchMountedAsPatchLooksForNoPatchesOfItsOwn) {
    PackTestFolder folder;
    folder.WritePack("root.pfs", {{"a.txt", "root"}}, PackLayout{2});
    folder.WritePack("root.pfs.000", {{"a.txt", "patch"}}, PackLayout{2});
    folder.WritePack("root.pfs.000.000", {{"a.txt", "patch of patch"}}, PackLayout{2});
    CPackFile file;
    ASSERT_FALSE(file.Open("a.txt"));
    EXPECT_EQ(ReadRest(file), "patch");
    EXPECT_EQ(g_packRegistry.count("root.pfs.000.000"), 0u);
}

// --- where a name is looked for ---

TEST(PackOpen, LooseFileComesFirstAndIsNeverUnscrambled) {
    PackTestFolder folder;
    folder.WritePack("root.pfs", {{"system.ini", "packed"}, {"data.bin", "scrambled entry"}}, PackLayout{9});
    folder.Write("system.ini", "loose");
    CPackFile file;
    ASSERT_FALSE(file.Open("data.bin"));
    EXPECT_EQ(ReadRest(file), "scrambled entry");
    ASSERT_FALSE(file.Open("system.ini"));
    EXPECT_EQ(file.GetPackName(), "");
    EXPECT_EQ(file.GetSize(), 5);
    EXPECT_EQ(ReadRest(file), "loose");
}

// One object reading entry after entry keeps the pack's stream between
// opens: every entry still starts at its own offset with its own digest, a
// loose file that appears meanwhile still wins, and Close closes everything.
TEST(PackOpen, EntryAfterEntryOfOnePackReadsEachWholeAndALooseFileStillWins) {
    PackTestFolder folder;
    folder.WritePack("root.pfs", {{"a.txt", "root a"}, {"b.txt", "root b"}, {"c.txt", "root c"}}, PackLayout{9});
    folder.WritePack("root.pfs.000", {{"p.txt", "patch p"}}, PackLayout{4});
    CPackFile file;
    ASSERT_FALSE(file.Open("a.txt"));
    char first[2];
    ASSERT_EQ(file.Read(first, 2), 2u);  // left in the middle of the entry
    ExpectEntries({{"b.txt", "root b", "root.pfs"}, {"p.txt", "patch p", "root.pfs.000"}, {"a.txt", "root a", "root.pfs"}});
    ASSERT_FALSE(file.Open("b.txt"));
    EXPECT_EQ(ReadRest(file), "root b");
    folder.Write("c.txt", "loose c");
    ASSERT_FALSE(file.Open("c.txt"));
    EXPECT_EQ(file.GetPackName(), "");
    EXPECT_EQ(ReadRest(file), "loose c");
    ASSERT_FALSE(file.Open("a.txt"));
    EXPECT_EQ(ReadRest(file), "root a");
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(file.Close(), -1);
    EXPECT_FALSE(file.Open("b.txt"));
    EXPECT_EQ(ReadRest(file), "root b");
}

TEST(PackOpen, FolderPacksWithAndWithoutExtensionAndTheirPatches) {
    PackTestFolder folder;
    folder.WritePack("root.pfs", {{"a.txt", "root"}}, PackLayout{6});
    folder.WritePack("bgm.pfs", {{"x.ogg", "bgm x"}}, PackLayout{7});
    folder.WritePack("bgm.pfs.000", {{"y.ogg", "bgm patch y"}}, PackLayout{5});
    folder.WritePack("se", {{"click.wav", "se click"}}, PackLayout{1});
    folder.WritePack("voice/ch1.pfs", {{"line.ogg", "voice line"}}, PackLayout{3});
    ExpectEntries({{"bgm/x.ogg", "bgm x", "bgm.pfs"},
                   {"bgm\\y.ogg", "bgm patch y", "bgm.pfs.000"},
                   {"se/click.wav", "se click", "se"},
                   {"voice/ch1/line.ogg", "voice line", "voice\\ch1.pfs"},
                   {"bgm/x.ogg", "bgm x", "bgm.pfs"}});  // the second time from the registered pack
}

TEST(PackOpen, MissingNamesAreRememberedUntilTheCacheIsCleared) {
    PackTestFolder folder;
    folder.WritePack("root.pfs", {{"a.txt", "root"}}, PackLayout{2});
    CPackFile file;
    EXPECT_TRUE(file.Open("a/b.png"));
    EXPECT_EQ(g_packMisses.count("a\\b.png"), 1u);
    EXPECT_TRUE(file.Open("nofolder.png"));  // no folder: nothing to remember
    EXPECT_EQ(g_packMisses.count("nofolder.png"), 0u);

    folder.WritePack("a.pfs", {{"b.png", "late folder pack"}}, PackLayout{2});
    EXPECT_TRUE(file.Open("a/b.png"));  // found nowhere before: not looked for again
    folder.Write("a/b.png", "loose");
    ASSERT_FALSE(file.Open("a/b.png"));  // the loose file is still tried first
    EXPECT_EQ(ReadRest(file), "loose");
    std::filesystem::remove("a/b.png");

    ClearPackCache();
    EXPECT_TRUE(g_packMisses.empty());
    ASSERT_FALSE(file.Open("a/b.png"));
    EXPECT_EQ(ReadRest(file), "late folder pack");
}

// Counts the packs that opens try to mount (the root pack once an open).
class CMountCountingFile : public CPackFile {
public:
    PackPointer MountRoot(const std::string& name) override {
        ++mounts;
        return CPackFile::MountRoot(name);
    }
    int mounts = 0;
};

// A lookup's cost grows with its name once: folder packs are mounted only
// where the host has a file of the name, each folder is one place however
// the name goes down and up, and a name longer than a path may be is
// refused before anything is looked at.
TEST(PackOpen, ALookupMountsOnlyThePacksThatAreThere) {
    PackTestFolder folder;
    folder.WritePack("root.pfs", {{"a.txt", "root"}}, PackLayout{6});
    folder.WritePack("bgm.pfs", {{"x.ogg", "bgm x"}}, PackLayout{7});
    folder.Write("bgm/loose.txt", "a folder of the pack's name");
    std::string deep, upAndDown;
    for (int i = 0; i < 2000; ++i) deep += "a/";  // no folder "a"
    for (int i = 0; i < 500; ++i) upAndDown += "bgm/../";
    const struct {
        std::string name;
        const char* pack;  // null: not found
        int mounts;
    } kCases[] = {
        {deep + "x.png", nullptr, 1},
        {upAndDown + "bgm/x.ogg", "bgm.pfs", 2},
        {"./bgm/x.ogg", "bgm.pfs", 1},  // registered by now
        {"se/../bgm/x.ogg", "bgm.pfs", 1},
        {std::string(platform::kMaxPathBytes - 6, 'b') + "/x.ogg", nullptr, 1},
        {std::string(platform::kMaxPathBytes - 5, 'b') + "/x.ogg", nullptr, 0},  // one byte too long
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name.substr(0, 40));
        CMountCountingFile file;
        ASSERT_EQ(file.Open(c.name), c.pack == nullptr);
        if (c.pack != nullptr) {
            EXPECT_EQ(ReadRest(file), "bgm x");
            EXPECT_EQ(file.GetPackName(), c.pack);
        }
        EXPECT_EQ(file.mounts, c.mounts);
    }
    EXPECT_EQ(g_packRegistry.size(), 2u);  // the root pack and "bgm.pfs", each mounted once
    EXPECT_EQ(g_packMisses.count(std::string(platform::kMaxPathBytes - 5, 'b') + "\\x.ogg"), 0u);  // not looked for
}

// An open walks the folders of its name once, for its loose file and for
// the folder packs along it: through folders named in another case, a
// missing name costs about what resolving the folders does (alone, the
// folder packs walked them again and read each once more for its pack), and
// a pack in another case beside the last folder, seen in the read that
// matched that folder's name, opens its entry.
TEST(PackOpen, AnOpenWalksItsFoldersOnceForTheLooseFileAndThePacks) {
    PackTestFolder folder;
    folder.WritePack("root.pfs", {{"a.txt", "root"}}, PackLayout{6});
    std::string lower, upper;
    for (int i = 0; i < 200; ++i) lower += "a/", upper += "A/";
    folder.WritePack(lower + "bgm.PFS", {{"x.ogg", "deep bgm x"}}, PackLayout{7});
    CPackFile file;
    ASSERT_FALSE(file.Open("a.txt"));  // the root pack mounted, its patches looked for
    uint64_t before = platform::NameLookupWork();
    ASSERT_EQ(platform::ResolvePathCase(upper), lower);
    const uint64_t walk = platform::NameLookupWork() - before;
    before = platform::NameLookupWork();
    EXPECT_TRUE(file.Open(upper + "missing.png"));
    EXPECT_LT(platform::NameLookupWork() - before, walk + walk / 2);
    ASSERT_FALSE(file.Open(upper + "Bgm/x.ogg"));
    EXPECT_EQ(ReadRest(file), "deep bgm x");
    std::string pack = upper + "Bgm.pfs";  // mounted by the name asked
    std::replace(pack.begin(), pack.end(), '/', '\\');
    EXPECT_EQ(file.GetPackName(), pack);
}

TEST(PackOpen, WithoutARootPackOnlyLooseFilesAndFolderPacksRemain) {
    PackTestFolder folder;
    folder.WritePack("bgm.pfs", {{"x.ogg", "bgm x"}}, PackLayout{0});
    folder.Write("loose.txt", "loose");
    CPackFile file;
    EXPECT_TRUE(file.Open("x.ogg"));
    EXPECT_EQ(g_rootPackName, "");  // not tried again
    ASSERT_FALSE(file.Open("bgm/x.ogg"));
    EXPECT_EQ(ReadRest(file), "bgm x");
    ASSERT_FALSE(file.Open("loose.txt"));
    EXPECT_EQ(ReadRest(file), "loose");
}

// --- reading within an entry ---

class PackEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder.WritePack("root.pfs", {{"before", "BEFORE"}, {"mid", "0123456789"}, {"after", "AFTER"}},
                           PackLayout{8});
        ASSERT_FALSE(m_file.Open("mid"));
    }
    PackTestFolder m_folder;
    CPackFile m_file;
};

TEST_F(PackEntryTest, ReadStopsAtTheEntrysEnd) {
    char buffer[32] = {};
    EXPECT_EQ(m_file.Read(buffer, sizeof buffer), 10u);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_EQ(m_file.Read(buffer, sizeof buffer), 0u);  // though the pack file goes on
    EXPECT_EQ(m_file.Tell(), 10);
}

TEST_F(PackEntryTest, SeeksCountFromTheEntry) {
    const struct {
        int32_t offset, origin, result, tell;
    } kSteps[] = {
        {0, SEEK_END, 0, 10},   {-3, SEEK_END, 0, 7}, {2, SEEK_SET, 0, 2},  {3, SEEK_CUR, 0, 5},
        {-5, SEEK_CUR, 0, 0},   {10, SEEK_CUR, 0, 10},
        // A relative move out of the entry fails and moves nothing.
        {1, SEEK_CUR, -1, 10},  {-11, SEEK_CUR, -1, 10},
        {4, SEEK_SET, 0, 4},    {-5, SEEK_CUR, -1, 4}, {7, SEEK_CUR, -1, 4}, {0, 9, -1, 4},
    };
    for (const auto& step : kSteps) {
        SCOPED_TRACE(::testing::Message() << step.offset << " from " << step.origin);
        EXPECT_EQ(m_file.Seek(step.offset, step.origin), step.result);
        EXPECT_EQ(m_file.Tell(), step.tell);
    }
    char byte = 0;
    ASSERT_EQ(m_file.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, '4');
}

TEST_F(PackEntryTest, AnAbsoluteSeekPastTheEntryReadsNothing) {
    EXPECT_EQ(m_file.Seek(12, SEEK_SET), 0);  // as the C runtime allows
    EXPECT_EQ(m_file.Tell(), -1);
    char byte = 0;
    EXPECT_EQ(m_file.Read(&byte, 1), 0u);
}

TEST_F(PackEntryTest, RawModeGivesTheStoredBytes) {
    const std::string pack = m_folder.Read("root.pfs");
    const std::string stored = pack.substr(pack.size() - 15, 10);  // "mid", then "AFTER"
    m_file.SetRawMode(1);
    EXPECT_EQ(ReadRest(m_file), stored);
    EXPECT_NE(stored, "0123456789");
    m_file.SetRawMode(0);
    ASSERT_EQ(m_file.Seek(0, SEEK_SET), 0);
    EXPECT_EQ(ReadRest(m_file), "0123456789");
}

TEST_F(PackEntryTest, CloseForgetsTheEntry) {
    EXPECT_EQ(m_file.Close(), 0);
    EXPECT_EQ(m_file.GetPackName(), "");
    EXPECT_EQ(m_file.GetName(), "");
    EXPECT_EQ(m_file.GetSize(), 0);
    EXPECT_EQ(m_file.Tell(), -1);
    EXPECT_EQ(m_file.Seek(0, SEEK_SET), -1);
    char byte;
    EXPECT_EQ(m_file.Read(&byte, 1), 0u);
    EXPECT_EQ(m_file.Close(), -1);
}

TEST_F(PackEntryTest, ACloneWithStateReadsOnFromTheSamePlace) {
    ASSERT_EQ(m_file.Seek(4, SEEK_SET), 0);
    const std::unique_ptr<CFile> copy = m_file.Clone(true);
    EXPECT_EQ(copy->GetName(), "mid");
    EXPECT_EQ(copy->Tell(), 4);
    EXPECT_EQ(ReadRest(*copy), "456789");
    EXPECT_EQ(ReadRest(m_file), "456789");
    const std::unique_ptr<CFile> empty = m_file.Clone(false);
    EXPECT_EQ(empty->Tell(), -1);
    EXPECT_NE(dynamic_cast<CPackFile*>(empty.get()), nullptr);
}

TEST_F(PackEntryTest, AFailedOpenLeavesTheObjectClosed) {
    EXPECT_TRUE(m_file.Open("none"));
    EXPECT_EQ(m_file.Tell(), -1);
    EXPECT_EQ(m_file.GetPackName(), "");
}

// --- magic paths and the factory ---

TEST(VelmoraPackFile, MagicPathsOpenTheMappedFolder) {
    PackTestFolder folder;
    folder.Write("saves/a.png", "in the save folder");
    SetMagicPath("save", folder.Path() + "/saves");
    CVelmoraPackFile file;
    for (const char* name : {":save/a.png", ":save\\a.png"}) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(file.Open(name));
        EXPECT_EQ(ReadRest(file), "in the save folder");
    }
    for (const char* name : {":/save/a.png", ":", ":\\a.png", ":other/a.png", ":save"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(file.Open(name));
        EXPECT_EQ(file.Tell(), -1);
    }
    SetMagicPath("save", "");
    EXPECT_TRUE(g_magicPaths.empty());
    EXPECT_TRUE(file.Open(":save/a.png"));
}

TEST(VelmoraPackFile, FactoryMakesClosedFilesThatKnowMagicPaths) {
    PackTestFolder folder;
    folder.WritePack("root.pfs", {{"image\\bg.png", "packed image"}}, PackLayout{5});
    folder.Write("shots/x.png", "magic");
    SetMagicPath("shot", "shots");
    CVelmoraPackFileFactory factory;
    const std::shared_ptr<CFile> file = factory.Create();
    ASSERT_NE(dynamic_cast<CVelmoraPackFile*>(file.get()), nullptr);
    EXPECT_EQ(file->Tell(), -1);
    ASSERT_FALSE(file->Open(":shot/x.png"));
    EXPECT_EQ(ReadRest(*file), "magic");
    ASSERT_FALSE(file->Open("image/bg.png"));
    EXPECT_EQ(ReadRest(*file), "packed image");
    EXPECT_NE(dynamic_cast<CVelmoraPackFile*>(file->Clone(false).get()), nullptr);
}

}  // namespace
}  // namespace velmora
