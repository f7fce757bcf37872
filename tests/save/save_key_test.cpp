// The player's save-signing key: made once, from the system's random source,
// for the player alone, and never replaced.
#include "save/save_key.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_folder.h"

namespace velmora {
namespace {

class SaveKeyTest : public testing::Test {
protected:
    SaveKeyTest() { setenv("XDG_DATA_HOME", m_folder.Path().c_str(), 1); }
    ~SaveKeyTest() override { setenv("XDG_DATA_HOME", m_home.c_str(), 1); }
    std::string Path() const { return m_folder.Path() + "/velmora/save-signing.key"; }

    const std::string m_home = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    TempFolder m_folder;
};

TEST_F(SaveKeyTest, MadeOnceInTheUsersDataFolderForThePlayerAlone) {
    EXPECT_EQ(SaveKeyPath(), Path());
    std::string key;
    EXPECT_STREQ(ReadSaveKey(key), "the player's save key does not exist yet");
    ASSERT_EQ(ReadOrMakeSaveKey(key), nullptr);
    ASSERT_EQ(key.size(), kSaveKeySize);
    struct stat file {}, folder {};
    ASSERT_EQ(stat(Path().c_str(), &file), 0);
    ASSERT_EQ(stat((m_folder.Path() + "/velmora").c_str(), &folder), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(m_folder.List("velmora"), "save-signing.key;");  // no temporary left
    std::string again, read;
    ASSERT_EQ(ReadOrMakeSaveKey(again), nullptr);
    ASSERT_EQ(ReadSaveKey(read), nullptr);
    EXPECT_EQ(again, key);
    EXPECT_EQ(read, key);
    // Another user, another key.
    TempFolder other;
    setenv("XDG_DATA_HOME", other.Path().c_str(), 1);
    std::string theirs;
    ASSERT_EQ(ReadOrMakeSaveKey(theirs), nullptr);
    EXPECT_NE(theirs, key);
}

// A key file that is there but no key is never replaced: the saves it
// signed would all be taken for saves from elsewhere.
TEST_F(SaveKeyTest, AKeyFileThatHoldsNoKeyIsKept) {
    m_folder.Write("velmora/save-signing.key", "short");
    std::string key;
    EXPECT_STREQ(ReadOrMakeSaveKey(key), "the player's save key file is damaged (it does not hold a key)");
    EXPECT_EQ(key, "");
    EXPECT_EQ(m_folder.Read("velmora/save-signing.key"), "short");
    std::filesystem::remove(Path());
    std::filesystem::create_directory(Path());  // there, and unreadable as a file even to root
    EXPECT_STREQ(ReadOrMakeSaveKey(key), "the player's save key cannot be read");
    EXPECT_TRUE(std::filesystem::is_directory(Path()));
    if (geteuid() == 0) return;  // root reads every file
    std::filesystem::remove(Path());
    m_folder.Write("velmora/save-signing.key", std::string(kSaveKeySize, 'k'));
    std::filesystem::permissions(Path(), std::filesystem::perms::none);
    EXPECT_STREQ(ReadOrMakeSaveKey(key), "the player's save key cannot be read");
    std::filesystem::permissions(Path(), std::filesystem::perms::owner_read);
    ASSERT_EQ(ReadOrMakeSaveKey(key), nullptr);
    EXPECT_EQ(key, std::string(kSaveKeySize, 'k'));
}

}  // namespace
}  // namespace velmora
