#include "resources/replacing_file.h"

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "child_process.h"
#include "platform/file_system.h"
#include "platform/termination_signals.h"
#include "resources/file.h"
#include "resources/host_path.h"
#include "resources/string_helpers.h"
#include "temp_folder.h"

namespace velmora {
namespace {

TEST(ReplacingFile, TheTargetChangesOnlyWhenTheNewFileIsComplete) {
    TempFolder folder;
    folder.Write("Save/Old.dat", "the old file");
    CReplacingFile file;
    ASSERT_FALSE(file.Open(folder.Path(), "SAVE\\old.dat", kCharsetShiftJis, WrittenBytes::kComposed));  // folders in any case
    ASSERT_FALSE(file.Write("new", 3));
    std::fflush(file.GetStream());
    EXPECT_EQ(folder.Read("Save/Old.dat"), "the old file");  // written beside it meanwhile
    EXPECT_NE(folder.List("Save"), "Old.dat;");
    ASSERT_FALSE(file.Commit());
    EXPECT_EQ(file.GetStream(), nullptr);
    EXPECT_EQ(folder.Read("Save/Old.dat"), "new");
    EXPECT_EQ(folder.List("Save"), "Old.dat;");

    // Discarded, or dropped unfinished: the old file stays whole and nothing is left.
    for (const bool discard : {true, false}) {
        {
            CReplacingFile dropped;
            ASSERT_FALSE(dropped.Open(folder.Path(), "Save/Old.dat", kCharsetUtf8, WrittenBytes::kComposed));
            ASSERT_FALSE(dropped.Write("half", 4));
            if (discard) dropped.Discard();
        }
        EXPECT_EQ(folder.Read("Save/Old.dat"), "new");
        EXPECT_EQ(folder.List("Save"), "Old.dat;");
    }

    // A new file in new folders.
    CReplacingFile fresh;
    ASSERT_FALSE(fresh.Open(folder.Path(), "a/b/new.dat", kCharsetUtf8, WrittenBytes::kComposed));
    ASSERT_FALSE(fresh.Commit());
    EXPECT_TRUE(folder.Exists("a/b/new.dat"));
}

// Each piece written beats the termination watchdog's heart: a long file
// written piece by piece on the main thread after a termination signal
// (a save of tens of megabytes, compressed as it goes) is finished, not
// ended by the watchdog as a stuck main thread would be. The pieces come
// slower than any disk gives them, and far faster than the watchdog's delay.
TEST(ReplacingFile, EachPieceWrittenTellsTheWatchdogThatTheMainThreadWorks) {
    TempFolder folder;
    const std::string end = RunInChild([&folder] {
        platform::InstallTerminationSignals();
        CReplacingFile file;
        if (file.Open(folder.Path(), "long.dat", kCharsetUtf8, WrittenBytes::kComposed)) return 1;
        raise(SIGTERM);  // not taken: only the writing keeps the process alive
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(platform::kAnswerDelay + 700);
        while (std::chrono::steady_clock::now() < until) {
            if (file.Write("piece", 5)) return 2;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return file.Commit() ? 3 : 0;
    });
    EXPECT_EQ(end, "exit 0");
    EXPECT_TRUE(folder.Exists("long.dat"));
}

TEST(ReplacingFile, AFailedOrDroppedWriteLeavesNothingItMade) {
    TempFolder folder;
    folder.Write("dir.d/keep.txt", "keep");
    CReplacingFile file;
    ASSERT_FALSE(file.Open(folder.Path(), "dir.d", kCharsetUtf8, WrittenBytes::kComposed));  // a folder cannot be replaced by a file
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(file.GetFailure(), "it could not be put in place (Is a directory)");
    EXPECT_EQ(folder.Read("dir.d/keep.txt"), "keep");
    EXPECT_EQ(folder.List(""), "dir.d;");
    EXPECT_TRUE(file.Commit());  // nothing open
    EXPECT_TRUE(file.Open(folder.Path(), "dir.d/keep.txt/x.dat", kCharsetUtf8, WrittenBytes::kComposed));  // through a file
    EXPECT_EQ(file.GetFailure(), "it could not be created (Not a directory)");

    // The folders a write made go with it when it is not put in place.
    for (const bool discard : {true, false}) {
        CReplacingFile dropped;
        ASSERT_FALSE(dropped.Open(folder.Path(), "new/deeper/x.dat", kCharsetUtf8, WrittenBytes::kComposed));
        EXPECT_TRUE(folder.Exists("new/deeper"));
        if (discard) dropped.Discard();  // else dropped unfinished
    }
    EXPECT_FALSE(folder.Exists("new"));

    // A folder that was there before stays, also when empty.
    std::filesystem::create_directories(folder.Path() + "/empty.d");
    {
        CReplacingFile dropped;
        ASSERT_FALSE(dropped.Open(folder.Path(), "empty.d/made/x.dat", kCharsetUtf8, WrittenBytes::kComposed));
    }
    EXPECT_EQ(folder.List("empty.d"), "");

    // A write refused: nothing at all, not even a parent folder.
    {
        CReplacingFile refused;
        EXPECT_TRUE(refused.Open(folder.Path(), "made/x.iet", kCharsetUtf8, WrittenBytes::kComposed));
    }
    EXPECT_FALSE(folder.Exists("made"));
}

// Every kind of name the check refuses, through the one writer, in a
// folder that holds nothing: nothing appears, and the reason is said. The
// names a pack could take are refused to bytes from outside alone.
TEST(ReplacingFile, RefusesEveryNameNoWriterMayTake) {
    TempFolder folder;
    const std::string programName = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    const std::string longName(platform::kMaxNameBytes - 3, 'n');
    std::string deepPath;
    for (int i = 0; i < 2100; ++i) deepPath += "d/";
    const struct {
        std::string name;
        const char* why;
        bool composedMay = false;  // the engine's own files may take the name
    } kCases[] = {
        {"../x.dat", "its name leaves the folder it belongs to"},
        {"/x.dat", "its name leaves the folder it belongs to"},
        {std::string("a\0b.dat", 7), "its name holds the control character 0x00"},
        {"a\nb.dat", "its name holds the control character 0x0A"},
        {"a\x7f.dat", "its name holds the control character 0x7F"},
        {"x.iet.", "its name ends in a dot or a blank, which Windows file systems drop, making it another name"},
        {"x.iet ", "its name ends in a dot or a blank, which Windows file systems drop, making it another name"},
        {"sub/", "its name names a folder, not a file"},
        {"sub/.", "its name names a folder, not a file"},
        {longName + ".png", "its name is longer than the 255 bytes a file name may have"},
        {deepPath + "x.dat", "its path is longer than the 4095 bytes a path may have"},
        {"main.iet", "the engine would run it as a tag script"},
        {"Sub\\MACRO.IET", "the engine would run it as a tag script"},
        {"system.ini", "the engine reads its settings from a file of this name"},
        {"Tag.Ini", "the engine reads its settings from a file of this name"},
        {"root.pfs", "the engine would mount it as a pack"},
        {"bgm.PFS", "the engine would mount it as a pack"},
        {"velmora.pfs.000", "the engine would mount it as a patch pack", true},
        {"velmora.999", "the engine would mount it as a patch pack", true},
        {"bgm", "the engine would mount a file without an extension as a folder pack", true},
        {"data/image", "the engine would mount a file without an extension as a folder pack", true},
        {programName, "it is the program itself"},
        {"x.dll", "the engine would load it as a plug-in library"},
        {"libx.so", "the engine would load it as a plug-in library"},
        {"libx.so.1", "the engine would load it as a plug-in library"},
        {"libx.so.1.2.3", "the engine would load it as a plug-in library"},
        {"x.lua", "Lua's include would run it"},
        {"lua/Init.LUA", "Lua's include would run it"},
        {"Save-Signing.KEY", "the engine keeps the player's save key, and what it knows of their saves, under this name"},
        {"save-signing.known", "the engine keeps the player's save key, and what it knows of their saves, under this name"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckWrittenName(folder.Path(), c.name, kCharsetUtf8, WrittenBytes::kFromOutside), c.why);
        EXPECT_EQ(CheckWrittenName(folder.Path(), c.name, kCharsetUtf8, WrittenBytes::kComposed),
                  c.composedMay ? "" : c.why);
        CReplacingFile file;
        EXPECT_TRUE(file.Open(folder.Path(), c.name, kCharsetUtf8, WrittenBytes::kFromOutside));
        EXPECT_EQ(file.GetFailure(), c.why);
        EXPECT_EQ(folder.List(""), "");
    }
    EXPECT_STREQ(WrittenNameMessage("../x.dat", kCharsetUtf8), "保存先のファイル名がフォルダの外を指しています");
    EXPECT_STREQ(WrittenNameMessage("x.iet", kCharsetUtf8), "保存先のファイル名は使えません");

    // Names close to those are data, and so is the longest name the host takes:
    // its temporary name is cut to fit.
    for (const std::string& name : {std::string("a.iet.dat"), std::string("x.pfs.1"), std::string("x.1000"),
                                    std::string("libso.dat"), std::string("system.ini.bak"), std::string("v1.2"),
                                    std::string(platform::kMaxNameBytes - 4, 'n') + ".dat"}) {
        SCOPED_TRACE(name);
        CReplacingFile file;
        ASSERT_FALSE(file.Open(folder.Path(), name, kCharsetUtf8, WrittenBytes::kFromOutside)) << file.GetFailure();
        ASSERT_FALSE(file.Write("data", 4));
        ASSERT_FALSE(file.Commit()) << file.GetFailure();
        EXPECT_EQ(folder.Read(name), "data");
    }
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

TEST(ReplacingFile, AFolderLinkedOutOfItsFolderTakesNoWrite) {
    TempFolder folder;
    folder.Write("save/keep.dat", "keep");
    folder.Write("outside/there.txt", "there");
    folder.Write("save/inner/here.txt", "here");
    const std::string save = folder.Path() + "/save";
    std::filesystem::create_directory_symlink(folder.Path() + "/outside", save + "/outlink");
    std::filesystem::create_directory_symlink(save + "/inner", save + "/inlink");
    std::filesystem::create_directory_symlink(folder.Path() + "/nowhere", save + "/deadlink");
    const struct {
        const char* name;
        bool refused;
    } kCases[] = {
        {"outlink/outside.dat", true},
        {"OUTLINK/outside.dat", true},  // found in any case
        {"outlink/new/deeper/x.dat", true},  // no folder made out there either
        {"deadlink/x.dat", true},           // where it leads cannot be told
        {"inlink/fine.dat", false},         // a link that stays inside is a folder like any
        {"inner/fine2.dat", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CReplacingFile file;
        EXPECT_EQ(file.Open(save, c.name, kCharsetUtf8, WrittenBytes::kComposed), c.refused);
        if (c.refused) {
            EXPECT_NE(file.GetFailure().find("symbolic link that leads outside"), std::string::npos) << file.GetFailure();
        } else {
            EXPECT_FALSE(file.Commit());
        }
    }
    EXPECT_EQ(folder.List("outside"), "there.txt;");
    EXPECT_FALSE(folder.Exists("nowhere"));
    // A folder that is not there yet (a save folder before the first save) is made inside.
    CReplacingFile first;
    ASSERT_FALSE(first.Open(folder.Path() + "/fresh/saves", "slot.dat", kCharsetUtf8, WrittenBytes::kComposed)) << first.GetFailure();
    EXPECT_FALSE(first.Commit());
    EXPECT_TRUE(folder.Exists("fresh/saves/slot.dat"));
    EXPECT_TRUE(folder.Exists("save/inner/fine.dat"));
    EXPECT_TRUE(folder.Exists("save/inner/fine2.dat"));
}

// A game folder whose own name holds '\' (a character of a name on Linux):
// the writes and reads of the game's names stay in it, whatever the '\'
// would make of the folder if it were a separator.
TEST(ReplacingFile, AGameFolderNamedWithBackslashesKeepsItsFiles) {
    for (const char* name : {"back\\slash", "q\\..\\..\\escaped"}) {
        SCOPED_TRACE(name);
        TempFolder root;
        const std::string game = root.Path() + "/a/b/" + name;
        std::filesystem::create_directories(game);
        AddHostFolder(game);
        for (const int32_t charset : {kCharsetUtf8, kCharsetShiftJis}) {
            CReplacingFile file;
            ASSERT_FALSE(file.Open(game, "save\\slot.dat", charset, WrittenBytes::kComposed)) << file.GetFailure();
            ASSERT_FALSE(file.Write("kept", 4));
            ASSERT_FALSE(file.Commit()) << file.GetFailure();
        }
        EXPECT_EQ(root.Read(std::string("a/b/") + name + "/save/slot.dat"), "kept");
        EXPECT_EQ(root.List(""), "a;");
        EXPECT_EQ(root.List("a"), "b;");
        EXPECT_EQ(root.List("a/b"), std::string(name) + ";");
        CFile read;
        EXPECT_FALSE(read.Open(game + "\\save\\slot.dat"));
        EXPECT_TRUE(read.IsInsideFolder(game));
        std::string failure;
        EXPECT_FALSE(RemoveFileInFolder(game, "save/slot.dat", kCharsetUtf8, failure)) << failure;
        EXPECT_EQ(root.List(std::string("a/b/") + name + "/save"), "");
        ForgetHostFolders();
    }
}

// A folder not made yet whose path climbs back up with ".." would lead out of
// itself once made: nothing is written, and no folder is made.
TEST(ReplacingFile, AFolderToBeMadeThatClimbsOutTakesNoWrite) {
    TempFolder root;
    std::filesystem::create_directories(root.Path() + "/game");
    CReplacingFile file;
    EXPECT_TRUE(file.Open(root.Path() + "/game/new/../..", "x.dat", kCharsetUtf8, WrittenBytes::kComposed));
    EXPECT_EQ(root.List(""), "game;");
    EXPECT_EQ(root.List("game"), "");
}

}  // namespace
}  // namespace velmora
