// The engine object: it owns every service the scripts act through, loads
// scripts, runs their tags through one dispatcher and writes the log. The
// main window makes one, boots it and updates it every frame.
#pragma once
#include <array>
#include <cstdarg>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "display/layer.h"
#include "lua/lua_engine.h"
#include "net/http_engine.h"
#include "resources/geometry.h"
#include "engine/caret.h"
#include "resources/script_block.h"
#include "script/script_blocks.h"
#include "shell/shell_engine.h"
#include "text/font_property.h"
#include "text/text_layer.h"

namespace velmora {

class CBackLog;
struct TagEntry;
class CDebugActorFactory;
class CDialog;
class CGameWindow;
class CIme;
class CLayerSet;
class CLua;
class CProcessCommunication;
class CSaveData;
class CScriptRead;
class CServerSocket;
class CSoundLoaders;
class CSoundManager;
class CSoundPlayerFactory;
class CStage;
class CTextField;
class CTweenQueue;
class CVelmoraHttp;
class CVelmoraInput;
class CVelmoraKeyConfig;
class CVelmoraLayer;
class CVelmoraTouch;
class CVelmoraVariables;

// The Lua bridge, the main window and the script HTTP requests reach the
// engine through ILuaEngine, IShellEngine and IHttpEngine: the engine library
// links theirs, so they cannot name it.
class CVelmora : public ILuaEngine, public IShellEngine, public IHttpEngine {
public:
    using CVelmoraInput = velmora::CVelmoraInput;
    using CVelmoraKeyConfig = velmora::CVelmoraKeyConfig;
    using CCaret = velmora::CCaret;
    using CGlyphInfo = velmora::CGlyphInfo;
    using CIconInfo = velmora::CIconInfo;
    using STATUS = velmora::STATUS;
    using Blocks = CScriptBlocks;  // a block's index is the index positions use
    using Labels = std::unordered_map<std::string, int32_t>;
    using TweenLists = std::map<std::string, CTextLayer::TweenList>;

    static constexpr size_t kLogBufferSize = 10240;
    // Debug mode 2 keeps at most this much text for the debugger link; the
    // oldest goes first when no link takes it.
    static constexpr size_t kDebuggerTextLimit = 1 << 20;

    // window may be null (tests): then nothing needs the native window.
    explicit CVelmora(CGameWindow* window);
    CVelmora(const CVelmora&) = delete;
    CVelmora& operator=(const CVelmora&) = delete;
    ~CVelmora() override;

    // Boot: the starting state, then the boot script loaded; true on failure.
    [[nodiscard]] bool Boot(bool reset) override;
    // Loads a script once, running its "lua" blocks; name may gain ".iet".
    // True when neither form opens, or when stopWhenEnding and the game is
    // asked to end during the read (the script is then not kept, and
    // m_readStopped says so).
    [[nodiscard]] bool LoadScript(std::string& name, bool stopWhenEnding = false);
    // Keeps a script read to its end elsewhere (a load's check of its
    // positions) under that name, as LoadScript keeps what it reads: its
    // "lua" blocks run, and its warnings are logged.
    void KeepScript(const std::string& name, CScriptRead& read);
    // A read that stopped before its end since the game is ending (LoadScript's,
    // a load's check's): the log says so, no failure is told, and the tag that
    // asked for it stays to run (m_readStopped).
    void NoteReadStopped(const std::string& name, CScriptRead& read);
    // LoadScript reads name as a file of macros (whose bodies it checks).
    bool IsMacroFile(const std::string& name) const;
    void InitSystemVariables();
    // Drops every script and loads the positions' files again; the "デバッグ"
    // box tells so. A close stops it, and the scripts stay as they were.
    void DebugReload(bool showBox);
    std::string Utf8ToScript(const std::string& text) const;
    std::string ScriptToUtf8(const std::string& text) const;

    // The per-frame step: tweens, input, the stage, sound, debugging services,
    // posted tasks, the onEnterFrame hook, volumes, the mode keys, then the
    // run-state machine, which runs script steps while the run state stays 0.
    void Update(uint32_t now) override;
    void ApplyVolumes();  // "s.bgmvol", "s.sevol" and the "s.segain." gains
    // Skip allowed with command or control skip on, or a debug skip running:
    // waits end at once.
    bool IsSkipping() const;

    // Run states. SetState changes the state with its hooks, saving and event
    // blocks; nothing changes while a save loads (state 13).
    // RestorePreviousState goes back to the previous state, also while
    // loading, and dispatches the queued events.
    void SetState(STATUS status);
    // The steps of SetState that tag handlers write out themselves, without
    // hooks, saving or events: nothing while a save loads (so a replayed tag
    // never waits), else the current state becomes the previous one.
    void EnterRunState(STATUS status);
    void RestorePreviousState();
    // The click-wait glyph of the current message layer at the end of its text.
    void ShowGlyph();
    void HideGlyph();

    // The dispatcher: trace, "$" values, the Lua tag filter, then the handler,
    // the macro of that name or the unknown-tag report.
    void ExecuteTag(CScriptBlock tag, bool replay);
    void Log(int32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void ReportScriptError(int32_t level, const CScriptBlock& tag, const char* format, ...) override
        __attribute__((format(printf, 4, 5)));
    void WriteLog(const std::string& text) override;

    // Moving the execution position. Jump and Call: true when the file or the
    // label is not found, when the file's read stopped since the game is
    // ending (m_readStopped: no failure to report), or for Call when the call
    // stack is full (nothing changes). Return: true when the call stack was
    // empty (nothing changes).
    [[nodiscard]] bool Jump(std::string file, const std::string& label);
    [[nodiscard]] bool Call(const std::string& file, const std::string& label);
    // The line of a jump, call or event whose place is not there, with the
    // cause: the script that is missing, or the label that its script lacks.
    // Nothing when the read stopped at the game's end: the place may be there.
    void ReportPlaceNotFound(const CScriptBlock& tag, std::string file, const std::string& label);
    // Calls, macros and calling events nest at most this deep: far beyond any
    // real game, and a script that calls itself stays within some 50 MB
    // (a level costs about 1.2 KB, more with a macro's attributes).
    static constexpr size_t kMaxCallDepth = 30000;
    static constexpr char kCallsTooDeep[] = "呼び出しの階層が深すぎます。";
    bool IsCallStackFull() const { return m_callStack.size() >= kMaxCallDepth; }
    // kCallsTooDeep for tag; when the calls that filled the stack come from a
    // label that runs on without a [return] into the code that calls it, the
    // line says so.
    void ReportCallsTooDeep(const CScriptBlock& tag);
    [[nodiscard]] bool Return();
    void EndScript();  // run state 14 and the global and system files written

    // The engine's own event blocks; an empty block (no name) is no event.
    enum ModeEvent {
        kAutoModeIn, kAutoModeOut, kCommandSkipIn, kCommandSkipOut, kControlSkipIn,
        kControlSkipOut, kHideIn, kHideOut, kBackLogIn, kBackLogOut, kModeEventCount
    };
    using EventMap = std::map<int32_t, CScriptBlock>;

    // Events. RaiseEvent is what event sources (layers, videos, sounds,
    // tweens) are bound to: it drops, queues or dispatches. DispatchEvent
    // runs an event block by its "file", "label", "call" and "handler";
    // true when it did not move the script (no event, the Lua filter's 2, or
    // a jump or call that failed).
    void RaiseEvent(ILayer::EVENT_TYPE kind, bool force, const CScriptBlock& block);
    bool DispatchEvent(const CScriptBlock& block) override;
    // At a stop: names (level 2) each layer that takes clicks yet lies wholly
    // outside the screen, once while it stays there.
    void ReportUnclickableLayers(const CScriptBlock& stop);
    // Modes; each fires its in or out event when it changes. Switching on
    // what the game does not allow needs force (the "exec" tag).
    void SetAutoMode(bool on, bool force);
    void SetCommandSkip(bool on, bool force);
    void SetControlSkip(bool on);
    void SetAvoid(bool on);
    bool IsAutoMode() const { return m_autoMode; }
    void SetAutoModeAllowed(bool allowed) { m_autoModeAllowed = allowed; }
    bool IsCommandSkip() const { return m_commandSkip; }
    bool IsControlSkip() const { return m_controlSkip; }
    bool IsAvoid() const { return m_avoid; }
    // Layers hidden with the message window or the back-log fade in and out.
    void ShowLayerByName(const std::string& name);
    void HideLayerByName(const std::string& name);
    // Where the event tags keep their blocks.
    CScriptBlock& GetModeEvent(ModeEvent event) { return m_modeEvents[event]; }
    EventMap& GetPushEvents() { return m_pushEvents; }
    EventMap& GetKeyRepeatEvents() { return m_keyRepeatEvents; }
    EventMap& GetWindowButtonEvents() { return m_windowButtonEvents; }
    CScriptBlock& GetWindowButtonEvent() { return m_windowButtonEvent; }
    const std::deque<CScriptBlock>& GetQueuedEvents() const { return m_queuedEvents; }
    // The back pages come to the screen, and the script waits for the frame
    // that draws them ("trans" type 0, a load without a transition).
    void ShowBackPages();
    // What tag handlers bind to the engine: the ends of a transition, of the
    // "dialog" (button and text in UTF-8) and of the "ime" text input.
    void OnTransitionDone();
    void OnDialogClosed(int32_t button, const std::string& text);
    void SetVariableFromUtf8(const std::string& name, const std::string& text);
    void OnTextInputClosed();  // the "ime" input object goes at the start of the next frame
    void CloseInputs();        // the text inputs and the dialog go at once, without an answer
    // The "ime" tag's text input; a new one replaces (and deletes) the current one.
    void SetIme(std::unique_ptr<CIme> ime);
    CIme* GetIme() { return m_ime.get(); }
    // The "ime" tag's text field, drawn over the scene; a new one replaces (and deletes) the current one.
    void SetTextField(std::unique_ptr<CTextField> field);
    CTextField* GetTextField() { return m_textField.get(); }
    CDialog& GetDialog() { return *m_dialog; }
    // What the mode tags set.
    std::map<std::string, CIconInfo>& GetAutoModeIcons() { return m_autoModeIcons; }
    void SetDialogVariables(const std::string& result, const std::string& text, int32_t textLimit) {
        m_dialogResultVariable = result;
        m_dialogTextVariable = text;
        m_dialogTextLimit = textLimit;
    }
    const std::string& GetCaption() const { return m_caption; }  // the last "caption", kept with saves
    void SetAvoidSettings(const std::string& picture, int32_t windowButtonMode) {
        m_avoidPicture = picture;
        m_avoidWindowButtonMode = windowButtonMode;
    }

    // Tag handlers of this part of the engine.
    void TagTag(CScriptBlock& tag, bool replay);
    void TagMacroadd(CScriptBlock& tag, bool replay);
    void TagMacrodel(CScriptBlock& tag, bool replay);
    // Flow control: "\vgoto", "stop", "jump", "call", "return", "exit", and
    // TagIf for "if", "elseif" and "loop".
    void TagGoto(CScriptBlock& tag, bool replay);
    void TagStop(CScriptBlock& tag, bool replay);
    void TagJump(CScriptBlock& tag, bool replay);
    void TagCall(CScriptBlock& tag, bool replay);
    void TagReturn(CScriptBlock& tag, bool replay);
    void TagExit(CScriptBlock& tag, bool replay);
    void TagIf(CScriptBlock& tag, bool replay);
    // The tag library's handlers (engine/tags/), by theme.
    void TagNothing(CScriptBlock& tag, bool replay);  // "lua", "statusbar", "vibrate", "purchase", "trophy"
    // Sound: TagSplay also serves "sfadein", TagSfadeout "sstop", TagSeplay
    // "sefadein" (and the back-log's voice links), TagSefadeout "sestop".
    void TagSplay(CScriptBlock& tag, bool replay);
    void TagSfadeout(CScriptBlock& tag, bool replay);
    void TagSxfade(CScriptBlock& tag, bool replay);
    void TagSfade(CScriptBlock& tag, bool replay);
    void TagSpan(CScriptBlock& tag, bool replay);
    void TagSeplay(CScriptBlock& tag, bool replay);
    void TagSefadeout(CScriptBlock& tag, bool replay);
    void TagSefade(CScriptBlock& tag, bool replay);
    void TagSepan(CScriptBlock& tag, bool replay);
    void TagVoice(CScriptBlock& tag, bool replay);
    void TagEndVoice(CScriptBlock& tag, bool replay);  // "/voice"
    // Layer creation: TagLydel also serves "animedel".
    void TagLyc(CScriptBlock& tag, bool replay);
    void TagLydel(CScriptBlock& tag, bool replay);
    void TagLyrename(CScriptBlock& tag, bool replay);
    // Layer properties.
    void TagLyprop(CScriptBlock& tag, bool replay);
    void TagLydrag(CScriptBlock& tag, bool replay);
    // Layer pictures and shaders.
    void TagLyedit(CScriptBlock& tag, bool replay);
    void TagLysave(CScriptBlock& tag, bool replay);
    void TagLyshader(CScriptBlock& tag, bool replay);
    // Tweens.
    void TagLytween(CScriptBlock& tag, bool replay);
    void TagLytweendel(CScriptBlock& tag, bool replay);
    void TagTweenset(CScriptBlock& tag, bool replay);
    void TagEndTweenset(CScriptBlock& tag, bool replay);  // "/tweenset"
    // Frame animations.
    void TagAnime(CScriptBlock& tag, bool replay);
    // Debugging and extensions.
    void TagCalllua(CScriptBlock& tag, bool replay);
    void TagCallnative(CScriptBlock& tag, bool replay);
    void TagDebug(CScriptBlock& tag, bool replay);
    void TagDebugprint(CScriptBlock& tag, bool replay);
    void TagDebugreload(CScriptBlock& tag, bool replay);
    // Files and HTTP.
    void TagFile(CScriptBlock& tag, bool replay);
    void TagHttpget(CScriptBlock& tag, bool replay);  // "httpget" and "httppost"
    // System and variable tags.
    void TagCaption(CScriptBlock& tag, bool replay);
    void TagOpenbrowser(CScriptBlock& tag, bool replay);
    void TagKeyconfig(CScriptBlock& tag, bool replay);
    void TagMouse(CScriptBlock& tag, bool replay);
    void TagRclick(CScriptBlock& tag, bool replay);
    void TagAvoid(CScriptBlock& tag, bool replay);
    void TagAutosave(CScriptBlock& tag, bool replay);
    void TagReset(CScriptBlock& tag, bool replay);
    void TagIme(CScriptBlock& tag, bool replay);
    void TagDialog(CScriptBlock& tag, bool replay);
    void TagVar(CScriptBlock& tag, bool replay);
    // Transitions, screen captures and movies.
    void TagFlip(CScriptBlock& tag, bool replay);
    void TagTrans(CScriptBlock& tag, bool replay);
    void TagTakess(CScriptBlock& tag, bool replay);
    void TagSavess(CScriptBlock& tag, bool replay);
    void TagVideo(CScriptBlock& tag, bool replay);
    // Save files.
    void TagSave(CScriptBlock& tag, bool replay);
    void TagLoad(CScriptBlock& tag, bool replay);
    void TagUnison(CScriptBlock& tag, bool replay);
    // The secret attributes the trace and error lines show masked ("unison"'s "pass").
    static bool IsSecretAttribute(const std::string& tag, const std::string& key);
    static constexpr char kMaskedValue[] = "****";
    // The level-2 line for the attributes a script gave that the tag does not take.
    void ReportUntakenAttributes(const TagEntry& entry, const CScriptBlock& tag);
    // The level-1 lines for colours and switches not written as the tag reads them.
    void ReportMiswrittenValues(const TagEntry& entry, const CScriptBlock& tag);
    // Event blocks: TagSetonEvent serves the 21 "seton…" names, TagDelonEvent the "delon…" ones.
    void TagLyevent(CScriptBlock& tag, bool replay);
    void TagSetonEvent(CScriptBlock& tag, bool replay);
    void TagDelonEvent(CScriptBlock& tag, bool replay);
    // Slider widgets.
    void TagSlider(CScriptBlock& tag, bool replay);
    void TagUidel(CScriptBlock& tag, bool replay);
    // Reading modes and "exec".
    void TagAutomode(CScriptBlock& tag, bool replay);
    void TagSkip(CScriptBlock& tag, bool replay);
    void TagAlreadyread(CScriptBlock& tag, bool replay);
    void TagHide(CScriptBlock& tag, bool replay);
    void TagBacklog(CScriptBlock& tag, bool replay);
    void TagBackloglayer(CScriptBlock& tag, bool replay);
    void TagWritebacklog(CScriptBlock& tag, bool replay);
    void TagExec(CScriptBlock& tag, bool replay);
    bool IsBackLogWriting() const { return m_backLogFlags[0]; }  // finished pages go to the back-log
    bool IsBackLogIncludingFonts() const { return m_backLogFlags[1]; }  // with their tags whole and their fonts
    // Message text: TagLinkreset also serves "linkenable".
    void TagPrint(CScriptBlock& tag, bool replay);
    void TagRt(CScriptBlock& tag, bool replay);
    void TagRp(CScriptBlock& tag, bool replay);
    void TagScein(CScriptBlock& tag, bool replay);
    void TagSceout(CScriptBlock& tag, bool replay);
    void TagRuby(CScriptBlock& tag, bool replay);
    void TagEndRuby(CScriptBlock& tag, bool replay);  // "/ruby"
    void TagLink(CScriptBlock& tag, bool replay);
    void TagEndLink(CScriptBlock& tag, bool replay);  // "/link"
    void TagLinkreset(CScriptBlock& tag, bool replay);
    void TagLinkdisable(CScriptBlock& tag, bool replay);
    // Fonts and message layers.
    void TagFontdefault(CScriptBlock& tag, bool replay);
    void TagFontinit(CScriptBlock& tag, bool replay);
    void TagFont(CScriptBlock& tag, bool replay);
    void TagEndFont(CScriptBlock& tag, bool replay);  // "/font"
    void TagChgmsg(CScriptBlock& tag, bool replay);
    void TagEndChgmsg(CScriptBlock& tag, bool replay);  // "/chgmsg"
    // Text style: reveal tween lists, line-breaking tables, the click-wait glyph.
    void TagScetween(CScriptBlock& tag, bool replay);
    void TagProhibit(CScriptBlock& tag, bool replay);
    void TagIndent(CScriptBlock& tag, bool replay);
    void TagWordparts(CScriptBlock& tag, bool replay);
    void TagGlyph(CScriptBlock& tag, bool replay);
    // Waits for a click, a time, a sound effect, a video or the text's effects.
    void TagClickWait(CScriptBlock& tag, bool replay);  // "@"
    void TagWait(CScriptBlock& tag, bool replay);
    // Each message layer's font stack, the current font last; "" is the default layer.
    using FontStack = std::deque<CFontProperty>;
    // "font" and "chgmsg" stack at most this deep: a game that never closes
    // them would grow its stacks, its saves and its back-log for ever, so
    // the oldest (above a font stack's bottom font) goes.
    static constexpr size_t kMaxStackDepth = 64;
    std::map<std::string, FontStack>& GetFontStacks() { return m_fontProperties; }
    const CFontProperty& GetDefaultFont() const { return m_defaultFontProperty; }
    const std::string& GetMessageLayer() const { return m_messageLayer; }
    const std::deque<std::string>& GetMessageLayerStack() const { return m_messageLayerStack; }
    TweenLists& GetRevealTweens() { return m_revealTweens; }     // "in"
    TweenLists& GetPageOutTweens() { return m_secondTweens; }    // "out"
    TweenLists& GetSceneInTweens() { return m_sceneInTweens; }   // "show"
    TweenLists& GetSceneOutTweens() { return m_sceneOutTweens; } // "hide"

    // IShellEngine: what the main window asks. The services behind the stage,
    // sound, input, dialog and debug server answer once those exist.
    int32_t GetStatus() const override { return m_caret.m_status; }
    void CountFrame(uint32_t now) override;
    uint32_t GetFrameTime() const override { return m_frameTime; }
    [[nodiscard]] bool OnWindowButton(int32_t button) override;
    void OnMaximize(bool fromMaximize) override;
    void OnDisplayChanged() override;
    void Wheel(bool up) override;
    void SetVariable(const std::string& name, int32_t value) override;
    bool IsAutoSave() const override { return m_autosaveMode != 0; }
    void Save(const std::string& name, int32_t flag, bool force) override;
    void UpdateStage() override;
    void RenderStage() override;
    void RedrawStage() override;
    int32_t GetPowerSaving() const override;
    void SetPowerSaving(int32_t value) override;
    bool IsSoftwareRenderer() const override;
    bool HasMovie() const override;
    void RefillSound() override;
    void PollDebugServer() override;
    CWindow* GetDialogWindow() override { return nullptr; }
    uint32_t GetCursorAutoHideDelay() const override { return m_mouseAutoHideDelay; }
    bool IsCursorHidden() const override { return m_mouseHidden; }
    uint32_t GetLastMouseMoveTime() const override { return m_lastMouseMove; }
    void SetLastMouseMoveTime(uint32_t time) override { m_lastMouseMove = time; }

    // ILuaEngine (GetCharset also serves IHttpEngine).
    int32_t GetDebugMode() const override { return m_debugMode; }
    int32_t GetDebugLevel() const override { return m_debugLevel; }
    size_t GetCallDepth() const override { return m_callStack.size(); }
    int32_t GetCharset() const override { return m_charset; }
    void SetHookName(LuaHook hook, const std::string& name) override;
    [[noreturn]] void EndAfterLuaPanic(const std::string& error) override;
    // ILuaEngine's script control (lua_link.cpp).
    void RunTagFromLua(const CScriptBlock& tag) override;
    void QueueTagFromLua(const CScriptBlock& tag) override;
    void SetStatusFromLua(int32_t status) override;
    LuaWaitReason GetWaitReason() const override;
    std::vector<LuaPosition> GetPositions() const override;
    void SetPositionFile(const std::string& file) override;
    void SetPositionIndex(int32_t index) override;
    [[nodiscard]] bool GetBlock(const std::string& file, size_t index, CScriptBlock& block) const override;
    [[nodiscard]] bool FindLine(const std::string& file, int32_t line, int32_t& index) const override;
    [[nodiscard]] bool FindLabel(const std::string& file, const std::string& label, int32_t& index) const override;
    // ILuaEngine's engine objects for the resource and input members (lua_link.cpp).
    LuaGraphics GetLuaGraphics() override;
    CVelmoraInput* GetLuaInput() override { return m_input.get(); }
    CVelmoraTouch* GetLuaTouch() override { return m_touch.get(); }

    // For the shell, the Lua bridge and the tag library.
    const CCaret& GetCaret() const { return m_caret; }
    CCaret& GetCaret() { return m_caret; }
    const std::deque<CCaret>& GetCallStack() const { return m_callStack; }
    CVelmoraVariables& GetVariables() override { return *m_variables; }
    CVelmoraHttp& GetHttp() { return *m_http; }
    CLua& GetLua() { return *m_lua; }
    CStage& GetStage() { return *m_stage; }
    CBackLog& GetBackLog() { return *m_backLog; }
    const std::map<std::string, Blocks>& GetScripts() const { return m_scripts; }
    const std::vector<std::string>& GetMacroFiles() const { return m_macroFiles; }
    CSaveData& GetSaveData() { return *m_saveData; }
    // A copy of the tag joins the current message layer's page record, unless a load replays it.
    void RecordTag(const CScriptBlock& tag, bool replay);
    const std::string& GetHookName(LuaHook hook) const { return m_hookNames[static_cast<size_t>(hook)]; }
    bool HasTag(const std::string& name) const { return m_tags.count(name) != 0; }
    // The attribute that marks a tag from a save made elsewhere: it runs as
    // written, its "$" values never worked out.
    static constexpr char kVerbatimMark[] = "\vverbatim";
    const std::string& GetDebuggerText() const { return m_debuggerText; }
    const std::shared_ptr<CServerSocket>& GetDebugServer() const { return m_debugServer; }  // null until "debug" starts it
    const std::shared_ptr<CProcessCommunication>& GetDebuggerLink() const { return m_debuggerLink; }
    void SetDebug(int32_t mode, int32_t level) { m_debugMode = mode; m_debugLevel = level; }
    void PostTask(std::function<void()> task) { m_postedTasks.push_back(std::move(task)); }
    uint32_t GetFrameCount() const override { return m_frameCount; }
    CVelmoraInput& GetInput() { return *m_input; }
    CVelmoraTouch& GetTouch() { return *m_touch; }
    CVelmoraKeyConfig& GetKeyConfig() { return *m_keyConfig; }
    void SetDebugSkipTarget(int32_t index) override { m_debugSkipTarget = index; }  // Lua's debugSkip; 0 ends none
    int32_t GetDebugSkipTarget() const { return m_debugSkipTarget; }
    std::map<std::string, CGlyphInfo>& GetGlyphs() { return m_glyphs; }
    const std::string& GetShownGlyph() const { return m_shownGlyph; }
    void SetRightClickAllowed(bool allowed) { m_rightClickAllowed = allowed; }
    bool IsInRightClick() const { return m_inRightClick; }
    CSoundManager& GetMusicManager() { return *m_musicManager; }
    CSoundManager& GetSoundEffectManager() { return *m_soundEffectManager; }
    uint32_t GetMusicChannel() const { return m_musicChannel; }
    uint32_t GetPreviousMusicChannel() const { return m_previousMusicChannel; }
    const std::map<std::string, uint32_t>& GetSoundEffectIds() const { return m_soundEffectIds; }
    int32_t Random() override { return m_random(); }

    // The save data's view of the engine: every member the whole-state
    // record writes and reads, and those a load puts back beside it (the read
    // marks of the global file, the font stacks the record's fonts rebuild).
    // The save data reaches the engine's state only through this view and
    // the public calls.
    struct SavedState {
        // Reading modes.
        bool& autoModeAllowed;
        bool& autoMode;
        std::map<std::string, CIconInfo>& autoModeIcons;
        bool& autoModeStopByClick;
        bool& autoModeStopByStop;
        std::vector<std::string>& autoModeSyncSounds;
        bool& skipAllowed;
        bool& commandSkip;
        bool& controlSkip;
        bool& unreadSkipAllowed;
        bool& alreadyReadTracking;
        std::map<std::string, std::unordered_set<int32_t>>& alreadyRead;
        // The positions and what moves them.
        CCaret& caret;
        std::deque<CCaret>& callStack;
        std::vector<std::string>& macroFiles;
        bool& rightClickAllowed;
        std::string& rightClickFile;
        bool& inRightClick;
        int32_t& rightClickDepth;
        int32_t& autosaveMode;
        int32_t& debugMode;
        int32_t& debugLevel;
        std::string& avoidPicture;
        int32_t& avoidWindowButtonMode;
        // Message layers, their fonts and effects, hiding and the back-log.
        std::string& messageLayer;
        std::deque<std::string>& messageLayerStack;
        CFontProperty& defaultFontProperty;
        std::map<std::string, FontStack>& fontStacks;
        TweenLists& revealTweens;
        TweenLists& secondTweens;
        TweenLists& sceneInTweens;
        TweenLists& sceneOutTweens;
        bool& hideAllowed;
        std::set<std::string>& hideLayers;
        std::string& backLogLayer;
        std::array<bool, 2>& backLogFlags;
        bool& backLogAllowed;
        std::set<std::string>& backLogHideLayers;
        std::map<std::string, CIconInfo>& backLogIcons;
        std::map<std::string, CGlyphInfo>& glyphs;
        uint32_t& mouseAutoHideDelay;
        // Event blocks.
        EventMap& pushEvents;
        EventMap& keyRepeatEvents;
        std::array<CScriptBlock, kModeEventCount>& modeEvents;
        EventMap& windowButtonEvents;
        CScriptBlock& windowButtonEvent;
        CScriptBlock& screenDirectionEvent;
        // The window title, the keys, the variables and the back-log (a load
        // gives the last two objects of their own).
        std::string& caption;
        std::shared_ptr<CVelmoraKeyConfig>& keyConfig;
        CVelmoraVariables& variables;
        std::shared_ptr<CBackLog>& backLog;
    };
    SavedState GetSavedState();
    // The steps a load and the "unison" exchange take on the engine.
    // Drops a loaded script and its labels: the next LoadScript reads it afresh.
    void ForgetScript(const std::string& name);
    CGameWindow* GetWindow() const { return m_window; }  // null in tests
    // Once a second of tags since lastLook (which it then moves on): whether
    // a close or quit of the window waits in the message queue.
    bool IsCloseWaiting(uint32_t& lastLook) const;
    // A back-log over the current message layer that plays its voices through "seplay".
    std::shared_ptr<CBackLog> MakeBackLog();
    void ShowCaption();  // the window title of the last "caption"
    // A long press turns auto mode on, so it is watched for only in a click wait where auto mode is allowed.
    void SwitchLongPress();
    // The current message layer's list of these, or the empty list.
    const CTextLayer::TweenList& CurrentTweens(const TweenLists& lists) const;
    std::shared_ptr<CLayerSet> FindStageLayer(const std::string& name);  // under the stage's root
    // The layer names of a "hide" or "backlog" list, a "~name" in it reported.
    std::set<std::string> ReadHideList(CScriptBlock& tag, const char* key);

private:
    // Lines of blocks made by Lua are negative; wraps as 32-bit arithmetic does.
    static int32_t Negate(int32_t line) { return static_cast<int32_t>(0u - static_cast<uint32_t>(line)); }
    void RegisterTags();
    void ResetState();  // Boot's steps before the variables
    // A script's warnings after its name; the lines about the
    // whole file go to standard error too while the log does not show them.
    void LogScriptWarnings(const std::string& name, const std::vector<std::string>& warnings);
    // The packs refused at their mount since the last call, a line each (also
    // on standard error while the log does not show them).
    void LogPackRefusals();
    void MakeSoundManagers();  // new music and sound-effect managers: all sound stops
    // Unless replayed: a looping music tag is recorded, a one-shot clears the record's flag.
    void RecordMusic(const CScriptBlock& tag, bool loop, bool replay);
    // The position prefix of an error line ("file(line): "), or nothing.
    std::string ErrorPosition(const CScriptBlock& tag) const;
    // "file(line): " of the script's last block, for what Lua runs from code
    // that names no file; empty when there is none.
    std::string CallerPosition() const;
    // " (in the macro called at file(line), called at …)" for a tag inside
    // macros: each macro call on the way, the innermost first; else nothing.
    std::string MacroCallChain(const CScriptBlock& tag) const;
    // Indent, message and the Lua log filter, then WriteLog.
    void WriteLine(std::string line);
    void FormatMessage(std::string& line, const char* format, va_list arguments);
    void EvaluateValue(std::string& value);  // the "$" rule
    void GoToTarget(const CScriptBlock& tag);  // the next block is the tag's "\vindex"
    // What a step of the run-state machine leaves to the machine: go on to
    // the next test of the same state, run the machine again, or end the frame.
    enum class Flow { kNext, kLoop, kEndFrame };
    Flow ScriptStep(bool& again);  // one step of run state 0
    bool HandleModeKeys();         // true when the frame ends
    void RunStateMachine(uint32_t now);
    Flow HandleRequests(bool& again);  // the player's requests of states 1 and 3
    Flow HideMessageWindow(bool& again);
    Flow OpenBackLog(bool& again);
    // The message text goes with its scene-out effect and the given layers
    // fade out, or all come back; dragging stops meanwhile.
    void HideMessageText(const std::set<std::string>& hiddenLayers);
    void ShowMessageText(const std::set<std::string>& hiddenLayers);
    std::string GetBackLogIndicator() const;  // the enabled indicator layer, or empty
    void ShowMessageWindow();  // the end of state 5
    void CloseBackLog();       // the end of state 6
    std::shared_ptr<CLinkableTextLayer> FindNamedTextLayer(const std::string& name);
    Flow TestWait(uint32_t now);  // states 1, 3 and 4
    // A load waiting for the game's scripts, whatever the script's state: a
    // piece more is read, and once they are all read the load is made.
    Flow TestScriptsForLoad();
    void LoadNow(CScriptBlock& tag, bool replay);  // "load" once nothing holds it back
    Flow TestTransition();
    Flow TestHidden();
    Flow TestBackLog();
    Flow TestVideo();
    Flow TestHttp();
    Flow TestDialog();
    void EndDebugSkip();
    void SaveAtWait();  // the global and system files, and "autosave.dat" in autosave mode 2
    // The text field and the dialog: the caret's blink, and the field kept
    // over its rectangle of the logical screen as the layout changes.
    void UpdateTextInput();
    void PlaceTextField();
    IntRect ScaledTextFieldRect() const;
    void ClearWait();
    void RevealNewText(bool withEffect);  // the text printed since the last wait
    // The message tags' helpers (message_tags.cpp, font_tags.cpp).
    int32_t CurrentOverflow() const;  // the "overflow" of the current layer's top font
    // The current message layer's list named by a "scetween" type, else null.
    CTextLayer::TweenList* FindTweenList(const std::string& type);
    // A full page turns after a click: "@", "rp" and then rest, queued.
    void QueueRestOnNewPage(CScriptBlock rest);
    void SwitchMessageLayer(const std::string& name, int attach);  // the set made current
    void AnnounceMessageLayer(const CScriptBlock& tag);  // "s.current_message_layer" and the notice
    bool IsRevealFinished();
    bool IsSyncSoundPlayingOnce();
    // The text layer of the current message layer; null while there is none.
    CLinkableTextLayer* GetMessageText();
    bool IsVideoLayerPlaying(const std::string& name);
    // Whether a movie that no pass draws holds the video wait: it never
    // advances, so it does not; the wait ends now with a line saying why.
    bool IsVideoLayerStill(const std::string& name);
    // Calls a set hook; a failing one is logged with failureFormat (name, error) and emptied.
    void CallHook(LuaHook hook, const char* failureFormat);
    // Removes the layer at the tag's "id" with everything under it, and their
    // records unless replayed; "lyc", "anime", "video" and a deleting tween
    // clear the place so. True when no layer was there.
    [[nodiscard]] bool RemoveLayerAt(CScriptBlock& tag, bool replay);
    std::shared_ptr<ILayer> MakeAnimationFrame(CScriptBlock& tag);  // null, reported, when a picture fails
    // The event tags: a function that raises block (for layers, videos and
    // sounds), and the sound manager and channel whose finish "setonsoundfinish" names (null: none).
    ILayer::Handler MakeEventHandler(int kind, bool force, const CScriptBlock& block);
    CSoundManager* FindFinishChannel(const CScriptBlock& tag, uint32_t& channel);
    // "exec": sets the request and waits one frame (no hooks), so the next click wait serves it.
    void RequestAtNextFrame(bool& request);
    // Run state 4 until the tween ends, finished or not (a sync "lytween").
    void WaitForTween(uint32_t number);

    CGameWindow* m_window;  // borrowed; the main window outlives the engine

    // Members in construction order; the destructor releases them in reverse.
    std::shared_ptr<CVelmoraInput> m_input;       // keys, mouse, game controller
    std::shared_ptr<CVelmoraTouch> m_touch;
    std::shared_ptr<CStage> m_stage;              // renderer, layer roots, message layer sets
    bool m_clickEvent = false;                    // one unforced layer event of each kind per frame
    bool m_rolloverEvent = false;
    bool m_autoModeAllowed = false;
    bool m_autoMode = false;
    std::map<std::string, CIconInfo> m_autoModeIcons;  // message layer -> indicator
    bool m_skipAllowed = true;
    bool m_commandSkip = false;
    bool m_controlSkip = false;
    bool m_avoid = false;                         // the avoid screen is shown
    std::unordered_map<std::string, const TagEntry*> m_tags;  // the entries of the tag tables
    std::shared_ptr<CVelmoraKeyConfig> m_keyConfig;
    TRect<int32_t> m_textFieldRect{0, 0, 0, 0};   // the "ime" text field, logical coordinates
    std::shared_ptr<CVelmoraVariables> m_variables;
    std::shared_ptr<CBackLog> m_backLog;
    std::shared_ptr<CSaveData> m_saveData;
    std::shared_ptr<CLua> m_lua;
    uint32_t m_frameCount = 0;
    uint32_t m_frameTime = 0;
    std::vector<std::function<void()>> m_postedTasks;  // run at the start of the next Update
    std::mt19937 m_randomEngine;
    std::uniform_int_distribution<int32_t> m_randomDistribution{0, 65535};
    std::function<int32_t()> m_random;
    int32_t m_charset;                            // 0 Shift_JIS; others mean UTF-8 here
    std::map<std::string, Blocks> m_scripts;      // every file loaded, by resolved name
    std::unordered_map<std::string, Labels> m_labels;
    std::vector<std::string> m_macroFiles;        // newest last
    std::map<std::string, std::unordered_set<int32_t>> m_alreadyRead;
    bool m_alreadyReadTracking = true;
    bool m_alreadyReadStatus = false;
    CCaret m_caret;
    std::deque<CCaret> m_callStack;               // oldest at the front
    std::deque<CScriptBlock> m_queuedEvents;
    // Named by the last stop, by path: not named again while the same layer stays out.
    std::map<std::string, std::weak_ptr<CVelmoraLayer>> m_unclickableLayers;
    bool m_rightClickRequest = false;
    bool m_hideRequest = false;
    bool m_backLogRequest = false;
    bool m_rightClickAllowed = false;
    std::string m_rightClickFile = "rclick.iet";
    bool m_inRightClick = false;
    bool m_runningLoadedTag = false;  // a pending tag that the last load brought runs now
    // A script's read stopped, since the game is ending (cleared at each
    // script step, whose tag then stays to run).
    bool m_readStopped = false;
    bool m_loadUnwaited = false;      // a save from elsewhere loaded, running on, and the game has not waited since
    CScriptBlock m_loadAfterScripts;  // a "load" of a save from elsewhere waiting for the game's scripts
    int32_t m_rightClickDepth = 0;                // calls made inside the right-click script
    int32_t m_autosaveMode = 0;                   // 2: click waits and stops write "autosave.dat"
    std::array<char, kLogBufferSize> m_logBuffer{};
    std::string m_debuggerText;                   // debug mode 2: sent each frame
    std::string m_lastTagRun;                     // "file(line): [name]", kept for the checking mode of skipped frames
    int32_t m_debugSkipTarget = 0;                // block index; 0 = no debug skip
    int32_t m_debugMode = 0;                      // 0 off, 1 standard output, 2 debugger link
    int32_t m_debugLevel = 0;
    std::shared_ptr<CDialog> m_dialog;
    std::string m_dialogResultVariable;
    std::string m_dialogTextVariable;
    int32_t m_dialogTextLimit = 0;
    bool m_autoModeStopByClick = true;
    bool m_autoModeStopByStop = true;
    std::vector<std::string> m_autoModeSyncSounds;  // sound-effect ids
    bool m_unreadSkipAllowed = false;
    std::string m_avoidPicture;
    int32_t m_avoidWindowButtonMode = 0;
    std::string m_caption;                        // the window title of the last "caption", script charset
    std::string m_messageLayer;                   // empty = the default set
    std::deque<std::string> m_messageLayerStack;
    CFontProperty m_defaultFontProperty;
    std::map<std::string, FontStack> m_fontProperties;  // per message layer set, never empty once made
    CTextLayer::TweenList m_immediateTweens;      // text that must appear at once
    TweenLists m_revealTweens;
    TweenLists m_secondTweens;
    TweenLists m_sceneInTweens;
    TweenLists m_sceneOutTweens;
    bool m_inRuby = false;
    std::string m_rubyText;
    std::string m_rubyBase;
    bool m_hideAllowed = false;
    std::set<std::string> m_hideLayers;
    std::string m_backLogLayer = "backlog";
    std::array<bool, 2> m_backLogFlags{true, true};  // kept for the "backlog" tag
    bool m_backLogAllowed = false;
    std::set<std::string> m_backLogHideLayers;
    std::map<std::string, CIconInfo> m_backLogIcons;
    std::map<std::string, CGlyphInfo> m_glyphs;   // click-wait glyph per message layer
    std::shared_ptr<CVelmoraLayer> m_glyphHolder;  // carries a homing glyph after the text
    std::string m_shownGlyph;                     // empty = none
    uint32_t m_transitionTween = 0;
    std::unique_ptr<CTweenQueue> m_tweenSet;      // open between "tweenset" and "/tweenset"
    std::set<std::string> m_tweenSetLayers;       // ids the set's tween goes to
    bool m_tweenSetSync = false;                  // the open set holds a tween the script waits for
    int32_t m_screenDirection = 0;
    int32_t m_previousScreenDirection = 0;
    uint32_t m_mouseAutoHideDelay = 0;            // ms; 0 = off
    uint32_t m_lastMouseMove = 0;
    bool m_mouseHidden = false;
    std::map<int32_t, CScriptBlock> m_pushEvents;  // key code -> event block
    std::map<int32_t, CScriptBlock> m_keyRepeatEvents;
    std::array<CScriptBlock, kModeEventCount> m_modeEvents;
    std::map<int32_t, CScriptBlock> m_windowButtonEvents;
    CScriptBlock m_windowButtonEvent;             // for any button without its own
    CScriptBlock m_screenDirectionEvent;
    std::shared_ptr<CSoundLoaders> m_soundLoaders;
    std::shared_ptr<CSoundPlayerFactory> m_soundPlayerFactory;
    std::shared_ptr<CSoundManager> m_musicManager;
    uint32_t m_musicChannel = 0;                  // the music playing; 0 = none
    uint32_t m_previousMusicChannel = 0;          // the music "sxfade" fades out; 0 = none
    std::shared_ptr<CSoundManager> m_soundEffectManager;
    std::map<std::string, uint32_t> m_soundEffectIds;  // "seplay" id -> channel
    std::array<std::string, static_cast<size_t>(LuaHook::kCount)> m_hookNames;
    std::shared_ptr<CVelmoraHttp> m_http;
    std::shared_ptr<CDebugActorFactory> m_debugServerFactory;
    std::shared_ptr<CServerSocket> m_debugServer;
    int32_t m_videoSkipMode = 0;                  // 1 click or skip ends a movie, 2 key action 1
    CScriptBlock m_movieWaitTag;                  // the "video" or "wait" tag of the movie waited for
    std::shared_ptr<CProcessCommunication> m_debuggerLink;
    std::unique_ptr<CIme> m_ime;                  // the "ime" tag's text input, or null
    std::unique_ptr<CTextField> m_textField;      // the "ime" tag's text field, or null
};

// The engine on the game window, built and not booted: the factory the
// process entry registers for the main window.
std::shared_ptr<IShellEngine> CreateVelmora(CGameWindow* window);

}  // namespace velmora
