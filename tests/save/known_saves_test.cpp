// The record of what the engine wrote unsigned: kept for the player alone
// beside the key, read back whole or not at all.
#include "save/known_saves.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

Sha1Digest DigestOf(const std::string& bytes) { return Sha1(bytes.data(), bytes.size()); }

// A record of three files: one without sources, two sharing a source.
CKnownSaves::Sources Source(const std::string& bytes) { return {{DigestOf(bytes), bytes}}; }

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
    ASSERT_NE(again.Find(DigestOf("c")), nullptr);
    EXPECT_EQ(*again.Find(DigestOf("c")), Source("signed"));
    EXPECT_EQ(*again.Find(DigestOf("b2")), Source("signed"));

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
}

TEST(KnownSavesTest, TheOldestGoFirst) {
    CKnownSaves record;
    record.Open("");
    for (size_t i = 0; i <= CKnownSaves::kMostEntries; ++i)
        (void)record.Add(DigestOf(std::to_string(i)), nullptr, {});
    EXPECT_EQ(record.Find(DigestOf("0")), nullptr);
    EXPECT_NE(record.Find(DigestOf("1")), nullptr);
    EXPECT_NE(record.Find(DigestOf(std::to_string(CKnownSaves::kMostEntries))), nullptr);
}

}  // namespace
}  // namespace velmora
