// The player's save-signing key: made once, from the system's random source,
// for the player alone; used only where the player alone holds it, and a
// file that holds no key set aside, never deleted.
#include "save/save_key.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "scoped_environment.h"
#include "temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using State = SaveKey::State;

class SaveKeyTest : public testing::Test {
protected:
    std::string Path() const { return m_folder.Path() + "/velmora/save-signing.key"; }
    static bool Nowhere(const std::string&) { return false; }

    TempFolder m_folder;
    ScopedEnvironment m_data{"XDG_DATA_HOME", m_folder.Path()};
};

TEST_F(SaveKeyTest, MadeOnceInTheUsersDataFolderForThePlayerAlone) {
    EXPECT_EQ(SaveKeyPath(), Path());
    EXPECT_EQ(SaveKeyFolder(Nowhere), m_folder.Path() + "/velmora");
    SaveKey none = ReadSaveKey(Nowhere);
    EXPECT_EQ(none.state, State::kNone);
    EXPECT_STREQ(none.why, "the player's save key does not exist yet");
    const SaveKey key = ReadOrMakeSaveKey(Nowhere);
    ASSERT_EQ(key.state, State::kUsable) << key.why;
    ASSERT_EQ(key.bytes.size(), kSaveKeySize);
    struct stat file {}, folder {};
    ASSERT_EQ(stat(Path().c_str(), &file), 0);
    ASSERT_EQ(stat((m_folder.Path() + "/velmora").c_str(), &folder), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(m_folder.List("velmora"), "save-signing.key;");  // no temporary left
    EXPECT_EQ(ReadOrMakeSaveKey(Nowhere).bytes, key.bytes);
    EXPECT_EQ(ReadSaveKey(Nowhere).bytes, key.bytes);
    // Another user, another key.
    TempFolder other;
    const ScopedEnvironment theirs("XDG_DATA_HOME", other.Path());
    EXPECT_NE(ReadOrMakeSaveKey(Nowhere).bytes, key.bytes);
}

// A key that others may hold, or that a game could reach, is not used and
// never replaced (what it signed would all count as foreign); nothing is
// made in its place.
TEST_F(SaveKeyTest, AKeyThePlayerDoesNotHoldAloneIsNotUsed) {
    const std::string key(kSaveKeySize, 'k');
    const std::string shared = m_folder.Write("shared.key", key);
    const struct {
        const char* what;
        std::function<void()> make;
        const char* why;
        InGamesReach inReach;
    } kCases[] = {
        {"a link to a key", [&] { fs::create_symlink(shared, Path()); }, "the player's save key is a symbolic link",
         Nowhere},
        {"a link to nothing", [&] { fs::create_symlink(Path() + ".gone", Path()); },
         "the player's save key is a symbolic link", Nowhere},
        {"mode 0644", [&] { m_folder.Write("velmora/save-signing.key", key); fs::permissions(Path(), fs::perms(0644)); },
         "the player's save key file lets other users in (its mode is not 0600)", Nowhere},
        {"mode 0620", [&] { m_folder.Write("velmora/save-signing.key", key); fs::permissions(Path(), fs::perms(0620)); },
         "the player's save key file lets other users in (its mode is not 0600)", Nowhere},
        {"a folder", [&] { fs::create_directories(Path()); }, "the player's save key is not a file", Nowhere},
        {"inside the game folder", [&] { m_folder.Write("velmora/save-signing.key", key); },
         "the player's save key would lie inside the game or save folder",
         [this](const std::string& path) { return path.rfind(m_folder.Path() + "/", 0) == 0; }},
        {"another user's",
         [&] {
             m_folder.Write("velmora/save-signing.key", key);
             fs::permissions(Path(), fs::perms(0600));
             if (geteuid() == 0) {
                 ASSERT_EQ(chown(Path().c_str(), 4242, 4242), 0);
             }
         },
         geteuid() == 0 ? "the player's save key belongs to another user" : nullptr, Nowhere},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        if (c.why == nullptr) continue;  // only root can give a file away
        fs::remove_all(m_folder.Path() + "/velmora");
        fs::create_directories(m_folder.Path() + "/velmora");
        c.make();
        const std::string before = m_folder.List("velmora");
        for (const SaveKey& found : {ReadSaveKey(c.inReach), ReadOrMakeSaveKey(c.inReach)}) {
            EXPECT_EQ(found.state, State::kUnusable);
            EXPECT_STREQ(found.why, c.why);
            EXPECT_EQ(found.bytes, "");
        }
        EXPECT_EQ(m_folder.List("velmora"), before);
    }
    // In a game's reach, the folder holds nothing else of the key's either.
    EXPECT_EQ(SaveKeyFolder([](const std::string&) { return true; }), "");
    if (geteuid() == 0) return;  // root reads every file
    fs::remove_all(m_folder.Path() + "/velmora");
    m_folder.Write("velmora/save-signing.key", key);
    fs::permissions(Path(), fs::perms::none);
    EXPECT_STREQ(ReadOrMakeSaveKey(Nowhere).why, "the player's save key cannot be read");
    fs::permissions(Path(), fs::perms::owner_read);
    EXPECT_EQ(ReadOrMakeSaveKey(Nowhere).bytes, key);
}

// A file of another length holds no key (the engine never writes one):
// reading finds it damaged, and making a key first sets it aside.
TEST_F(SaveKeyTest, AFileThatHoldsNoKeyIsSetAsideAndANewKeyMade) {
    for (size_t length : {kSaveKeySize - 1, kSaveKeySize + 1, size_t{0}}) {
        SCOPED_TRACE(length);
        fs::remove_all(m_folder.Path() + "/velmora");
        const std::string damaged(length, 'd');
        m_folder.Write("velmora/save-signing.key", damaged);
        fs::permissions(Path(), fs::perms(0600));
        const SaveKey read = ReadSaveKey(Nowhere);
        EXPECT_EQ(read.state, State::kDamaged);
        EXPECT_STREQ(read.why, "the player's save key file is damaged (it does not hold a key)");
        std::string aside;
        const SaveKey made = ReadOrMakeSaveKey(Nowhere, &aside);
        ASSERT_EQ(made.state, State::kUsable) << made.why;
        EXPECT_EQ(aside, Path() + ".held-no-key");
        EXPECT_EQ(m_folder.Read("velmora/save-signing.key.held-no-key"), damaged);
        EXPECT_EQ(ReadSaveKey(Nowhere).bytes, made.bytes);
    }
    // A second such file is set aside beside the first, which stays.
    m_folder.Write("velmora/save-signing.key", "short");
    fs::permissions(Path(), fs::perms(0600));
    std::string aside;
    EXPECT_EQ(ReadOrMakeSaveKey(Nowhere, &aside).state, State::kUsable);
    EXPECT_EQ(aside, Path() + ".held-no-key-2");
    EXPECT_EQ(m_folder.Read("velmora/save-signing.key.held-no-key"), "");
    EXPECT_EQ(m_folder.Read("velmora/save-signing.key.held-no-key-2"), "short");
}

// A run killed while it made the key, or wrote the record beside it, leaves
// a temporary file: once linked, a second name of the key; before, the only
// one of its bytes. Those go; a younger one (another run making its key
// now), a link to anything but the key, and other files stay.
TEST_F(SaveKeyTest, TemporariesThatAKilledRunLeftGoAndNothingElse) {
    const SaveKey key = ReadOrMakeSaveKey(Nowhere);
    ASSERT_EQ(key.state, State::kUsable) << key.why;
    const std::string folder = m_folder.Path() + "/velmora/";
    const auto aged = [&](const std::string& name, const std::string& bytes) {
        m_folder.Write("velmora/" + name, bytes);
        fs::last_write_time(folder + name, fs::last_write_time(folder + name) - std::chrono::minutes(2));
    };
    fs::create_hard_link(Path(), folder + "save-signing.key.Ab12Cd.tmp");  // after the link
    aged("save-signing.key.Zz99yy.tmp", key.bytes);                         // before it
    aged("save-signing.known.Ab12Cd.tmp", "record");                        // before the record's rename
    m_folder.Write("velmora/save-signing.key.Qq11ww.tmp", "fresh");         // a run making its key now
    const std::string link = folder + "save-signing.key.Ll22kk.tmp";
    fs::create_symlink(Path(), link);
    const time_t old = time(nullptr) - 120;
    const timespec times[2] = {{old, 0}, {old, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, link.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);  // kept as a link, not for its age
    aged("notes.txt", "the player's");
    fs::create_hard_link(folder + "notes.txt", folder + "save-signing.key.Oo33pp.tmp");
    aged("other.dat.Ab12Cd.tmp", "x");
    aged("save-signing.key.Ab12Cd.tmp.txt", "x");
    RemoveSaveKeyLeftovers(Nowhere);
    EXPECT_EQ(m_folder.List("velmora"),
              "notes.txt;other.dat.Ab12Cd.tmp;save-signing.key;save-signing.key.Ab12Cd.tmp.txt;"
              "save-signing.key.Ll22kk.tmp;save-signing.key.Oo33pp.tmp;save-signing.key.Qq11ww.tmp;");
    EXPECT_EQ(ReadSaveKey(Nowhere).bytes, key.bytes);
    EXPECT_EQ(fs::hard_link_count(Path()), 1u);
    EXPECT_EQ(m_folder.Read("velmora/notes.txt"), "the player's");
}

}  // namespace
}  // namespace velmora
