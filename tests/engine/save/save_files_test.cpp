// Save and Load of the slot, global and system files on a booted engine.
#include <gtest/gtest.h>
#include <lua.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "allocation_refusal.h"
#include "child_process.h"
#include "platform/termination_signals.h"
#include "resources/pack_writer.h"
#include "resources/replacing_file.h"
#include "engine/save/save_fixture.h"

namespace velmora::test {
namespace {

TEST_F(SaveTest, GlobalAndSystemVariablesComeBackAtTheNextBoot) {
    ASSERT_TRUE(BootStopped("stop\n"));
    Variables().SetString("g.name", "ゆき");
    Variables().SetInt("s.volume", 700);
    Variables().SetInt("plain", 5);
    Saves().Save("", false, false);  // dirty: the global files are written
    EXPECT_FALSE(Variables().IsGlobalChanged());
    EXPECT_EQ(m_folder.List("save"), "saveg.dat;system.dat;");
    ResetEngine();
    ASSERT_TRUE(BootStopped("stop\n"));
    EXPECT_EQ(Variables().GetString("g.name"), "ゆき");
    EXPECT_EQ(Variables().GetString("s.volume"), "700");
    EXPECT_EQ(Variables().Find("plain"), nullptr);
    EXPECT_FALSE(Variables().IsGlobalChanged());  // stored values are no change
}

// Lua raising an error outside any protected call (an engine fault) ends the
// game by its close path: the close's saves (as the main window sets them)
// run once, then the process ends with status 1. Failing inside those saves
// ends it at once: no second save writes what came after the first.
TEST_F(SaveTest, LuaFailingOutsideAnyProtectedCallEndsThroughTheCloseSavesOnce) {
    const struct {
        const char* name;
        bool inTheSaves;
    } kCases[] = {{"in a frame", false}, {"in the close's saves", true}};
    GTEST_FLAG_SET(death_test_style, "fast");  // the child writes into this test's folder
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ResetEngine();
        ASSERT_TRUE(BootStopped("stop\n"));
        lua_State* state = Engine().GetLua().GetState();
        const auto fail = [state] {
            lua_pushliteral(state, "boom");
            lua_error(state);
        };
        EXPECT_EXIT(
            {
                platform::SetCloseSaves([&] {
                    Variables().SetString("g.kept", c.name);
                    Saves().Save("", true, true);
                    Variables().SetString("g.kept", "after the close's saves");
                    if (c.inTheSaves) fail();
                });
                fail();
            },
            testing::ExitedWithCode(1), "");
        ResetEngine();
        ASSERT_TRUE(BootStopped("stop\n"));
        EXPECT_EQ(Variables().GetString("g.kept"), c.name);
    }
}

TEST_F(SaveTest, NothingDirtyAndNoNameWritesNothing) {
    ASSERT_TRUE(BootStopped("stop\n"));
    Variables().ClearGlobalChanged();
    Saves().Save("", true, false);
    EXPECT_FALSE(m_folder.Exists("save"));
}

TEST_F(SaveTest, ReadMarksAreReplacedOnlyWhenTheFileHasThem) {
    ASSERT_TRUE(BootStopped("stop\n"));
    const CSaveData::ReadMarks marks = {{"a.iet", {1, 5}}, {"b.iet", {}}};
    WriteContainer("with.dat", kGlobalSave, [&](CSerializer& s) {
        CSaveData::WriteReadMarks(marks, s);
        s.MarkField(2, false);
        s.WriteInt32(1);
        s.WriteString("g.x");
        s.WriteString("1");
    });
    WriteContainer("without.dat", kGlobalSave, [&](CSerializer& s) {
        s.MarkField(2, false);
        s.WriteInt32(1);
        s.WriteString("g.y");
        s.WriteString("2");
    });
    ASSERT_FALSE(Saves().Load("with.dat", false));
    ASSERT_FALSE(Saves().Load("without.dat", false));
    EXPECT_EQ(Variables().GetString("g.x"), "1");  // nothing is erased
    EXPECT_EQ(Variables().GetString("g.y"), "2");
    Saves().Save("", false, true);
    CSerializer reader;
    char kind = 0;
    ASSERT_TRUE(OpenContainer("saveg.dat", reader, kind));
    EXPECT_EQ(kind, kGlobalSave);
    CSaveData::ReadMarks saved;
    ASSERT_FALSE(CSaveData::ReadReadMarks(saved, reader));
    EXPECT_EQ(saved, marks);
}

// The engine writes only "g." names to the global file and "s." names to the
// system file; one made elsewhere, under any name, sets no other variable.
TEST_F(SaveTest, AGlobalOrSystemFileSetsOnlyTheVariablesOfItsKind) {
    ASSERT_TRUE(BootStopped("stop\n"));
    const auto variables = [](uint32_t field) {
        return [field](CSerializer& s) {
            s.MarkField(field, false);
            s.WriteInt32(4);
            for (const char* name : {"g.a", "s.b", "plain", "t.c"}) {
                s.WriteString(name);
                s.WriteString(name);
            }
        };
    };
    WriteContainer("slot1.dat", kGlobalSave, variables(2));
    WriteContainer("system.dat", kSystemSave, variables(1));
    ASSERT_FALSE(Saves().Load("slot1.dat", false));
    EXPECT_EQ(Variables().GetString("g.a"), "g.a");
    EXPECT_EQ(Variables().Find("s.b"), nullptr);
    ASSERT_FALSE(Saves().Load("system.dat", false));
    EXPECT_EQ(Variables().GetString("s.b"), "s.b");
    for (const char* other : {"plain", "t.c"}) EXPECT_EQ(Variables().Find(other), nullptr) << other;
}

TEST_F(SaveTest, ASaveInThePacksIsFoundAndAnUnknownKindReadsNothing) {
    WriteContainer("packed.dat", kSystemSave, [](CSerializer& s) {
        s.MarkField(1, false);
        s.WriteInt32(1);
        s.WriteString("s.from");
        s.WriteString("pack");
    });
    m_folder.Write("root.pfs", MakeTestPack({{"packed.dat", SaveFile("packed.dat")}}, PackLayout{}));
    std::filesystem::remove(m_folder.Path() + "/save/packed.dat");
    ASSERT_TRUE(BootStopped("stop\n"));
    EXPECT_FALSE(Saves().Load("packed.dat", false));
    EXPECT_EQ(Variables().GetString("s.from"), "pack");
    WriteContainer("other.dat", 'Q', [](CSerializer& s) { s.WriteString("s.from", 1); });
    EXPECT_FALSE(Saves().Load("other.dat", false));
    EXPECT_EQ(Variables().GetString("s.from"), "pack");
    EXPECT_TRUE(Saves().Load("missing.dat", false));
    EXPECT_TRUE(Saves().Load("../packed.dat", false));
}

TEST_F(SaveTest, NoSaveWritesNothingButRunsTheHookAndClearsTheFlag) {
    CDynamicVariables::GetInstance()->SetBool("ini.NoSave", true);
    ASSERT_TRUE(BootStopped("stop\n"));
    ASSERT_FALSE(Engine().GetLua().DoString("saved = '' function hook(e, t) saved = t.file end"));
    Engine().SetHookName(LuaHook::kOnSave, "hook");
    Variables().SetInt("g.a", 1);
    Saves().Save("slot.dat", true, true);
    EXPECT_FALSE(m_folder.Exists("save"));
    EXPECT_FALSE(Variables().IsGlobalChanged());
    ASSERT_FALSE(Engine().GetLua().DoString("assert(saved == 'slot.dat')")) << Engine().GetLua().m_response;
}

TEST_F(SaveTest, AFailingHookIsLoggedOnceAndForgotten) {
    ASSERT_TRUE(BootStopped("stop\n"));
    ASSERT_FALSE(Engine().GetLua().DoString("function bad(t) error('no') end"));
    Engine().SetHookName(LuaHook::kOnSave, "bad");
    NewLog();
    Saves().Save("slot.dat", true, false);
    EXPECT_NE(NewLog().find("[Lua] onSave bad: "), std::string::npos);
    EXPECT_EQ(Engine().GetHookName(LuaHook::kOnSave), "");
    EXPECT_TRUE(m_folder.Exists("save/slot.dat"));  // the save goes on
}

TEST_F(SaveTest, AFailedWriteIsLoggedAndKeepsTheOldFile) {
    ASSERT_TRUE(BootStopped("stop\n"));
    m_folder.Write("save/slot.dat/keep", "x");  // a folder where the file should go
    NewLog();
    Saves().Save("slot.dat", true, false);
    EXPECT_NE(NewLog().find("slot.dat: the save file could not be written"), std::string::npos);
    EXPECT_EQ(m_folder.List("save"), "slot.dat;");
    Saves().Save("../out.dat", true, false);  // never outside the save folder
    EXPECT_FALSE(m_folder.Exists("out.dat"));
}

// A save whose memory cannot be had fails as a full disk does, each file on
// its own: the slot's refusal is logged, keeps the old slot and is what the
// script is told, while the global and system files take the new values.
// The slot's serializer starts at the size of the largest body written
// before, so that a save which once fitted is refused from its first chunk.
TEST_F(SaveTest, ASaveWithoutMemoryKeepsTheOldSlotAndWritesTheOthers) {
    if (!AllocationsCanBeRefused()) GTEST_SKIP() << "a sanitizer's allocator stands before the refusal";
    ASSERT_TRUE(BootStopped("stop\n"));
    Variables().SetString("big", std::string(300000, 'x'));  // four of them make a body above a megabyte
    for (const char* name : {"big2", "big3", "big4"}) Variables().SetString(name, Variables().GetString("big"));
    ASSERT_FALSE(Saves().Save("slot.dat", true, true));
    const std::string old = SaveFile("slot.dat");
    Variables().SetString("g.kept", "after");
    Variables().SetInt("s.kept", 7);
    NewLog();
    {
        ScopedAllocationRefusal shortage(1 << 20);
        EXPECT_TRUE(Saves().Save("slot.dat", true, true));
    }
    EXPECT_NE(NewLog().find("slot.dat: the save file could not be written, since there was not enough memory for it; "
                            "the old one is kept."),
              std::string::npos);
    EXPECT_EQ(Saves().GetLastFailure(), "there was not enough memory for it");
    EXPECT_EQ(SaveFile("slot.dat"), old);
    EXPECT_EQ(m_folder.List("save"), "saveg.dat;slot.dat;system.dat;");  // no temporary left
    ResetEngine();
    ASSERT_TRUE(BootStopped("stop\n"));
    EXPECT_EQ(Variables().GetString("g.kept"), "after");
    EXPECT_EQ(Variables().GetString("s.kept"), "7");
}

// The small global and system files are written before the slot: a game
// that ends while it writes its slot (a power cut, a second signal; here
// the signal of a limit on file sizes, which the engine otherwise ignores)
// keeps its global progress.
TEST_F(SaveTest, AGameEndedWhileItWritesItsSlotKeepsItsGlobalProgress) {
    ASSERT_TRUE(BootStopped("stop\n"));
    std::string noise(300000, ' ');  // no compression makes it small
    unsigned seed = 1;
    for (char& c : noise) c = static_cast<char>('0' + rand_r(&seed) % 64);
    Variables().SetString("big", noise);
    Variables().SetString("g.kept", "after");
    Variables().SetInt("s.kept", 7);
    const std::string end = RunInChild([this] {
        std::signal(SIGXFSZ, SIG_DFL);
        if (!LimitFileSize(64 * 1024)) return 2;
        (void)Saves().Save("slot.dat", true, true);
        return 3;  // the slot fitted
    });
    EXPECT_EQ(end, "signal " + std::to_string(SIGXFSZ));
    ResetEngine();
    ASSERT_TRUE(BootStopped("stop\n"));
    EXPECT_EQ(Variables().GetString("g.kept"), "after");
    EXPECT_EQ(Variables().GetString("s.kept"), "7");
}

// A load whose memory cannot be had is refused as a damaged file is, before
// anything of the game is touched, and the game goes on as it was; with the
// memory back, the same file loads. The load is the tag's, which looks at the
// file first to see whether it must wait for the game's scripts. The block
// lacking is the save's body (a megabyte of variables) or the script its
// position lies in, which the load reads again to check it (a script of a
// megabyte), which a jump too refuses with the true reason.
TEST_F(SaveTest, ALoadWithoutMemoryIsRefusedAndTheGameGoesOnAsItWas) {
    if (!AllocationsCanBeRefused()) GTEST_SKIP() << "a sanitizer's allocator stands before the refusal";
    CScriptBlock load = Tag("load", {{"file", "slot.dat"}});
    for (const bool largeBody : {true, false}) {
        SCOPED_TRACE(largeBody ? "a large body" : "a large script");
        ResetEngine();
        ASSERT_TRUE(BootStopped(largeBody ? "stop\n" : "stop\n;" + std::string(1 << 20, 'x') + "\n"));
        if (largeBody) {
            Variables().SetString("big", std::string(300000, 'x'));  // four of them make a body above a megabyte
            for (const char* name : {"big2", "big3", "big4"}) Variables().SetString(name, Variables().GetString("big"));
        }
        Variables().SetInt("kept", 1);
        ASSERT_FALSE(Saves().Save("slot.dat", true, true));
        Variables().SetInt("kept", 2);
        NewLog();
        {
            ScopedAllocationRefusal shortage(1 << 20);
            Engine().TagLoad(load, false);
        }
        EXPECT_NE(NewLog().find(largeBody ? "slot.dat: the save file was not loaded, since there is not enough "
                                            "memory to read it; the game goes on as it was."
                                          : "slot.dat: the save file was not loaded, since there is not enough "
                                            "memory to read \"main.iet\", a script it names; the game goes on as "
                                            "it was."),
                  std::string::npos);
        EXPECT_EQ(Variables().GetString("kept"), "2");
        Engine().TagLoad(load, false);
        EXPECT_EQ(Variables().GetString("kept"), "1");
    }
    // A jump to such a script is refused with the same reason.
    Write("other.iet", "stop\n;" + std::string(1 << 20, 'x') + "\n");
    NewLog();
    {
        ScopedAllocationRefusal shortage(1 << 20);
        EXPECT_TRUE(Engine().Jump("other.iet", ""));
    }
    EXPECT_EQ(NewLog(), "other.iet: the script is not loaded, since there is not enough memory to read it\n");
}

// The global file, whole but larger than the memory left at the start, is
// not loaded, and not written over either: the run's own takes its place
// and it is kept beside, so that none of the player's progress is lost.
TEST_F(SaveTest, AGlobalFileWithoutMemoryIsSetAsideNotWrittenOver) {
    if (!AllocationsCanBeRefused()) GTEST_SKIP() << "a sanitizer's allocator stands before the refusal";
    ASSERT_TRUE(BootStopped("stop\n"));
    Variables().SetString("g.progress", std::string(1 << 20, 'x'));  // a body above a megabyte
    ASSERT_FALSE(Saves().Save("", false, true));
    const std::string global = SaveFile("saveg.dat");
    ResetEngine();
    {
        ScopedAllocationRefusal shortage(1 << 20);
        ASSERT_TRUE(BootStopped("stop\n"));
    }
    EXPECT_EQ(NewLog(), "saveg.dat: the save file was not loaded, since there is not enough memory to read it; the "
                        "game goes on as it was.\n");
    Variables().SetInt("g.later", 1);
    ASSERT_FALSE(Saves().Save("", false, true));
    EXPECT_EQ(NewLog(), "saveg.dat: the file was not loaded, so it is kept as saveg.dat.not-loaded, and this run "
                        "writes its own.\n");
    EXPECT_TRUE(SaveFile("saveg.dat.not-loaded") == global);  // the same bytes
    ResetEngine();
    ASSERT_TRUE(BootStopped("stop\n"));
    EXPECT_EQ(Variables().GetString("g.later"), "1");
}

// A Lua string reaches the save whole: "a\0b.dat" is refused for its NUL,
// never written as "a".
TEST_F(SaveTest, ANameFromLuaWithANulIsRefusedWhole) {
    ASSERT_TRUE(BootStopped("stop\n"));
    NewLog();
    RunWithEngine("e:tag({'save', file = 'a\\0b.dat'})");
    EXPECT_NE(NewLog().find("the save file could not be written, since its name holds the control character 0x00"),
              std::string::npos);
    EXPECT_EQ(m_folder.List("save"), "saveg.dat;system.dat;");  // the forced global and system files only
}

TEST_F(SaveTest, ASlotCannotTakeTheNameOfTheGlobalOrSystemFile) {
    ASSERT_TRUE(BootStopped("stop\n"));
    Variables().SetString("g.kept", "yes");
    Saves().Save("", false, true);
    const std::string global = SaveFile("saveg.dat");
    for (const char* name : {"saveg.dat", "SYSTEM.DAT", "./saveg.dat", ".\\System.Dat"}) {
        SCOPED_TRACE(name);
        NewLog();
        EXPECT_TRUE(Saves().Save(name, true, false));
        EXPECT_NE(NewLog().find("a slot save cannot take the name of the global or system file"), std::string::npos);
        EXPECT_EQ(SaveFile("saveg.dat"), global);  // no slot was written over it
        CSerializer reader;
        char kind = 0;
        ASSERT_TRUE(OpenContainer("system.dat", reader, kind));
        EXPECT_EQ(kind, kSystemSave);
    }
    EXPECT_FALSE(Saves().Save("sub/saveg.dat", true, false));  // another folder's file of that name is a slot
}

TEST_F(SaveTest, AFailedSaveIsShownToThePlayerAndToTheScript) {
    ASSERT_TRUE(BootStopped("stop\n"));
    m_folder.Write("save/slot.dat/keep", "x");       // a folder where the file should go
    m_folder.Write("save/autosave.dat/keep", "x");
    const auto shown = [](const std::function<void()>& save) {
        testing::internal::CaptureStderr();
        save();
        return testing::internal::GetCapturedStderr().find("セーブデータを書き込めませんでした") != std::string::npos;
    };
    // The engine's own saves tell once; the ones the player asks for, every time.
    EXPECT_TRUE(shown([this] { EXPECT_TRUE(Saves().Save("autosave.dat", false, false)); }));
    EXPECT_FALSE(shown([this] { EXPECT_TRUE(Saves().Save("autosave.dat", false, false)); }));
    EXPECT_TRUE(shown([this] { EXPECT_TRUE(Saves().Save("slot.dat", true, true)); }));
    EXPECT_FALSE(shown([this] { EXPECT_FALSE(Saves().Save("other.dat", false, false)); }));
    EXPECT_TRUE(shown([this] { EXPECT_TRUE(Saves().Save("autosave.dat", false, false)); }));  // failing anew
    // The save tag reports it as its error.
    NewLog();
    CScriptBlock tag("save");
    tag.SetAttribute("file", "slot.dat");
    (void)shown([&] { Engine().ExecuteTag(tag, false); });
    EXPECT_NE(NewLog().find("[save file=\"slot.dat\"] セーブデータの書き込みに失敗しました。"), std::string::npos);
}

TEST_F(SaveTest, LeftoverTemporariesGoWhenTheFolderIsFirstWritten) {
    ASSERT_TRUE(BootStopped("stop\n"));
    const std::string old = "save/slot.dat.Ab12Cd.tmp";  // a save killed while it wrote
    for (const char* name : {"save/slot.dat.Ab12Cd.tmp", "save/fresh.dat.Zz99yy.tmp", "save/app.config",
                             "save/data.sqlite", "save/notes.Ab12Cd.txt", "save/sub/deep.dat.Ab12Cd.tmp"})
        m_folder.Write(name, "x");
    const auto age = [this](const std::string& name, int seconds) {
        const auto path = m_folder.Path() + "/" + name;
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::seconds(seconds));
    };
    age(old, kLeftoverTemporaryAge + 5);
    age("save/sub/deep.dat.Ab12Cd.tmp", kLeftoverTemporaryAge + 5);
    age("save/app.config", 3600);
    Saves().Save("", false, true);
    // Only the old temporary of this folder: a fresh one may be a save under way.
    EXPECT_EQ(m_folder.List("save"),
              "app.config;data.sqlite;fresh.dat.Zz99yy.tmp;notes.Ab12Cd.txt;saveg.dat;sub;system.dat;");
    EXPECT_TRUE(m_folder.Exists("save/sub/deep.dat.Ab12Cd.tmp"));
}

}  // namespace
}  // namespace velmora::test
