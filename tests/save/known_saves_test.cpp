// The record of what the engine wrote unsigned: kept for the player alone
// beside the key, read back whole or not at all, each source's bytes held
// once, and files written again taking the place of what they held.
#include "save/known_saves.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "sanitizers.h"
#include "temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

Sha1Digest DigestOf(const std::string& bytes) { return Sha1(bytes.data(), bytes.size()); }
CKnownSaves::Sources Source(const std::string& bytes) { return {{DigestOf(bytes), bytes}}; }

// The bytes of the sources of the file with these bytes, as the record finds them.
CKnownSaves::Sources SourcesOf(CKnownSaves& record, const std::string& bytes) {
    CKnownSaves::Sources sources;
    if (const auto* digests = record.Find(DigestOf(bytes)))
        for (const Sha1Digest& digest : *digests) sources.emplace(digest, record.Source(digest));
    return sources;
}

ino_t FileId(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

TEST(KnownSavesTest, TheRecordComesBackFromItsFileForThePlayerAlone) {
    TempFolder folder;
    const std::string path = folder.Path() + "/velmora/save-signing.known";
    CKnownSaves record;
    record.Open(path);
    EXPECT_EQ(record.Find(DigestOf("a")), nullptr);
    ASSERT_FALSE(record.Add(DigestOf("a"), nullptr, {}));
    ASSERT_FALSE(record.Add(DigestOf("b"), nullptr, Source("signed")));
    ASSERT_FALSE(record.Add(DigestOf("c"), nullptr, Source("signed")));
    // A file written again replaces what it held.
    const Sha1Digest b = DigestOf("b");
    ASSERT_FALSE(record.Add(DigestOf("b2"), &b, Source("signed")));
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    CKnownSaves again;
    again.Open(path);
    ASSERT_NE(again.Find(DigestOf("a")), nullptr);
    EXPECT_TRUE(again.Find(DigestOf("a"))->empty());
    EXPECT_EQ(again.Find(DigestOf("b")), nullptr);
    EXPECT_EQ(SourcesOf(again, "c"), Source("signed"));
    EXPECT_EQ(SourcesOf(again, "b2"), Source("signed"));

    // One others could have written, or reached through a link, counts as none.
    const std::string bytes = folder.Read("velmora/save-signing.known");
    fs::permissions(path, fs::perms(0622));
    again.Open(path);
    EXPECT_EQ(again.Find(DigestOf("a")), nullptr);
    fs::remove(path);
    fs::create_symlink(folder.Write("elsewhere", bytes), path);
    fs::permissions(folder.Path() + "/elsewhere", fs::perms(0600));
    again.Open(path);
    EXPECT_EQ(again.Find(DigestOf("a")), nullptr);
    // Written again, the link is replaced, never followed.
    ASSERT_FALSE(again.Add(DigestOf("d"), nullptr, {}));
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(folder.Read("elsewhere"), bytes);
}

// Bytes are known while a file the engine wrote holds them: two files of the
// same bytes keep them known until both are written again. A record that
// a write leaves as it was is not written again, and one that could not be
// written is written at the next write.
TEST(KnownSavesTest, BytesAreKnownWhileAFileTheEngineWroteHoldsThem) {
    TempFolder folder;
    const std::string path = folder.Path() + "/velmora/save-signing.known";
    const Sha1Digest x = DigestOf("x"), y = DigestOf("y"), elsewhere = DigestOf("elsewhere");
    CKnownSaves record;
    record.Open(path);
    ASSERT_FALSE(record.Add(x, nullptr, {}));     // s1
    ASSERT_FALSE(record.Add(x, nullptr, {}));     // s2, the same bytes
    ASSERT_FALSE(record.Add(y, &x, {}));          // s1 again
    ASSERT_FALSE(record.Add(y, &elsewhere, {}));  // over a file the engine did not write: s3
    const ino_t written = FileId(path);
    ASSERT_FALSE(record.Add(y, &y, {}));          // s1 again, with the same bytes
    EXPECT_EQ(FileId(path), written);

    CKnownSaves again;
    again.Open(path);
    EXPECT_NE(again.Find(x), nullptr);  // s2 holds it still
    ASSERT_FALSE(again.Add(DigestOf("z"), &x, {}));  // s2 again
    EXPECT_EQ(again.Find(x), nullptr);
    ASSERT_FALSE(again.Add(DigestOf("w"), &y, {}));  // s1 again: s3 holds y still
    EXPECT_NE(again.Find(y), nullptr);

    // Not written: tried again at the next write, even one that changes nothing.
    fs::remove_all(folder.Path() + "/velmora");
    folder.Write("velmora", "a file where the folder was");
    EXPECT_TRUE(again.Add(DigestOf("v"), nullptr, {}));
    EXPECT_NE(again.Find(DigestOf("v")), nullptr);  // known in this run all the same
    fs::remove(folder.Path() + "/velmora");
    const Sha1Digest v = DigestOf("v");
    ASSERT_FALSE(again.Add(v, &v, {}));
    CKnownSaves third;
    third.Open(path);
    EXPECT_NE(third.Find(v), nullptr);
}

TEST(KnownSavesTest, ADamagedRecordIsNone) {
    CKnownSaves record;
    record.Open("");  // in memory only: every write fails, yet the run knows its files
    EXPECT_TRUE(record.Add(DigestOf("a"), nullptr, Source("s1")));
    EXPECT_TRUE(record.Add(DigestOf("b"), nullptr, Source("s2")));
    ASSERT_NE(record.Find(DigestOf("a")), nullptr);
    const std::string bytes = record.Encode();
    CKnownSaves read;
    ASSERT_FALSE(read.Decode(bytes));
    EXPECT_EQ(read.Encode(), bytes);
    // Cut anywhere, or with a byte more, it is damaged and holds nothing.
    for (size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_TRUE(read.Decode(bytes.substr(0, length)));
        EXPECT_EQ(read.Find(DigestOf("a")), nullptr);
    }
    EXPECT_TRUE(read.Decode(bytes + "x"));
    // A source whose bytes are not those of its digest, or a count beyond the bytes.
    std::string changed = bytes;
    changed[changed.find("s1")] = 'S';
    EXPECT_TRUE(read.Decode(changed));
    changed = bytes;
    changed[8] = '\xFF';  // the number of sources
    EXPECT_TRUE(read.Decode(changed));
    // The first version's record (sources, then entries without their number
    // of files) is none.
    const Sha1Digest source = DigestOf("s1"), entry = DigestOf("a");
    std::string first("VKNW\x01\0\0\0\x01\0\0\0", 12);
    first.append(source.begin(), source.end()).append("\x02\0\0\0s1\x01\0\0\0", 10);
    first.append(entry.begin(), entry.end()).append("\x01\0\0\0\0\0\0\0", 8);
    EXPECT_TRUE(read.Decode(first));
    EXPECT_EQ(read.Find(entry), nullptr);
}

TEST(KnownSavesTest, TheLeastLatelyWrittenOrFoundGoFirst) {
    CKnownSaves record;
    record.Open("");
    for (size_t i = 0; i < CKnownSaves::kMostEntries; ++i) (void)record.Add(DigestOf(std::to_string(i)), nullptr, {});
    EXPECT_NE(record.Find(DigestOf("0")), nullptr);  // loaded, so kept
    (void)record.Add(DigestOf("new"), nullptr, {});
    EXPECT_NE(record.Find(DigestOf("0")), nullptr);
    EXPECT_EQ(record.Find(DigestOf("1")), nullptr);
    EXPECT_NE(record.Find(DigestOf("2")), nullptr);
    EXPECT_NE(record.Find(DigestOf("new")), nullptr);
}

// Every file a run writes names the large global file the run took as their
// source: its bytes are held once, in memory and in the file.
TEST(KnownSavesTest, ASourceIsHeldOnceHoweverManyFilesNameIt) {
#ifdef VELMORA_SANITIZED
    GTEST_SKIP() << "a sanitizer's allocator holds freed memory back on purpose";
#endif
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const CKnownSaves::Sources global = Source(std::string(4u << 20, 'g'));
    CKnownSaves record;
    record.Open("");
    for (size_t i = 0; i < CKnownSaves::kMostEntries; ++i)
        (void)record.Add(DigestOf(std::to_string(i)), nullptr, global);
    const std::string bytes = record.Encode();
    EXPECT_LT(bytes.size(), global.begin()->second.size() + 64 * 1024);
    CKnownSaves read;
    ASSERT_FALSE(read.Decode(bytes));
    EXPECT_EQ(SourcesOf(read, "0"), global);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT((after.ru_maxrss - before.ru_maxrss) / 1024, 64);  // megabytes: a few copies, never one a file
}

}  // namespace
}  // namespace velmora
