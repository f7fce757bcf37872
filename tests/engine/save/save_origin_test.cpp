// The player's own saves and saves from elsewhere: every file the engine
// writes is signed with the player's key, which the first save makes; a save
// that is not signed with it loads only when the player agrees.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/save/save_fixture.h"
#include "save/save_key.h"

namespace velmora::test {
namespace {

// A save whose event block runs a tag acting beyond the scene that no script
// of the game holds: a comparison with the scripts would refuse it.
constexpr char kScript[] = "[call label=setup]\nstop\n*setup\n[return]\n";
constexpr char kHandler[] = "e:tag{'setonpush', key='116', handler='save', file='quick.dat'}";

class SaveOriginTest : public SaveTest {
protected:
    SaveOriginTest() : m_data(m_folder.Path() + "/data-a") {
        ::setenv("XDG_DATA_HOME", m_data.c_str(), 1);
        ::unsetenv("VELMORA_TRUST_FOREIGN_SAVES");
    }
    ~SaveOriginTest() override { ::setenv("XDG_DATA_HOME", m_home.c_str(), 1); }

    // The player's save in slot.dat, with an event block that Lua registered.
    void MakeOwnSave() {
        ASSERT_TRUE(BootStopped(kScript));
        RunWithEngine(kHandler);
        ASSERT_FALSE(Saves().Save("slot.dat", true, true));
    }
    std::string KeyPath() const { return m_data + "/velmora/save-signing.key"; }
    // A new engine, as the next run of the game (the key is read afresh).
    void NextRun() {
        ResetEngine();
        ASSERT_TRUE(BootStopped(kScript));
        NewLog();
    }
    const std::string m_home = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    const std::string m_data;
};

TEST_F(SaveOriginTest, TheFirstSaveMakesTheKeyAndTheNextRunLoadsItsSavesAsMade) {
    ASSERT_FALSE(std::filesystem::exists(KeyPath()));
    MakeOwnSave();
    struct stat key {}, folder {};
    ASSERT_EQ(stat(KeyPath().c_str(), &key), 0);
    ASSERT_EQ(stat((m_data + "/velmora").c_str(), &folder), 0);
    EXPECT_EQ(key.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(key.st_size, static_cast<off_t>(kSaveKeySize));
    NextRun();
    EXPECT_FALSE(Saves().Load("slot.dat", true)) << NewLog();
    EXPECT_EQ(NewLog(), "");
    // The global and system files are the player's too.
    NextRun();
    EXPECT_EQ(NewLog(), "");
}

// Without a key that can be read, saves are still written, unsigned, and
// the log says so once; the run that wrote them loads them as they were
// made, a later run only as saves from elsewhere.
TEST_F(SaveOriginTest, AKeyThatCannotBeReadLeavesSavesUnsignedAndSaysSo) {
    ASSERT_TRUE(BootStopped(kScript));
    ASSERT_FALSE(Saves().Save("first.dat", true, true));  // makes the key
    const std::string key = m_folder.Read("data-a/velmora/save-signing.key");
    const std::string first = SaveFile("first.dat");
    std::filesystem::remove(KeyPath());
    std::filesystem::create_directory(KeyPath());  // there, but no file to read, even for root
    ResetEngine();
    ASSERT_TRUE(BootStopped(kScript));
    RunWithEngine(kHandler);
    NewLog();
    ASSERT_FALSE(Saves().Save("slot.dat", true, true));
    ASSERT_FALSE(Saves().Save("other.dat", true, true));
    EXPECT_EQ(NewLog(), "Saves are written unsigned, since the player's save key cannot be read (" + KeyPath() +
                            "): a load of them will ask the player first.\n");
    EXPECT_TRUE(m_folder.Exists("save/slot.dat"));
    EXPECT_TRUE(std::filesystem::is_directory(KeyPath()));  // never replaced
    // The same run: its own, with the handler Lua registered, and no one asked.
    EXPECT_FALSE(Saves().Load("slot.dat", true)) << NewLog();
    // Unsigned bytes that this run did not write are from elsewhere.
    m_folder.Write("save/other.dat", first.substr(0, first.size() - kSignatureSize));
    EXPECT_TRUE(Saves().Load("other.dat", true));
    EXPECT_NE(NewLog().find("it carries no signature"), std::string::npos);
    std::filesystem::remove(KeyPath());
    m_folder.Write("data-a/velmora/save-signing.key", key);
    NextRun();
    EXPECT_TRUE(Saves().Load("slot.dat", true));
    EXPECT_NE(NewLog().find("it carries no signature"), std::string::npos);
    EXPECT_FALSE(Saves().Load("first.dat", true)) << NewLog();
}

// What is not signed with the player's key is refused when no one can be
// asked, and loads, held to the game's scripts, when the player trusts it.
TEST_F(SaveOriginTest, ASaveFromElsewhereLoadsOnlyWhenThePlayerAgrees) {
    const struct {
        const char* what;
        std::function<void()> make;  // turns the player's slot.dat into one from elsewhere
        const char* origin;
    } kCases[] = {
        {"a signature that does not verify",
         [this] {
             std::string bytes = SaveFile("slot.dat");
             bytes.back() ^= 1;
             m_folder.Write("save/slot.dat", bytes);
         },
         "its signature is not of the player's key"},
        {"copied to another user",
         [this] { ::setenv("XDG_DATA_HOME", (m_folder.Path() + "/data-b").c_str(), 1); },
         "its signature is not of the player's key"},
        {"older than signing",
         [this] {
             const std::string bytes = SaveFile("slot.dat");
             m_folder.Write("save/slot.dat", bytes.substr(0, bytes.size() - kSignatureSize));
         },
         "it carries no signature"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        ResetEngine();
        ::setenv("XDG_DATA_HOME", m_data.c_str(), 1);
        std::filesystem::remove_all(m_folder.Path() + "/save");
        MakeOwnSave();
        c.make();
        NextRun();
        EXPECT_TRUE(Saves().Load("slot.dat", true));
        const std::string log = NewLog();
        EXPECT_NE(log.find(std::string("slot.dat: the save file was not loaded, since it is not one of the player's "
                                       "own saves (") + c.origin),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("and no player could be asked to agree to load it; the game goes on as it was."),
                  std::string::npos);
        // Trusted, it is held to what the scripts hold: the handler Lua registered is refused.
        ::setenv("VELMORA_TRUST_FOREIGN_SAVES", "1", 1);
        EXPECT_TRUE(Saves().Load("slot.dat", true));
        EXPECT_NE(NewLog().find("that the game's scripts do not hold as written"), std::string::npos);
        ::unsetenv("VELMORA_TRUST_FOREIGN_SAVES");
    }
}

// A save from elsewhere that the player accepted is signed when next written.
TEST_F(SaveOriginTest, AnAcceptedSaveIsSignedWhenNextWritten) {
    ASSERT_TRUE(BootStopped(kScript));
    ASSERT_FALSE(Saves().Save("slot.dat", true, true));
    std::string bytes = SaveFile("slot.dat");
    m_folder.Write("save/slot.dat", bytes.substr(0, bytes.size() - kSignatureSize));
    NextRun();
    ::setenv("VELMORA_TRUST_FOREIGN_SAVES", "1", 1);
    EXPECT_FALSE(Saves().Load("slot.dat", true)) << NewLog();
    ::unsetenv("VELMORA_TRUST_FOREIGN_SAVES");
    ASSERT_FALSE(Saves().Save("slot.dat", true, true));
    NextRun();
    EXPECT_FALSE(Saves().Load("slot.dat", true)) << NewLog();
}

// A global file from elsewhere (an earlier version's, say) that was not
// loaded is never written over: the player may still agree to it next time.
TEST_F(SaveOriginTest, AGlobalFileThatWasNotLoadedIsKeptAsItIs) {
    MakeOwnSave();
    const std::string bytes = SaveFile("saveg.dat");
    const std::string unsigned_ = bytes.substr(0, bytes.size() - kSignatureSize);
    m_folder.Write("save/saveg.dat", unsigned_);
    ResetEngine();
    NewLog();
    ASSERT_TRUE(BootStopped(kScript));
    EXPECT_NE(NewLog().find("saveg.dat: the file is kept as it is and not written in this run, since it was not "
                            "loaded."),
              std::string::npos);
    EXPECT_FALSE(Saves().Save("slot.dat", true, true));  // the slot is written, the global file is not
    EXPECT_EQ(SaveFile("saveg.dat"), unsigned_);
}

}  // namespace
}  // namespace velmora::test
