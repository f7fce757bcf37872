// The process entry: the command line, the save folder, the boot-error text
// and whole runs with an engine that boots or fails.
#include "shell/process_entry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fake_shell_engine.h"
#include "resources/dynamic_variables.h"
#include "resources/globals.h"
#include "resources/host_path.h"
#include "shell/platform_helpers.h"
#include "scoped_environment.h"
#include "temp_folder.h"

namespace velmora {
namespace {


// Switches start with - or /, and the next plain word becomes their value. Other words get the
// keys "0", "1" and so on. For example, "-c /p 5 word" gives c with no value (because /p follows
// it), p=5 and 0=word.
TEST(ProcessEntryTest, CommandLinesBecomeSwitchesAndNumberedWords) {
    const struct {
        const char* text;
        CommandLineMap expected;
    } kCases[] = {
        {"/p 1234", {{"p", "1234"}}},
        {"-fsr", {{"fsr", ""}}},
        {"-a -b x", {{"a", ""}, {"b", "x"}}},
        {"first \"two words\"", {{"0", "first"}, {"1", "two words"}}},
        {"", {}},
        {"   ", {}},
        {"/S", {{"S", ""}}},
        {"/s  /S x", {{"s", ""}, {"S", "x"}}},           // keys keep their case
        {"-a 1 -a 2", {{"a", "2"}}},                      // the later value wins
        {"'it is' \"unclosed words", {{"0", "it is"}, {"1", "unclosed words"}}},
        {"-x 'a\"b'  y", {{"x", "a\"b"}, {"0", "y"}}},
        {"-c /p 5 word", {{"c", ""}, {"p", "5"}, {"0", "word"}}},
        {"-last   ", {{"last", ""}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        CommandLineMap map;
        // A fresh map is used for each case, so keys from earlier cases cannot leak in.
        ParseCommandLine(c.text, map);
        EXPECT_EQ(map, c.expected);
    }
}

TEST(ProcessEntryTest, ArgumentsJoinIntoACommandLineThatReadsBack) {
    const std::vector<std::string> arguments = {"/p", "12 34", "", "'quoted'", "say \"hi\"", "plain"};
    CommandLineMap map;
    // JoinCommandLine has to quote its arguments so they parse back. "12 34" becomes the value of
    // p, the empty argument survives as word 0, and the quote characters inside arguments are
    // kept.
    ParseCommandLine(JoinCommandLine(arguments).c_str(), map);
    const CommandLineMap expected = {{"p", "12 34"}, {"0", ""}, {"1", "'quoted'"}, {"2", "say \"hi\""},
                                     {"3", "plain"}};
    EXPECT_EQ(map, expected);
}

TEST(ProcessEntryTest, Utf8BecomesShiftJis) {
    EXPECT_EQ(Utf8ToAnsi("a\xE3\x82\xBD"), "a\x83\x5C");  // "aソ"
}

// Fixture for the save-folder and boot-error tests. It sets g_charset to 2, and after each test it
// deletes the settings store and forgets host folders so no test inherits paths.
class ProcessEntryFolderTest : public ::testing::Test {
protected:
    void SetUp() override { g_charset = 2; }
    void TearDown() override {
        CDynamicVariables::DeleteInstance();
        ForgetHostFolders();
    }
    // A temporary folder that serves as the game folder.
    TempFolder m_folder;
};

TEST_F(ProcessEntryFolderTest, TheSaveFolderIsMadeWhereTheSettingsSay) {
    CDynamicVariables& settings = *CDynamicVariables::GetInstance();
    const std::string game = m_folder.Path();
    // With SavePathCSIDL -1 and no SavePath, the game folder itself is returned.
    settings.SetInt("ini.SavePathCSIDL", -1);
    EXPECT_EQ(PrepareSaveFolder(game), game);  // no save path: the game folder, nothing made

    settings.SetString("ini.SavePath", "savedata");
    // A relative SavePath is joined to the game folder, and that directory is created.
    EXPECT_EQ(PrepareSaveFolder(game), game + "/savedata");
    EXPECT_TRUE(std::filesystem::is_directory(game + "/savedata"));
    // No file named dummy may be left inside the new folder.
    EXPECT_FALSE(m_folder.Exists("savedata/dummy"));

    settings.SetString("ini.SavePath", "off");
    // With NoSave set, the path is still computed, but no folder is created.
    settings.SetBool("ini.NoSave", true);
    EXPECT_EQ(PrepareSaveFolder(game), game + "/off");
    EXPECT_FALSE(m_folder.Exists("off"));
}

// A save path that leads out of its base is not used: the saves go into the
// game folder, nothing is made elsewhere, and standard error says why.
TEST_F(ProcessEntryFolderTest, ASavePathLeadingOutIsNotUsed) {
    CDynamicVariables& settings = *CDynamicVariables::GetInstance();
    // The game folder sits two levels down, so a path that climbs out still lands inside the
    // temporary folder, where the listings below would find anything that was made.
    const std::string game = m_folder.Path() + "/a/game";
    std::filesystem::create_directories(game);
    // Both the game-folder base (-1) and CSIDL 5 are tried, with HOME placed inside the temporary
    // folder.
    for (const int32_t csidl : {-1, 5}) {
        const ScopedEnvironment home("HOME", m_folder.Path() + "/home");
        settings.SetInt("ini.SavePathCSIDL", csidl);
        // Parent steps with either slash, absolute Unix and drive-letter paths, a leading
        // backslash and a bare .. all have to be refused.
        for (const char* path : {"..\\..\\x", "../x", "save\\..\\..\\x", "/tmp/x", "\\x", "C:\\x", ".."}) {
            SCOPED_TRACE(path);
            settings.SetString("ini.SavePath", path);
            ::testing::internal::CaptureStderr();
            EXPECT_EQ(PrepareSaveFolder(game), game);
            // Exactly one line naming the refused SAVEPATH has to reach stderr.
            EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                      std::string("SAVEPATH \"") + path +
                          "\" of system.ini is not used, since it leads out of the folder it belongs to: the saves go "
                          "into the game folder\n");
            // List joins the names it finds with ';'. Only a and a/game may exist, and a/game has
            // to stay empty.
            EXPECT_EQ(m_folder.List(""), "a;");
            EXPECT_EQ(m_folder.List("a"), "game;");
            EXPECT_EQ(m_folder.List("a/game"), "");
        }
    }
}

TEST_F(ProcessEntryFolderTest, ASpecialFolderIsTheBaseOfTheSavePath) {
    const ScopedEnvironment home("HOME", m_folder.Path());
    const ScopedEnvironment config("XDG_CONFIG_HOME", m_folder.Path() + "/config");
    std::string documents;
    // The special folder is resolved first, in the same environment, to build the expected path.
    ASSERT_FALSE(GetSpecialFolderPath(5, documents));
    CDynamicVariables& settings = *CDynamicVariables::GetInstance();
    settings.SetString("ini.SavePath", "Maker\\Game");  // two levels, written as on Windows
    settings.SetInt("ini.SavePathCSIDL", 5);
    // The returned string keeps the backslash as written, while the directory made on disk has the
    // two levels Maker/Game.
    EXPECT_EQ(PrepareSaveFolder("/game"), documents + "/Maker\\Game");
    EXPECT_TRUE(std::filesystem::is_directory(documents + "/Maker/Game"));
}

TEST_F(ProcessEntryFolderTest, TheBootErrorListsThePackThePatchesAndTheFolders) {
    // The pack is a fixture copied into the folder. The patches .000 and .002 sit beside it, with
    // no .001 between them.
    std::ifstream fixture(VELMORA_FIXTURES "/resources/packs/v0.pfs", std::ios::binary);
    const std::string pack = m_folder.Write("root.pfs", std::string(std::istreambuf_iterator<char>(fixture), {}));
    m_folder.Write("root.pfs.000", "patch");
    m_folder.Write("root.pfs.002", "patch");
    // The pack opens as a pack, so it is marked <OK>. The patch numbers found follow, each with a
    // trailing space, then the home, save and boot paths as given.
    EXPECT_EQ(MakeBootErrorText(pack, "/home/game", "/home/game/save", "main.iet"),
              "起動スクリプトの読み込みに失敗しました。\n\nパックファイルパス: " + pack +
                  " <OK>\nパッチファイル状況: 0 2 \nホームディレクトリ: /home/game"
                  "\nセーブディレクトリ: /home/game/save\n起動スクリプトパス: main.iet\n");
}

// Only a pack counts: the executable itself always opens, pack or not.
TEST_F(ProcessEntryFolderTest, AFileThatIsNoPackIsMarkedNotFound) {
    // A file with an executable's header that is not a pack, and a missing file, both have to be
    // marked <NG> with an empty patch list.
    const std::string text = m_folder.Write("velmora", "\x7F" "ELF not a pack");
    for (const std::string& path : {text, m_folder.Path() + "/missing.pfs"}) {
        SCOPED_TRACE(path);
        const std::string error = MakeBootErrorText(path, "h", "s", "boot.iet");
        EXPECT_NE(error.find(path + " <NG>\nパッチファイル状況: \n"), std::string::npos) << error;
    }
}

// The fixture routes engine creation through CFakeShellEngine::Make and keeps the fake placed in
// s_next, so each test can set its behaviour and read its counters.
class ProcessMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetShellEngineFactory(&CFakeShellEngine::Make);
        m_engine = std::make_shared<CFakeShellEngine>();
        CFakeShellEngine::s_next = m_engine;
    }
    // The factory is reset so later tests do not get fake engines.
    void TearDown() override { SetShellEngineFactory(nullptr); }
    std::shared_ptr<CFakeShellEngine> m_engine;
};

// The test program stands for the engine's executable: its folder is the
// game folder, and with no pack beside it the program itself is the root pack.
TEST_F(ProcessMainTest, AFailedBootShowsTheStartupErrorAndFails) {
    m_engine->m_bootFails = true;
    ::testing::internal::CaptureStderr();
    // With an empty command line and a boot that fails, ProcessMain has to return
    // kExitStartupFailed and print the boot-error text.
    EXPECT_EQ(ProcessMain("", 1), kExitStartupFailed);
    const std::string shown = ::testing::internal::GetCapturedStderr();
    const std::string program = GetModuleFilePath();
    EXPECT_NE(shown.find("起動エラー"), std::string::npos) << shown;
    // No pack sits beside the test program, so the program path itself is listed as the pack and
    // marked <NG>.
    EXPECT_NE(shown.find("パックファイルパス: " + program + " <NG>\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\n起動スクリプトパス: main.iet\n"), std::string::npos) << shown;
    // The engine is booted exactly once, with no retry.
    EXPECT_EQ(m_engine->m_boots, 1);
    EXPECT_EQ(CDynamicVariables::GetInstance()->GetString("GameDataPath"), "");  // the store was deleted
}

TEST_F(ProcessMainTest, ARunSetsThePathsAndTheArgumentsAndEndsWithTheEngine) {
    // The fake reports quit, so the run ends after its first update with exit code 0.
    m_engine->m_status = IShellEngine::kStatusQuit;
    const std::string program = GetModuleFilePath();
    const std::string folder = program.substr(0, program.rfind('/'));
    CDynamicVariables::StringMap arguments;
    std::string workingFolder, applicationPath, gameDataPath, saveDataPath;
    int32_t width = 0;
    // The hook reads the settings while ProcessMain is still inside the boot, so the values come
    // from the running process.
    m_engine->m_onBoot = [&] {
        const CDynamicVariables& settings = *CDynamicVariables::GetInstance();
        // GetStringMap also returns false on success.
        ASSERT_FALSE(settings.GetStringMap("ApplicationArguments", arguments));
        applicationPath = settings.GetString("ApplicationPath");
        gameDataPath = settings.GetString("GameDataPath");
        saveDataPath = settings.GetString("SaveDataPath");
        width = settings.GetInt("ini.Width");
        workingFolder = std::filesystem::current_path().string();
    };
    // The working folder is moved to / first, so the later check shows that ProcessMain changes it
    // to the program's folder.
    std::filesystem::current_path("/");
    EXPECT_EQ(ProcessMain("-fsr \"a b\"", 1), 0);
    // The switch fsr takes the quoted "a b" as its value.
    EXPECT_EQ(arguments, (CDynamicVariables::StringMap{{"fsr", "a b"}}));
    EXPECT_EQ(applicationPath, program);
    EXPECT_EQ(gameDataPath, folder);
    // With no save path configured, the save folder is the game folder.
    EXPECT_EQ(saveDataPath, folder);
    EXPECT_EQ(workingFolder, folder);
    EXPECT_EQ(width, 800);
    // A single update runs before the quit status ends the loop.
    EXPECT_EQ(m_engine->m_updates, 1);
}

}  // namespace
}  // namespace velmora
