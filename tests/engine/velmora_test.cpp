// The engine object: its starting members, boot and script loading.
#include "engine/velmora.h"

#include <filesystem>

#include "display/tween.h"
#include "display/tween_registry.h"
#include "engine_fixture.h"
#include "graphics/velmora_layer.h"
#include "stage/stage.h"
#include "resources/pack_writer.h"

namespace velmora::test {
namespace {

// Every name, including the ignored ones, must be registered by the constructor alone, before any
// boot.
TEST_F(EngineTest, NewEngineRegistersOnlyBuiltHandlers) {
    for (const char* name : {"tag", "macroadd", "macrodel", "lua", "statusbar", "vibrate", "purchase", "trophy", "\vgoto", "@", "wait",
                             "jump", "call", "return", "exit", "if", "elseif", "loop", "lyc", "var", "print", "link", "unison"})
        EXPECT_TRUE(Engine().HasTag(name)) << name;
    // An unknown name is not registered, so HasTag does not just answer true.
    EXPECT_FALSE(Engine().HasTag("nosuchtag"));
    EXPECT_EQ(Engine().GetCaret().m_status, kStateRun);
    EXPECT_TRUE(Engine().GetCallStack().empty());
}

TEST_F(EngineTest, IgnoredNamesDoNothingAndReportNothing) {
    // These names run as no-ops: each block is still logged with its file and line, as [trophy]
    // shows, but no unknown-name report is written, and running past the last block sets quit.
    ASSERT_TRUE(Boot("[statusbar a=1][vibrate][purchase][trophy]\n"));
    NewLog();
    Run();
    const std::string log = NewLog();
    EXPECT_EQ(log.find("未知"), std::string::npos) << log;
    EXPECT_NE(log.find("main.iet(1): [trophy]"), std::string::npos) << log;
    EXPECT_EQ(Engine().GetCaret().m_status, kStateQuit);
}

TEST_F(EngineTest, BootSetsSystemVariablesAndLoadsTheBootScript) {
    // Both are set before boot to show that boot removes them (Find returns null afterwards),
    // while s.llp64 is set to 1.
    Variables().SetInt("s.lp64", 1);
    Variables().SetInt("s.iphonemodel", 1);
    ASSERT_TRUE(Boot("[a]\n"));
    EXPECT_EQ(Variables().GetInt("s.engineversion"), 1103);
    EXPECT_EQ(Variables().GetInt("s.minimumsupportversion"), 1103);
    EXPECT_EQ(Variables().GetInt("s.savedataversion"), 1003);
    EXPECT_EQ(Variables().GetInt("s.llp64"), 1);
    EXPECT_EQ(Variables().GetInt("s.bgmvol"), 1000);
    EXPECT_EQ(Variables().GetInt("s.automodewait"), 1000);
    // With no window the software renderer is used, which gives feature level 0.
    EXPECT_EQ(Variables().GetInt("s.windowsfeaturelevel"), 0);  // no window: the software renderer
    EXPECT_EQ(Variables().Find("s.lp64"), nullptr);
    EXPECT_EQ(Variables().Find("s.iphonemodel"), nullptr);
    EXPECT_EQ(Variables().GetString("s.builddate").size(), 24u);  // "Www Mmm dd hh:mm:ss yyyy"
    EXPECT_NE(Variables().GetString("s.windowsversion").find('.'), std::string::npos);
    EXPECT_EQ(Engine().GetCaret().m_file, "main.iet");
    // Boot picks main.iet as the boot script and macro.iet as the only macro file.
    EXPECT_EQ(Engine().GetMacroFiles(), std::vector<std::string>{"macro.iet"});
}

TEST_F(EngineTest, BootWithResetKeepsVariables) {
    ASSERT_TRUE(Boot("[a]\n"));
    Variables().SetInt("s.bgmvol", 5);
    Variables().SetInt("s.engineversion", 7);
    // Boot(true) keeps even the variables a plain boot would set: s.engineversion stays 7 instead
    // of going back to 1103.
    ASSERT_FALSE(Engine().Boot(true));
    EXPECT_EQ(Variables().GetInt("s.bgmvol"), 5);
    EXPECT_EQ(Variables().GetInt("s.engineversion"), 7);
}

TEST_F(EngineTest, BootNameWithoutExtensionRunsTheFileWithIt) {
    // The boot name "main" has no extension, and ".iet" is added to it.
    CDynamicVariables::GetInstance()->SetString("ini.Boot", "main");
    ASSERT_TRUE(Boot("[a]\n"));
    EXPECT_EQ(Engine().GetCaret().m_file, "main.iet");
}

TEST_F(EngineTest, BootFailsWhenTheBootScriptIsMissing) {
    // No main.iet is written here, and Boot returns true for failure, as every call in these tests
    // returns false for success.
    EXPECT_TRUE(Engine().Boot(false));
}

TEST_F(EngineTest, LoadScriptParsesEachFileOnce) {
    // The Lua block runs each time the file is parsed, so count counts the parses.
    Write("sub.iet", "[lua]\ncount = (count or 0) + 1\n[/lua]\n[a]\n");
    ASSERT_TRUE(Boot("[b]\n"));
    std::string name = "sub";
    ASSERT_FALSE(Engine().LoadScript(name));
    EXPECT_EQ(name, "sub.iet");
    name = "sub";
    // The name is rewritten to the resolved file name; a second load with or without ".iet" finds
    // the loaded script, and count == 1 below proves the file was parsed once.
    ASSERT_FALSE(Engine().LoadScript(name));  // already loaded with ".iet": resolved, not parsed again
    EXPECT_EQ(name, "sub.iet");
    name = "sub.iet";
    ASSERT_FALSE(Engine().LoadScript(name));
    EXPECT_FALSE(Engine().GetLua().DoString("assert(count == 1)")) << Engine().GetLua().m_response;
    name = "missing";
    // A failed load returns true and leaves the name as it was.
    EXPECT_TRUE(Engine().LoadScript(name));
    EXPECT_EQ(name, "missing");
}

TEST_F(EngineTest, ALooseFileIsAScriptOnlyUnderAScriptsName) {
    // Saves and downloads share the game folder; the engine never writes a
    // ".iet" file, so no file it wrote can run as a script, whoever names it.
    Write("down.dat", "[lua]\nran = true\n[/lua]\n[a]\n");
    // The upper-case file is found for "down.dat.iet", so the lookup ignores case; only its Lua
    // ran, never that of the loose "down.dat".
    Write("DOWN.DAT.IET", "[lua]\nupper = true\n[/lua]\n[a]\n");
    m_folder.Write("root.pfs", MakeTestPack({{"packed.dat", "[b]\n"}}, PackLayout{}));
    ASSERT_TRUE(Boot("[c]\n"));
    std::string name = "down.dat";
    ASSERT_FALSE(Engine().LoadScript(name));  // the loose file is passed over for "down.dat.iet"
    EXPECT_EQ(name, "down.dat.iet");
    EXPECT_FALSE(Engine().GetLua().DoString("assert(upper and not ran)")) << Engine().GetLua().m_response;
    std::filesystem::remove(m_folder.Path() + "/DOWN.DAT.IET");
    name = "down.dat";
    // DebugReload(false) drops the loaded scripts, so the next load must look at the folder again,
    // where only the loose "down.dat" is left.
    Engine().DebugReload(false);
    EXPECT_TRUE(Engine().LoadScript(name));
    // Neither loading nor jumping runs a file whose name lacks ".iet"; its Lua block never runs.
    EXPECT_TRUE(Engine().Jump("down.dat", ""));
    EXPECT_FALSE(Engine().GetLua().DoString("assert(not ran)")) << Engine().GetLua().m_response;
    name = "packed.dat";  // the packs hold only the game's own files
    // A file in a pack loads as a script under any name.
    EXPECT_FALSE(Engine().LoadScript(name));
}

TEST_F(EngineTest, ScriptsAndTagSettingsComeFromThePacks) {
    PackLayout layout;
    // The pack's tag.ini maps cmd's first and second positional values to x and y, so "cmd 1,2"
    // becomes [cmd x="1" y="2"]; with no loose main.iet, boot reads the script from root.pfs.
    m_folder.Write("root.pfs", MakeTestPack({{"main.iet", "cmd 1,2\n"}, {"tag.ini", "[cmd]\n0=x\n1=y\n"}},
                                            layout));
    ASSERT_FALSE(Engine().Boot(false));
    const auto& blocks = Engine().GetScripts().at("main.iet");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]->ToString(), "[cmd x=\"1\" y=\"2\"]");
}

TEST_F(EngineTest, LuaBlocksRunAtLoadAndFailuresAreLogged) {
    ASSERT_TRUE(Boot("[a]\n[lua]\norder = 'load'\n[/lua]\n[lua]\nthis is not lua\n[/lua]\n"));
    const std::string log = NewLog();
    // The error line is 6, the line of the bad Lua code inside the file, not 5, the line of its
    // [lua] tag; rfind at 0 checks that the log starts with it.
    EXPECT_EQ(log.rfind("main.iet(6): [Lua] '=' expected", 0), 0u) << log;  // the failing code's own line
    EXPECT_FALSE(Engine().GetLua().DoString("assert(order == 'load')"));
    const auto& blocks = Engine().GetScripts().at("main.iet");
    // Three blocks: [a] and both Lua blocks, the failed one kept with its code emptied.
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[1]->GetName(), "lua");
    EXPECT_EQ(blocks[1]->GetAttribute("script"), "");  // the code is gone, the block stays
}

TEST_F(EngineTest, ParserWarningsAreLoggedWithTheFileName) {
    ASSERT_TRUE(Boot("&unknown\n[a]\n"));
    const std::string log = NewLog();
    // The parser's warning for the unknown entity starts with the file name and line.
    EXPECT_EQ(log.rfind("main.iet(", 0), 0u) << log;
    EXPECT_NE(log.find("&unknown"), std::string::npos) << log;
}

TEST_F(EngineTest, CompiledScriptsLoadAndByteFourDecides) {
    // kind 0, "x", line 2, no attributes; then label "end"
    const std::string tag = std::string("\0\0\0\0\1\0\0\0x\0\2\0\0\0\0\0\0\0", 18);
    const std::string label = std::string("\1\0\0\0\3\0\0\0end\0", 12);
    // Krx wraps the records with the number 2.
    Write("compiled.iet", Krx(tag + label, 2));
    // This file starts with text that looks like a compiled header, yet it loads as text, as its
    // last block [y] shows.
    Write("text.iet", "KRX\1\1\n[y]\n");
    ASSERT_TRUE(Boot("[a]\n"));
    std::string name = "compiled";
    ASSERT_FALSE(Engine().LoadScript(name));
    const auto& compiled = Engine().GetScripts().at("compiled.iet");
    ASSERT_EQ(compiled.size(), 1u);
    EXPECT_EQ(compiled[0]->ToString(), "[x]");
    EXPECT_EQ(compiled[0]->GetLine(), 2);
    ASSERT_FALSE(Engine().Jump("compiled.iet", "end"));
    // The label "end" is not a block: it marks index 1, just past the one block [x].
    EXPECT_EQ(Engine().GetCaret().m_index, 1);
    name = "text.iet";
    ASSERT_FALSE(Engine().LoadScript(name));
    const auto& text = Engine().GetScripts().at("text.iet");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back()->GetName(), "y");
}

TEST_F(EngineTest, DebugReloadReadsThePositionsFilesAgain) {
    Write("sub.iet", "*here\n[old]\n");
    ASSERT_TRUE(Boot("[a]\n[b]\n"));
    Engine().GetCaret().m_index = 1;
    // Moves into sub.iet, so the call stack holds main.iet at index 1 and the caret is in sub.iet.
    ASSERT_FALSE(Engine().Call("sub", "here"));
    Write("sub.iet", "*here\n[new]\n");
    Write("main.iet", "[c]\n");
    std::string other = "other";
    Write("other.iet", "[x]\n");
    ASSERT_FALSE(Engine().LoadScript(other));
    // Only the files named by the caret and the call stack are read again; other.iet is dropped.
    Engine().DebugReload(true);
    EXPECT_EQ(Engine().GetScripts().size(), 2u);  // only the files of the positions
    EXPECT_EQ(Engine().GetScripts().at("sub.iet")[0]->GetName(), "new");
    EXPECT_EQ(Engine().GetScripts().at("main.iet")[0]->GetName(), "c");
    EXPECT_EQ(Engine().GetCallStack().back().m_index, 1);  // positions stay as they were
}

TEST_F(EngineTest, CallAndReturnKeepTheStackAndScopes) {
    Write("sub.iet", "*here\n[b]\n");
    ASSERT_TRUE(Boot("[a]\n"));
    // A call to a label that does not exist fails and pushes nothing onto the stack.
    EXPECT_TRUE(Engine().Call("sub.iet", "nowhere"));
    EXPECT_TRUE(Engine().GetCallStack().empty());
    ASSERT_FALSE(Engine().Call("sub", "here"));
    EXPECT_EQ(Engine().GetCaret().m_file, "sub.iet");
    EXPECT_EQ(Engine().GetCallStack().size(), 1u);
    // The call opened a local scope; Return closes it, leaving no local scopes.
    Variables().GetLocalScope()->SetString("local", "1");
    EXPECT_EQ(Variables().GetString("local"), "1");
    ASSERT_FALSE(Engine().Return());
    EXPECT_EQ(Engine().GetCaret().m_file, "main.iet");
    EXPECT_EQ(Variables().GetLocalScopeCount(), 0u);
    // Return with an empty call stack fails.
    EXPECT_TRUE(Engine().Return());
}

TEST_F(EngineTest, ScriptEndsWithQuitAfterItsLastBlock) {
    ASSERT_TRUE(Boot("[a]\n[b]\n"));
    // A pending tag runs before the script's next block, as the order of the log shows.
    Engine().GetCaret().m_pendingTags.push_back(CScriptBlock("queued"));
    NewLog();
    Run();
    EXPECT_EQ(Engine().GetCaret().m_status, kStateQuit);
    const std::string log = NewLog();
    EXPECT_LT(log.find("[queued]"), log.find("main.iet(1): [a]")) << log;
    EXPECT_NE(log.find("main.iet(2): [b]"), std::string::npos) << log;
    // Blocks run once count as not yet read.
    EXPECT_EQ(Variables().GetInt("s.status.alreadyread"), 0);
}

TEST_F(EngineTest, TheMainWindowRunsTheEngineThroughItsInterface) {
    Write("main.iet", "[a]\n");
    // The engine is made without a window and driven only through the shell interface.
    const std::shared_ptr<IShellEngine> engine = CreateVelmora(nullptr);
    ASSERT_FALSE(engine->Boot(false));
    // Update takes the frame time (40) and runs the one-block script to quit; CountFrame then
    // overrides the frame time.
    engine->Update(40);
    EXPECT_EQ(engine->GetStatus(), IShellEngine::kStatusQuit);
    EXPECT_EQ(engine->GetFrameTime(), 40u);
    engine->CountFrame(57);
    EXPECT_EQ(engine->GetFrameTime(), 57u);
    // No window-button event is set, so the call returns false and the window does its default.
    EXPECT_FALSE(engine->OnWindowButton(0));  // the window does its default
    engine->SetVariable("s.status.fullscreenatexit", 1);
    EXPECT_EQ(static_cast<CVelmora&>(*engine).GetVariables().GetInt("s.status.fullscreenatexit"), 1);
}

// The tween registry outlives the engine, and a tween's functions may hold
// what the engine owns (the stage, its layers), which points at the window:
// every tween goes with the engine, while all it holds is still whole.
TEST_F(EngineTest, TheEngineEndsEveryTweenBeforeItsMembers) {
    struct SProbe {
        std::weak_ptr<CVelmoraLayer> stageLayer;
        std::shared_ptr<bool> wholeAtItsEnd;
        // The probe records, at the moment it is destroyed, whether the stage's root layer is
        // still alive.
        ~SProbe() { *wholeAtItsEnd = !stageLayer.expired(); }
    };
    const auto whole = std::make_shared<bool>(false);
    auto probe = std::make_shared<SProbe>();
    probe->stageLayer = Engine().GetStage().GetRootLayer();
    probe->wholeAtItsEnd = whole;
    const uint32_t running = RegisterTween(std::make_unique<TTween<int>>([probe](int) {}, 0, 1, 60000));
    // After the reset only the tween's function holds the probe, so the probe goes exactly when
    // the tween goes.
    probe.reset();
    ResetEngine();
    EXPECT_EQ(FindTween(running), nullptr);
    EXPECT_TRUE(*whole);
    // The registry outlives the engine, so a tween left by a failed check is cleared here rather
    // than passed on to later tests.
    ClearGlobalTweens();  // what a failure left
}

// Lua's state goes with the engine's members: a finalizer of a game's object
// that calls the engine then finds none (it would find members gone).
TEST_F(EngineTest, AtTheEngineEndLuaReachesNoEngine) {
    // The proxy's finalizer runs while the engine is torn down and writes what e:getFrameNumber()
    // returned.
    RunWithEngine("kept = newproxy(true)\n"
                  "getmetatable(kept).__gc = function()\n"
                  "  local f = io.open('finalized', 'w') f:write(tostring(e:getFrameNumber())) f:close()\n"
                  "end");
    ResetEngine();
    // "nil" shows the call reached no engine and got no frame number.
    EXPECT_EQ(m_folder.Read("finalized"), "nil");
}

}  // namespace
}  // namespace velmora::test
