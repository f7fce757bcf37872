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

#include "allocation_refusal.h"
#include "engine/save/save_fixture.h"
#include "save/known_saves.h"
#include "save/save_key.h"

namespace velmora::test {
namespace {

// A save whose event block runs a tag acting beyond the scene that no script
// of the game holds: a comparison with the scripts would refuse it.
constexpr char kScript[] = "[call label=setup]\nstop\n*setup\n[return]\n";
constexpr char kHandler[] = "e:tag{'setonpush', key='116', handler='save', file='quick.dat'}";

class SaveOriginTest : public SaveTest {
protected:
    // The users' data folders lie outside the game folder, as a key must.
    SaveOriginTest() : m_data(m_users.Path() + "/data-a") {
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
    // A run whose key, made by the run before, cannot be read: a folder in its place, even for root.
    void StartKeylessRun() {
        ASSERT_TRUE(BootStopped(kScript));
        ASSERT_FALSE(Saves().Save("first.dat", true, true));  // makes the key
        std::filesystem::remove(KeyPath());
        std::filesystem::create_directory(KeyPath());
        NextRun();
    }
    // A new engine, as the next run of the game (the key is read afresh); the log of its boot.
    std::string NextRun() {
        ResetEngine();
        EXPECT_TRUE(BootStopped(kScript));
        return NewLog();
    }
    // Boots the next run, which must take the global and system files; the log of its boot.
    std::string NextRunTakingTheGlobalFiles() {
        const std::string log = NextRun();
        EXPECT_EQ(log.find("not loaded"), std::string::npos) << log;
        return log;
    }
    const std::string m_home = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    TempFolder m_users;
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

// A run killed between the link that made the key and the removal of its
// temporary name left a second name of the key: the next start removes it,
// and the key, and so the player's saves, stay.
TEST_F(SaveOriginTest, TheNextStartRemovesWhatAKilledKeyMakingLeft) {
    MakeOwnSave();
    const std::string leftover = KeyPath() + ".Ab12Cd.tmp";
    std::filesystem::create_hard_link(KeyPath(), leftover);
    NextRun();
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_EQ(std::filesystem::hard_link_count(KeyPath()), 1u);
    EXPECT_FALSE(Saves().Load("slot.dat", true)) << NewLog();
}

// A key that cannot be read for one run (a folder in its place) costs no
// progress: the signed global and system files cannot be checked and are
// taken as the player's, what the run writes is unsigned and said so once,
// and the run, and the next one that has the key again, know it as the
// player's. Unsigned bytes the engine did not write stay foreign.
TEST_F(SaveOriginTest, AKeyThatCannotBeReadForOneRunCostsNoProgress) {
    ASSERT_TRUE(BootStopped(kScript));
    Variables().SetString("g.progress", "7");
    Variables().SetString("s.volume", "30");
    ASSERT_FALSE(Saves().Save("first.dat", true, true));  // makes the key
    const std::string key = m_users.Read("data-a/velmora/save-signing.key");
    const std::string first = SaveFile("first.dat");
    const std::string global = SaveFile("saveg.dat");
    std::filesystem::remove(KeyPath());
    std::filesystem::create_directory(KeyPath());  // there, but no file to read, even for root
    EXPECT_EQ(NextRunTakingTheGlobalFiles(),
              "Saves are written unsigned, since the player's save key is not a file (" + KeyPath() + ").\n");
    EXPECT_EQ(Variables().GetString("g.progress"), "7");
    EXPECT_EQ(Variables().GetString("s.volume"), "30");
    RunWithEngine(kHandler);
    Variables().SetString("g.progress", "8");
    ASSERT_FALSE(Saves().Save("slot.dat", true, true));
    ASSERT_FALSE(Saves().Save("other.dat", true, true));
    EXPECT_EQ(NewLog().find("Saves are written unsigned"), std::string::npos);  // said once
    EXPECT_TRUE(std::filesystem::is_directory(KeyPath()));  // never replaced
    // The same run: its own, with the handler Lua registered, and no one asked.
    EXPECT_FALSE(Saves().Load("slot.dat", true)) << NewLog();
    // Unsigned bytes that the engine did not write are from elsewhere.
    m_folder.Write("save/other.dat", first.substr(0, first.size() - kSignatureSize));
    EXPECT_TRUE(Saves().Load("other.dat", true));
    EXPECT_NE(NewLog().find("it carries no signature"), std::string::npos);
    // A signed global file under another name is someone's file brought in,
    // not the player's progress: it cannot be checked, so it is from elsewhere.
    m_folder.Write("save/gift.dat", global);
    Variables().SetString("g.progress", "9");
    EXPECT_TRUE(Saves().Load("gift.dat", false));
    EXPECT_NE(NewLog().find("its signature cannot be checked"), std::string::npos);
    EXPECT_EQ(Variables().GetString("g.progress"), "9");
    Variables().SetString("g.progress", "8");
    // The next run has the key again, and all of the progress.
    std::filesystem::remove(KeyPath());
    m_users.Write("data-a/velmora/save-signing.key", key);
    std::filesystem::permissions(KeyPath(), std::filesystem::perms(0600));
    NextRunTakingTheGlobalFiles();
    EXPECT_EQ(Variables().GetString("g.progress"), "8");
    EXPECT_FALSE(Saves().Load("slot.dat", true)) << NewLog();
    EXPECT_FALSE(Saves().Load("first.dat", true)) << NewLog();
    EXPECT_TRUE(Saves().Load("other.dat", true));
    // Written with the key, the files are signed again and still the player's.
    ASSERT_FALSE(Saves().Save("slot.dat", true, true));
    EXPECT_EQ(SaveFile("saveg.dat").compare(SaveFile("saveg.dat").size() - kSignatureSize, sizeof kSignatureMark,
                                            kSignatureMark, sizeof kSignatureMark),
              0);
    NextRunTakingTheGlobalFiles();
    EXPECT_EQ(Variables().GetString("g.progress"), "8");
}

// A keyless run after run: each file the engine writes again takes the place
// of what it held before in the record beside the key, whichever run wrote
// that, so a game's many slots, written again run after run, never push the
// player's other files out of it.
TEST_F(SaveOriginTest, FilesWrittenAgainByKeylessRunsLeaveTheOthersKnown) {
    ASSERT_TRUE(BootStopped(kScript));
    ASSERT_FALSE(Saves().Save("first.dat", true, true));  // makes the key
    std::filesystem::permissions(KeyPath(), std::filesystem::perms(0644));
    const auto slot = [](size_t i) { return "s" + std::to_string(i) + ".dat"; };
    const size_t slots = CKnownSaves::kMostEntries / 2 + 2;  // twice as many writes as the record holds files
    for (int run = 1; run <= 2; ++run) {
        NextRun();
        for (size_t i = run; i <= slots; ++i) {
            Variables().SetString("progress", std::to_string(run) + "." + std::to_string(i));
            ASSERT_FALSE(Saves().Save(slot(i), false, false)) << slot(i);
        }
    }
    NextRun();
    for (size_t i = 1; i <= slots; ++i) EXPECT_FALSE(Saves().Load(slot(i), false)) << slot(i) << ": " << NewLog();
}

// A run that cannot check what it takes never makes a foreign file the
// player's: another user's signed global file, taken while the key could
// not be read, leaves what that run wrote foreign to the next run with the key.
TEST_F(SaveOriginTest, AKeylessRunNeverMakesAFileFromElsewhereThePlayers) {
    ASSERT_TRUE(BootStopped(kScript));
    ASSERT_FALSE(Saves().Save("slot.dat", true, true));  // the player's key and files
    const std::string key = m_users.Read("data-a/velmora/save-signing.key");
    const std::string system = SaveFile("system.dat");
    // Another user's global file, signed with their own key, beside the player's system file.
    std::filesystem::remove(m_folder.Path() + "/save/saveg.dat");
    std::filesystem::remove(m_folder.Path() + "/save/system.dat");
    ::setenv("XDG_DATA_HOME", (m_users.Path() + "/data-b").c_str(), 1);
    NextRun();
    Variables().SetString("g.stolen", "1");
    ASSERT_FALSE(Saves().Save("", false, true));
    m_folder.Write("save/system.dat", system);
    ::setenv("XDG_DATA_HOME", m_data.c_str(), 1);
    std::filesystem::remove(KeyPath());
    std::filesystem::create_directory(KeyPath());
    NextRunTakingTheGlobalFiles();  // nothing can tell it from the player's own
    Variables().SetString("g.progress", "8");
    ASSERT_FALSE(Saves().Save("", false, true));
    std::filesystem::remove(KeyPath());
    m_users.Write("data-a/velmora/save-signing.key", key);
    std::filesystem::permissions(KeyPath(), std::filesystem::perms(0600));
    EXPECT_NE(NextRun().find("saveg.dat: the save file was not loaded, since it is not one of the player's own saves"),
              std::string::npos);
    EXPECT_EQ(Variables().GetString("g.stolen"), "");
}

// A key the player does not hold alone signs nothing and checks nothing: a
// save signed with its bytes comes from elsewhere, saves are written
// unsigned (said once), and no key is made in a game's reach.
TEST_F(SaveOriginTest, AKeyThePlayerDoesNotHoldAloneIsNotUsed) {
    namespace fs = std::filesystem;
    const std::string inGame = m_folder.Path() + "/data";
    const struct {
        const char* what;
        std::function<void()> make;  // turns the player's key into one that is not theirs alone
        const char* why;
        const char* data;            // XDG_DATA_HOME then
    } kCases[] = {
        {"a link",
         [this] {
             const std::string copy = m_users.Write("copy.key", m_users.Read("data-a/velmora/save-signing.key"));
             fs::permissions(copy, fs::perms(0600));
             fs::remove(KeyPath());
             fs::create_symlink(copy, KeyPath());
         },
         "the player's save key is a symbolic link", nullptr},
        {"mode 0644", [this] { fs::permissions(KeyPath(), fs::perms(0644)); },
         "the player's save key file lets other users in (its mode is not 0600)", nullptr},
        {"under the game folder",
         [&] {
             fs::create_directories(inGame + "/velmora");
             fs::copy_file(KeyPath(), inGame + "/velmora/save-signing.key");
         },
         "the player's save key would lie inside the game or save folder", inGame.c_str()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        ResetEngine();
        ::setenv("XDG_DATA_HOME", m_data.c_str(), 1);
        fs::remove_all(m_data);
        fs::remove_all(inGame);
        fs::remove_all(m_folder.Path() + "/save");
        MakeOwnSave();
        c.make();
        if (c.data) ::setenv("XDG_DATA_HOME", c.data, 1);
        ResetEngine();
        ASSERT_TRUE(BootStopped(kScript));
        EXPECT_TRUE(Saves().Load("slot.dat", true));
        ASSERT_FALSE(Saves().Save("slot.dat", true, true));
        ASSERT_FALSE(Saves().Save("slot.dat", true, true));
        const std::string folder = std::string(c.data ? c.data : m_data.c_str()) + "/velmora";
        // Nor can the record of what is written unsigned be kept there: said once.
        const std::string unrecorded =
            c.data ? std::string("saveg.dat: the file written unsigned cannot be recorded for a later run, since ") +
                         c.why + " (" + folder +
                         "): the next run takes what this run writes unsigned as saves from elsewhere, so this run's "
                         "global progress is not kept for it.\n"
                   : "";
        EXPECT_EQ(NewLog(),
                  std::string("Saves are written unsigned, since ") + c.why + " (" + folder + "/save-signing.key).\n" +
                      unrecorded +
                      "slot.dat: the save file was not loaded, since it is not one of the player's own saves (its "
                      "signature cannot be checked, since the player's key cannot be used), and no player could be "
                      "asked to agree to load it; the game goes on as it was.\n");
        EXPECT_EQ(SaveFile("slot.dat").find(kSignatureMark, 0, sizeof kSignatureMark), std::string::npos);
    }
    // With no key yet, none is made in the game's reach, nor anything beside
    // it: the log says that the run's progress is not kept, and the next run
    // still takes the unsigned files as from elsewhere.
    ResetEngine();
    fs::remove_all(inGame);
    fs::remove_all(m_folder.Path() + "/save");
    ::setenv("XDG_DATA_HOME", inGame.c_str(), 1);
    ASSERT_TRUE(BootStopped(kScript));
    Variables().SetString("g.progress", "8");
    ASSERT_FALSE(Saves().Save("slot.dat", true, true));
    EXPECT_FALSE(fs::exists(inGame));
    // Said of the first file written: the global file, before the slot.
    EXPECT_NE(NewLog().find("saveg.dat: the file written unsigned cannot be recorded for a later run, since the "
                            "player's save key would lie inside the game or save folder (" + inGame + "/velmora)"),
              std::string::npos);
    EXPECT_NE(NextRun().find("saveg.dat: the save file was not loaded, since it is not one of the player's own saves "
                             "(it carries no signature"),
              std::string::npos);
    EXPECT_EQ(Variables().GetString("g.progress"), "");
}

// A key file of the wrong length (the engine never writes one) is set aside
// and a new key made, so the files written with it are the player's in the
// next run; the global and system files its lost key signed are taken as
// the player's, which cannot be checked, and their progress goes on.
TEST_F(SaveOriginTest, AKeyFileOfTheWrongLengthIsSetAsideAndANewKeyMade) {
    for (const bool signedBefore : {false, true}) {
        SCOPED_TRACE(signedBefore);
        ResetEngine();
        std::filesystem::remove_all(m_data);
        std::filesystem::remove_all(m_folder.Path() + "/save");
        ASSERT_TRUE(BootStopped(kScript));
        if (signedBefore) {
            Variables().SetString("g.runs", "1");
            ASSERT_FALSE(Saves().Save("", false, true));  // signed with a key that is then damaged
            ResetEngine();
            ASSERT_TRUE(BootStopped(kScript));
        } else {
            std::filesystem::create_directories(m_data + "/velmora");
        }
        m_users.Write("data-a/velmora/save-signing.key", std::string(kSaveKeySize - 1, 'k'));
        std::filesystem::permissions(KeyPath(), std::filesystem::perms(0600));
        NextRunTakingTheGlobalFiles();
        EXPECT_EQ(Variables().GetString("g.runs"), signedBefore ? "1" : "");
        Variables().SetString("g.runs", "2");
        ASSERT_FALSE(Saves().Save("", false, true));
        EXPECT_EQ(NewLog(), "The player's save key file held no key (" + KeyPath() + "); it is kept as " +
                                KeyPath() + ".held-no-key, and a new key is made.\n");
        EXPECT_EQ(m_users.Read("data-a/velmora/save-signing.key.held-no-key"), std::string(kSaveKeySize - 1, 'k'));
        NextRunTakingTheGlobalFiles();
        EXPECT_EQ(Variables().GetString("g.runs"), "2");
    }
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
         [this] { ::setenv("XDG_DATA_HOME", (m_users.Path() + "/data-b").c_str(), 1); },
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

// A run without a usable key knows the files it wrote unsigned by the
// record beside the key, which takes the memory its bytes do: under a
// shortage of memory the next keyless run still takes its global files and
// loads its saves.
TEST_F(SaveOriginTest, AKeylessRunKnowsItsFilesUnderAShortageOfMemory) {
    if (!AllocationsCanBeRefused()) GTEST_SKIP() << "a sanitizer's allocator stands before the refusal";
    ASSERT_NO_FATAL_FAILURE(StartKeylessRun());
    Variables().SetString("g.progress", "7");
    Variables().SetInt("kept", 1);
    ASSERT_FALSE(Saves().Save("slot.dat", true, true));  // unsigned, and recorded
    ResetEngine();
    {
        ScopedAllocationRefusal shortage(1 << 20);
        ASSERT_TRUE(BootStopped(kScript));
        EXPECT_FALSE(Saves().Load("slot.dat", false));
    }
    EXPECT_EQ(NewLog(), "Saves are written unsigned, since the player's save key is not a file (" + KeyPath() + ").\n");
    EXPECT_EQ(Variables().GetString("g.progress"), "7");
    EXPECT_EQ(Variables().GetString("kept"), "1");
}

// A keyless run that has not the memory to read the record beside the key
// when it writes says so once, and the files it wrote then go into the
// record with the next file it writes: the next keyless run knows them.
TEST_F(SaveOriginTest, FilesWrittenWithoutMemoryForTheRecordAreRecordedWithTheNext) {
    if (!AllocationsCanBeRefused()) GTEST_SKIP() << "a sanitizer's allocator stands before the refusal";
    ASSERT_NO_FATAL_FAILURE(StartKeylessRun());
    // A record of a size no other allocation has: reading it takes a byte or two more than its size.
    const size_t size = (3u << 20) + 123;
    const std::string record = m_users.Write("data-a/velmora/save-signing.known", std::string(size, 'x'));
    std::filesystem::permissions(record, std::filesystem::perms(0600));
    Variables().SetInt("kept", 1);
    {
        ScopedAllocationRefusal shortage(size, size + 16);
        ASSERT_FALSE(Saves().Save("short.dat", true, true));
    }
    EXPECT_EQ(NewLog(), "saveg.dat: the file written unsigned could not be recorded beside the player's save key, "
                        "since there was not enough memory for it; the next file this run writes records it, else a "
                        "later run will ask about it.\n");
    Variables().SetInt("kept", 2);
    ASSERT_FALSE(Saves().Save("next.dat", false, false));
    EXPECT_EQ(NewLog(), "");
    NextRunTakingTheGlobalFiles();
    EXPECT_FALSE(Saves().Load("short.dat", false)) << NewLog();
    EXPECT_EQ(Variables().GetString("kept"), "1");
}

// The record counts as read only once read whole: a first read that finds
// no memory for its bytes is tried again at the next question, so that the
// saves it names still load as the player's (a record half read would have
// been written back without them at the next save).
TEST_F(SaveOriginTest, ARecordReadWithoutMemoryIsReadAgain) {
    if (!AllocationsCanBeRefused()) GTEST_SKIP() << "a sanitizer's allocator stands before the refusal";
    ASSERT_NO_FATAL_FAILURE(StartKeylessRun());
    ASSERT_FALSE(Saves().Save("slot.dat", true, true));  // unsigned, and recorded
    ResetEngine();
    const size_t recordBytes = std::filesystem::file_size(m_data + "/velmora/save-signing.known");
    {
        // The string its bytes are read into: one more than the file, and its end.
        const ScopedAllocationRefusal shortage(recordBytes + 2, recordBytes + 3);
        const size_t refused = CountRefusedAllocations();
        ASSERT_TRUE(BootStopped(kScript));  // which asks about its global files
        ASSERT_GT(CountRefusedAllocations(), refused);
    }
    NewLog();
    EXPECT_FALSE(Saves().Load("slot.dat", false)) << NewLog();
}

// A global file from elsewhere that was not loaded (the player's own, written
// when the key's disk was full, or an earlier version's) costs no progress:
// it is set aside under another name, never deleted, and the run writes its
// own, which the next run loads. A file of that name set aside before is kept too.
TEST_F(SaveOriginTest, AGlobalFileThatWasNotLoadedIsSetAsideForTheRunsOwn) {
    MakeOwnSave();
    const std::string bytes = SaveFile("saveg.dat");
    const std::string unsigned_ = bytes.substr(0, bytes.size() - kSignatureSize);
    m_folder.Write("save/saveg.dat", unsigned_);
    m_folder.Write("save/saveg.dat.not-loaded", "an earlier one");
    ResetEngine();
    NewLog();
    ASSERT_TRUE(BootStopped(kScript));
    EXPECT_NE(NewLog().find("saveg.dat: the save file was not loaded"), std::string::npos);
    EXPECT_EQ(SaveFile("saveg.dat"), unsigned_);  // nothing written yet
    EXPECT_FALSE(Saves().Save("slot.dat", true, true));
    EXPECT_EQ(NewLog(), "saveg.dat: the file was not loaded, so it is kept as saveg.dat.not-loaded-2, and this run "
                        "writes its own.\n");
    EXPECT_EQ(SaveFile("saveg.dat.not-loaded-2"), unsigned_);
    EXPECT_EQ(SaveFile("saveg.dat.not-loaded"), "an earlier one");
    EXPECT_NE(SaveFile("saveg.dat"), unsigned_);
    NextRunTakingTheGlobalFiles();
}

}  // namespace
}  // namespace velmora::test
