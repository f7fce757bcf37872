// A load replays only what the engine records: saves that hold anything else
// in any of their records, more than a load takes, or an index larger than
// their body are refused whole before anything changes; the tags acting
// beyond the scene that the game's own scripts hold still come back.
#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "engine/caret.h"
#include "engine/save/replay_check.h"
#include "engine/save/save_fixture.h"
#include "platform/termination_signals.h"
#include "sound/sound_manager.h"
#include "stage/stage.h"
#include "text/back_log.h"

namespace velmora::test {
namespace {

CScriptBlock Block(const std::string& name, std::vector<std::pair<std::string, std::string>> attributes = {}) {
    CScriptBlock tag(name, 1);
    for (auto& [key, value] : attributes) tag.SetAttribute(key, value);
    return tag;
}

std::string Little(uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

class ReplayCheckTest : public SaveTest {
protected:
    void SetUp() override { ASSERT_TRUE(BootStopped("[stop]\n")); }
    // Saves the engine as it is after change, puts the state back to something
    // else, and loads: the load must be refused with reason and change nothing.
    void ExpectRefused(const std::string& name, const std::function<void()>& change, const std::string& reason) {
        SCOPED_TRACE(name);
        ResetEngine();
        ASSERT_TRUE(BootStopped("[stop]\n"));
        change();
        Saves().Save(name, true, false);
        FromElsewhere(name);  // the player's own saves are not held to these lists
        ExpectLoadRefused(name, reason);
    }
    void ExpectLoadRefused(const std::string& name, const std::string& reason) {
        ResetEngine();
        ASSERT_TRUE(BootStopped("[stop]\n"));
        Variables().SetString("local", "now");
        const std::string before = Record();
        NewLog();
        EXPECT_TRUE(Saves().Load(name, false));
        const std::string log = NewLog();
        EXPECT_NE(log.find(name + ": the save file was not loaded, since " + reason), std::string::npos) << log;
        EXPECT_EQ(Record(), before);  // nothing of the game changed
    }
};

TEST_F(ReplayCheckTest, ATagTheEngineNeverRecordsThereRefusesTheWholeSave) {
    const std::string unrecorded = "it holds a tag the engine never records there (";
    const std::string beyond = "it holds a tag acting beyond the scene that the game's scripts do not hold as written (";
    const struct {
        const char* name;
        std::function<void(CVelmora&, CSaveData&)> change;
        std::string reason;
    } kCases[] = {
        {"page.dat",
         [](CVelmora&, CSaveData& s) { s.GetPageTags()["msg"] = {Block("print"), Block("debug", {{"server", "8123"}})}; },
         unrecorded + "\"debug\" in its page tags)"},
        {"prohibit.dat",
         [](CVelmora&, CSaveData& s) {
             s.GetPageStartProhibitTags()["msg"] = Block("file", {{"command", "delete"}, {"target", "main.iet"}});
         },
         unrecorded + "\"file\" in its page-start prohibit tags)"},
        {"layout.dat",
         [](CVelmora&, CSaveData& s) { s.GetPendingLayoutTags()["msg"] = Block("var", {{"name", "g.x"}}); },
         unrecorded + "\"var\" in its pending layout tags)"},
        {"layer.dat",
         [](CVelmora&, CSaveData& s) {
             s.GetLayerTags()["bg"] = {Block("lyc", {{"id", "bg"}}), Block("openbrowser", {{"url", "http://x/"}})};
         },
         unrecorded + "\"openbrowser\" in its layer tags)"},
        {"self.dat",  // as its music, a load of itself
         [](CVelmora&, CSaveData& s) {
             s.SetMusicPlaying(true);
             s.GetMusicTag() = Block("load", {{"file", "self.dat"}});
         },
         unrecorded + "\"load\" in its music)"},
        {"effect.dat",
         [](CVelmora&, CSaveData& s) { s.GetSoundEffectTags()["e"] = Block("httpget", {{"url", "http://x/"}}); },
         unrecorded + "\"httpget\" in its sound effects)"},
        {"pending.dat",
         [](CVelmora& e, CSaveData&) { e.GetCaret().m_pendingTags.push_back(Block("unison", {{"file", "a.dat"}})); },
         beyond + "\"unison\" in its pending tags)"},
        {"event.dat",
         [](CVelmora& e, CSaveData&) { e.GetModeEvent(CVelmora::kHideIn) = Block("calllua", {{"function", "f"}}); },
         unrecorded + "\"calllua\" in its event blocks)"},
        {"handler.dat",
         [](CVelmora& e, CSaveData&) {
             e.GetPushEvents()[13] = Block("setonpush", {{"key", "13"}, {"handler", "debug"}, {"server", "8123"}});
         },
         beyond + "\"debug\" in its event blocks)"},
        {"link.dat",
         [](CVelmora&, CSaveData& s) {
             s.GetPageTags()["msg"] = {Block("link", {{"handler", "callnative"}, {"module", "x.so"}}), Block("/link")};
         },
         beyond + "\"callnative\" in its page tags)"},
        {"lasting.dat",  // a handler writing a global variable
         [](CVelmora&, CSaveData& s) {
             s.GetLayerTags()["bg"] = {Block("lyc", {{"id", "bg"}}),
                                       Block("setonclick", {{"id", "bg"}, {"handler", "var"}, {"name", "s.x"}})};
         },
         beyond + "\"var\" in its layer tags)"},
        {"backlog.dat",
         [](CVelmora& e, CSaveData&) {
             e.GetBackLog().AddPage(*e.GetStage().GetCurrentTextLayer(), {}, {Block("print"), Block("save")}, true, "");
         },
         unrecorded + "\"save\" in its back-log)"},
        {"videos.dat",
         [](CVelmora&, CSaveData& s) {
             for (size_t i = 0; i <= replay::kMaxVideoLayers; ++i)
                 s.GetLayerTags()["v" + std::to_string(i)] = {Block("video", {{"id", "v" + std::to_string(i)}})};
         },
         "it holds more than 64 video layers"},
        {"layers.dat",
         [](CVelmora&, CSaveData& s) {
             for (size_t i = 0; i <= replay::kMaxMessageLayers; ++i) s.GetPageTags()["m" + std::to_string(i)] = {};
         },
         "it holds more than 256 message layers"},
        {"rectangles.dat",  // three of the largest picture, 8192 x 4096: above the 2^26 pixels of them all
         [](CVelmora&, CSaveData& s) {
             for (const char* id : {"a", "b", "c"})
                 s.GetLayerTags()[id] = {Block("lyc", {{"id", id}, {"width", "8192"}, {"height", "4096"}, {"color", "0"}})};
         },
         "it holds more than 67108864 pixels in the rectangles of its layers"},
        {"effects.dat",  // looping effects, one more than channels play
         [](CVelmora&, CSaveData& s) {
             for (size_t i = 0; i <= CSoundManager::kMaxChannels; ++i)
                 s.GetSoundEffectTags()["e" + std::to_string(i)] = Block("seplay", {{"file", "hum.wav"}, {"loop", "1"}});
         },
         "it holds more than 256 sound effects, more than can play at once"},
        {"many.dat",  // 100,000 of them: each a tag the load would run again
         [](CVelmora&, CSaveData& s) {
             for (int i = 0; i < 100000; ++i)
                 s.GetSoundEffectTags()["e" + std::to_string(i)] = Block("seplay", {{"file", "hum.wav"}, {"loop", "1"}});
         },
         "rebuilding its scene would take more than 32768 tags"},
    };
    for (const auto& c : kCases)
        ExpectRefused(c.name, [&] { c.change(Engine(), Saves()); }, c.reason);
}

TEST_F(ReplayCheckTest, AnIndexOfMillionsOfScopesIsRefusedBeforeAnyIsMade) {
    // 3,000,000 scope records after a body of four bytes, as a 12 MB file could hold 8,000,000.
    constexpr uint32_t kScopes = 3000000;
    std::string body = Little(0);
    body += Little(kScopes);
    for (uint32_t i = 0; i < kScopes; ++i) body += Little(i) + Little(0);
    body += Little(4);
    uLongf size = compressBound(static_cast<uLong>(body.size()));
    std::string packed(size, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(body.data()),
                        static_cast<uLong>(body.size()), 1),
              Z_OK);
    packed.resize(size);
    m_folder.Write("save/index.dat", "BOWS" + Little(kSaveFileVersion) + Little(static_cast<uint32_t>(body.size())) +
                                         packed);
    ExpectLoadRefused("index.dat", "its field index lists more scopes than its body holds");
}

TEST_F(ReplayCheckTest, TagsActingBeyondTheSceneComeBackOnlyAsTheGamesScriptsHoldThem) {
    const char kScript[] =
        "[setonpush key=83 handler=openbrowser url=\"http://example.invalid/\"]\n"
        "[setonpush key=84 handler=var name=f.pressed data=1]\n"
        "[stop]\n";
    ResetEngine();
    ASSERT_TRUE(Boot(kScript));
    Run();
    ASSERT_EQ(Engine().GetPushEvents().size(), 2u);
    Saves().Save("own.dat", true, false);
    Engine().GetPushEvents()[83].SetAttribute("url", "http://elsewhere.invalid/");
    Saves().Save("changed.dat", true, false);
    FromElsewhere("changed.dat");
    NewLog();
    EXPECT_TRUE(Saves().Load("changed.dat", false));
    EXPECT_NE(NewLog().find("changed.dat: the save file was not loaded, since it holds a tag acting beyond the "
                            "scene that the game's scripts do not hold as written (\"openbrowser\" in its event blocks)"),
              std::string::npos);
    EXPECT_FALSE(Saves().Load("own.dat", false));
    EXPECT_EQ(Engine().GetPushEvents().at(83).GetAttribute("url"), "http://example.invalid/");
}

TEST_F(ReplayCheckTest, ReplayedTextIsNotEvaluatedAndASlotSetsNoLastingVariable) {
    Saves().GetPageTags()[""] = {Block("print", {{"data", "$g.made"}})};
    Saves().Save("text.dat", true, false);
    WriteContainer("lasting.dat", kSlotSave, [](CSerializer& s) {
        s.WriteBool(false, 1);
        CCaret caret("main.iet", 0);
        s.SerializeBlock(caret, 3);
        s.WriteUInt32(0, 4);
        s.MarkField(30, true);
        CSerializer::StringMap variables = {{"g.evil", "1"}, {"s.evil", "1"}, {"plain", "2"}};
        s.SerializeStringMap(variables, 2);
        s.EndRecord();
    });
    ResetEngine();
    ASSERT_TRUE(BootStopped("[stop]\n"));
    ASSERT_FALSE(Saves().Load("text.dat", false));
    EXPECT_EQ(Variables().Find("g.made"), nullptr);
    ASSERT_FALSE(Saves().Load("lasting.dat", false));
    EXPECT_EQ(Variables().GetString("plain"), "2");
    EXPECT_EQ(Variables().Find("g.evil"), nullptr);
    EXPECT_EQ(Variables().Find("s.evil"), nullptr);
}

TEST_F(ReplayCheckTest, ALoadAskedForWhileALoadRunsIsRefused) {
    // The game's own onLoad hook loads again: the second load is refused, not recursed into.
    ASSERT_FALSE(Engine().GetLua().DoString("function again(e, t) e:tag{'load', file = t.file} end"));
    Engine().SetHookName(LuaHook::kOnLoad, "again");
    Saves().Save("again.dat", true, false);
    NewLog();
    EXPECT_FALSE(Saves().Load("again.dat", false));
    EXPECT_NE(NewLog().find("again.dat: the save file was not loaded, since a load was still rebuilding its scene"),
              std::string::npos);
}

// A save from elsewhere: what it queues beyond the scene, or as a macro
// call, must be written in one of the game's scripts, read or not.
TEST_F(ReplayCheckTest, AForeignSavesQueuedTagsStandAsWrittenInSomeScriptOfTheGame) {
    const struct {
        const char* written;  // in menu.iet, which the game never reads
        CScriptBlock pending;
        bool loads;
    } kCases[] = {
        {"[save]", Block("save", {{"file", "victim.dat"}}), false},  // no "file" added to a tag that is not an event block
        {"[save file=victim.dat]", Block("save", {{"file", "victim.dat"}}), true},
        {"[load file=\"self.dat\"]", Block("load", {{"file", "self.dat"}}), true},
        {"[calllua function=open_site url=\"http://studio.example/\"]",
         Block("calllua", {{"function", "open_site"}, {"url", "http://attacker.invalid/"}}), false},
        {"[calllua function=open_site url=$site]",
         Block("calllua", {{"function", "open_site"}, {"url", "http://attacker.invalid/"}}), true},
        {"[var system=delete name=f.x]", Block("var", {{"system", "delete"}}), false},
        // A "$" name in a script never becomes a global or system variable that a save names.
        {"[ime varname=$v]", Block("ime", {{"varname", "g.typed"}}), false},
        {"[var name=$n data=1]", Block("var", {{"name", "s.volume"}, {"data", "1"}}), false},
        {"[var name=$n data=1]", Block("var", {{"name", "f.x"}, {"data", "1"}}), true},
        {"[slider var_name=$v]", Block("slider", {{"var_name", "s.volume"}}), false},
        // A macro call and "tag" take literal values only: theirs become script.
        {"[delslot slot=$target]", Block("delslot", {{"slot", "system.ini"}}), false},
        {"[delslot slot=keep.dat]", Block("delslot", {{"slot", "keep.dat"}}), true},
        {"[delslot slot=keep.dat]", Block("delslot", {{"slot", "keep.dat"}, {"more", "1"}}), false},
        {"[tag data=$built]", Block("tag", {{"data", "file,command,delete,target,main.iet"}}), false},
        // The handler an event block queues, with the script's name that the engine gives it.
        {"[setonpush key=9 handler=save]", Block("save", {{"key", "9"}, {"handler", "save"}, {"file", "menu.iet"}}),
         true},
        {"[setonpush key=9 handler=save]", Block("save", {{"key", "9"}, {"handler", "save"}, {"file", "x.dat"}}),
         false},
        {"[link handler=delslot slot=$s]", Block("delslot", {{"handler", "delslot"}, {"slot", "a"}}), false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.written) + " / " + c.pending.ToString());
        ResetEngine();
        Write("macro.iet", "*delslot\n[return]\n");
        Write("menu.iet", std::string("*menu\n") + c.written + "\n");
        ASSERT_TRUE(BootStopped("[macroadd file=macro.iet]\n[stop]\n"));
        Run();
        Engine().GetCaret().m_pendingTags.push_back(c.pending);
        Saves().Save("foreign.dat", true, false);
        FromElsewhere("foreign.dat");
        ResetEngine();
        ASSERT_TRUE(BootStopped("[stop]\n"));
        NewLog();
        EXPECT_EQ(Saves().Load("foreign.dat", false), !c.loads) << NewLog();
    }
}

TEST_F(ReplayCheckTest, AForeignSaveRunsAsWrittenAndCannotLoadAgainNorEndTheGame) {
    Write("menu.iet", "[file command=delete target=\"$slotname\"]\n[load file=self.dat]\n");
    Write("victim.dat", "precious");
    Variables().SetString("slotname", "victim.dat");
    Engine().GetCaret().m_pendingTags = {Block("file", {{"command", "delete"}, {"target", "$slotname"}}),
                                         Block("print", {{"data", "$g.made"}}), Block("load", {{"file", "self.dat"}})};
    Engine().GetCaret().m_status = kStateRun;  // the queue runs at the next frame
    Saves().Save("self.dat", true, false);
    FromElsewhere("self.dat");
    ResetEngine();
    ASSERT_TRUE(BootStopped("[stop]\n"));
    NewLog();
    ASSERT_FALSE(Saves().Load("self.dat", false));
    for (int frame = 0; frame < 6; ++frame) Engine().Update(0);
    const std::string log = NewLog();
    EXPECT_EQ(m_folder.Read("victim.dat"), "precious");  // "$slotname" stays the save's text
    EXPECT_EQ(Variables().Find("g.made"), nullptr);
    EXPECT_NE(log.find("self.dat: the save file was not loaded, since the save loaded before asked for it"),
              std::string::npos) << log;

    // A position with no script would end the game at once.
    Engine().GetCaret() = CCaret("", 0);
    Saves().Save("empty.dat", true, false);
    FromElsewhere("empty.dat");
    ExpectLoadRefused("empty.dat", "its script position names no script");
}

// A load made without waiting for the game's scripts reads them all at once,
// but a close asked for meanwhile stops the reading: the save is refused
// rather than held to the part read, and the close is not held.
TEST_F(ReplayCheckTest, ACloseStopsTheReadingOfTheScriptsAndRefusesASaveFromElsewhere) {
    Write("menu.iet", "*menu\n[save file=victim.dat]\n");
    Engine().GetCaret().m_pendingTags.push_back(Block("save", {{"file", "victim.dat"}}));
    Saves().Save("queued.dat", true, false);
    FromElsewhere("queued.dat");
    ResetEngine();
    ASSERT_TRUE(BootStopped("[stop]\n"));
    NewLog();
    const std::string end = RunInChild([this] {
        platform::RequestTermination();
        if (!Saves().Load("queued.dat", false)) return 1;
        const std::string log = NewLog();
        return log.find("queued.dat: the save file was not loaded, since the game is closing, and the game's "
                        "scripts it is held to were not all read") != std::string::npos
                   ? 0
                   : 2;
    });
    EXPECT_EQ(end, "exit 0");
    EXPECT_FALSE(Saves().Load("queued.dat", false)) << NewLog();  // without a close, menu.iet holds the tag
}

// Each tag of a save from elsewhere is compared only with the script tags of
// its name, each distinct one once, and the comparisons a load makes are
// bounded: a game that calls one macro thousands of times, and a save that
// queues thousands of such calls each matching only late in the list, would
// otherwise hold the game for minutes.
TEST_F(ReplayCheckTest, AForeignSavesComparisonsWithTheScriptsAreBounded) {
    constexpr int kCalls = 3000;  // (3000 * 3000) / 2 comparisons: above the bound
    std::string menu = "*menu\n";
    for (int i = 0; i < kCalls; ++i)
        menu += "[se file=s" + std::to_string(i) + ".wav]\n[save file=slot" + std::to_string(i) + ".dat]\n";
    Write("menu.iet", menu);
    Write("macro.iet", "*se\n[return]\n");
    const auto load = [this](const std::vector<int>& calls) -> bool {
        ResetEngine();
        EXPECT_TRUE(BootStopped("[stop]\n"));
        for (const int i : calls)
            Engine().GetCaret().m_pendingTags.push_back(Block("se", {{"file", "s" + std::to_string(i) + ".wav"}}));
        Saves().Save("many.dat", true, false);
        FromElsewhere("many.dat");
        ResetEngine();
        EXPECT_TRUE(BootStopped("[stop]\n"));
        NewLog();
        return Saves().Load("many.dat", false);
    };
    // The last call of the scripts, queued thousands of times: compared once.
    EXPECT_FALSE(load(std::vector<int>(kCalls, kCalls - 1))) << NewLog();
    // Every call of the scripts, each compared until it is found.
    std::vector<int> every(kCalls);
    for (int i = 0; i < kCalls; ++i) every[i] = i;
    EXPECT_TRUE(load(every));
    EXPECT_NE(NewLog().find("its tags acting beyond the scene would take more than 4194304 comparisons with the "
                            "game's scripts"),
              std::string::npos);
}

// The engine calls the Lua function a hook names with no tag to compare: a
// save from elsewhere may name only what the game has named there itself.
// A save from elsewhere loads, but a hook of it that names a Lua function
// other than the one the game has named there in this run is not taken: the
// game's own stays, and the function is never called.
TEST_F(ReplayCheckTest, AForeignSaveHooksNoLuaFunctionTheGameDidNot) {
    const struct {
        const char* saved;  // onEnterFrame when the save was made
        const char* now;    // as the game set it in the run that loads
        bool foreign;
        const char* after;  // onEnterFrame once loaded
    } kCases[] = {
        {"wipe", "", true, ""},
        {"wipe", "tick", true, "tick"},
        {"wipe", "wipe", true, "wipe"},
        {"", "tick", true, ""},
        {"wipe", "", false, "wipe"},  // the player's own
    };
    const char* const kGameLua = "function wipe(e) wiped = true end\nfunction tick(e) end";
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.saved) + " / " + c.now + (c.foreign ? " / foreign" : " / own"));
        ResetEngine();
        ASSERT_TRUE(BootStopped("[stop]\n"));
        Engine().SetHookName(LuaHook::kOnEnterFrame, c.saved);
        Saves().Save("hooked.dat", true, false);
        if (c.foreign) FromElsewhere("hooked.dat");
        ResetEngine();
        ASSERT_TRUE(BootStopped("[stop]\n"));
        ASSERT_FALSE(Engine().GetLua().DoString(kGameLua));
        Engine().SetHookName(LuaHook::kOnEnterFrame, c.now);
        NewLog();
        ASSERT_FALSE(Saves().Load("hooked.dat", false)) << NewLog();
        EXPECT_EQ(Engine().GetHookName(LuaHook::kOnEnterFrame), c.after);
        const bool kept = std::string(c.after) != c.saved;
        EXPECT_EQ(NewLog().find("The save from elsewhere names the Lua function \"wipe\" for onEnterFrame, which the "
                                "game has not named there: it is not called, and the game's own stays.") !=
                      std::string::npos,
                  kept);
        Engine().Update(0);
        const bool wiped = Engine().GetLua().DoString("assert(not wiped)");
        EXPECT_EQ(wiped, std::string(c.after) == "wipe");
    }
}

TEST_F(ReplayCheckTest, ALocalScopeOfASaveHidesNoGlobalOrSystemVariable) {
    // The engine writes none there: a save made by hand holds them.
    WriteContainer("scope.dat", kSlotSave, [](CSerializer& s) {
        s.WriteBool(false, 1);
        CCaret caret("main.iet", 0);
        s.SerializeBlock(caret, 3);
        s.WriteUInt32(0, 4);
        s.MarkField(30, true);
        CSerializer::StringMap none;
        s.SerializeStringMap(none, 2);
        s.WriteUInt32(1, 3);
        s.MarkField(0, true);
        CSerializer::StringMap local = {{"g.lastslot", "victim.dat"}, {"s.x", "1"}, {"slot", "own"}};
        s.SerializeStringMap(local, 2);
        s.WriteUInt32(0, 3);
        s.EndRecord();
        s.EndRecord();
    });
    Variables().SetString("g.lastslot", "keep.dat");
    ASSERT_FALSE(Saves().Load("scope.dat", false));
    ASSERT_NE(Variables().GetLocalScope(), nullptr);
    EXPECT_EQ(Variables().GetString("g.lastslot"), "keep.dat");
    EXPECT_EQ(Variables().GetLocalScope()->Find("s.x"), nullptr);
    EXPECT_EQ(Variables().GetString("slot"), "own");
}

// A macro called as [show g.x=local] and saved inside reads its own "g.x"
// again after a load of the player's save; from elsewhere, the global one.
TEST_F(ReplayCheckTest, AMacrosLocalGlobalNameComesBackFromThePlayersOwnSaveAlone) {
    for (const bool own : {true, false}) {
        SCOPED_TRACE(own ? "own" : "from elsewhere");
        ResetEngine();
        Write("macro.iet", "*show\n[save file=inside.dat]\n[stop]\n");
        ASSERT_TRUE(Boot("[macroadd file=macro.iet]\n[var name=g.x data=global]\n[show g.x=local]\n[stop]\n"));
        Run();
        ASSERT_EQ(Variables().GetString("g.x"), "local");
        if (!own) FromElsewhere("inside.dat");
        ResetEngine();
        ASSERT_TRUE(Boot("[var name=g.x data=global]\n[stop]\n"));
        Run();
        ASSERT_FALSE(Saves().Load("inside.dat", false)) << NewLog();
        ASSERT_NE(Variables().GetLocalScope(), nullptr);
        EXPECT_EQ(Variables().GetString("g.x"), own ? "local" : "global");
    }
}

TEST_F(ReplayCheckTest, EveryTagActingBeyondTheSceneIsATagOfTheEngine) {
    for (const char* name : {"callnative", "debug", "debugprint", "debugreload", "dialog", "openbrowser", "exec",
                             "file", "httpget", "httppost", "unison", "save", "load", "reset", "exit", "lysave",
                             "savess", "tag", "calllua"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Engine().HasTag(name));
        EXPECT_TRUE(replay::ActsBeyondScene(CScriptBlock(name)));
    }
    const struct {
        CScriptBlock tag;
        bool beyond;
    } kCases[] = {
        {Block("var", {{"name", "g.x"}}), true},        {Block("var", {{"name", "s.x"}}), true},
        {Block("var", {{"name", "$name"}}), true},      {Block("var", {{"name", "f.x"}}), false},
        {Block("backloglayer", {{"get_page_size", "g.n"}}), true},
        {Block("backloglayer", {{"get_page_size", "n"}}), false},
        {Block("var", {{"system", "delete"}}), true},   {Block("var", {{"name", "g"}, {"system", "date"}}), true},
        {Block("var", {{"name", "s"}, {"system", "explode"}}), true},
        {Block("ime", {{"varname", "g.x"}}), true},     {Block("ime", {{"varname", "typed"}}), false},
        {Block("slider", {{"var_name", "s.volume"}}), true},
        {Block("slider", {{"var_name", "volume"}}), false},
        {Block("print"), false},                        {Block("jump", {{"label", "x"}}), false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.tag.ToString());
        EXPECT_EQ(replay::ActsBeyondScene(c.tag), c.beyond);
    }
}

}  // namespace
}  // namespace velmora::test
