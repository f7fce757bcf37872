// Boot, the system variables and script loading.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "display/tween_queue.h"
#include "display/tween_registry.h"
#include "stage/stage.h"
#include "graphics/velmora_layer.h"
#include "lua/lua.h"
#include "platform/cursor.h"
#include "platform/message_box.h"
#include "platform/termination_signals.h"
#include "resources/dynamic_variables.h"
#include "resources/pack_file.h"
#include "resources/read_names.h"
#include "resources/string_helpers.h"
#include "save/save_data.h"
#include "engine/velmora.h"
#include "script/script_read.h"
#include "script/velmora_variables.h"
#include "shell/game_window.h"
#include "shell/platform_helpers.h"
#include "shell/velmora_input.h"
#include "shell/velmora_key_config.h"
#include "shell/velmora_touch.h"

namespace velmora {

namespace {

// This and the next two versions are only published, as s.engineversion, s.minimumsupportversion
// and s.savedataversion.
constexpr int32_t kEngineVersion = 1103;
constexpr int32_t kMinimumSupportVersion = 1103;
constexpr int32_t kSaveDataVersion = 1003;
constexpr char kCopyright[] =
    "Lua 5.1 (MIT License), luabind (MIT License), LuaSocket (MIT License), SDL 2 (zlib License), "
    "zlib (zlib License), libpng (PNG Reference Library License), libjpeg-turbo (IJG License, BSD), "
    "libogg, libvorbis and libtheora (BSD License), FreeType (FreeType License), Boost (Boost Software License 1.0)";
constexpr char kReloadCaption[] = "デバッグ";
constexpr char kReloadText[] =
    "読み込み済みのスクリプトを全て破棄し、\n現在のスクリプトを再読み込みしました。\n"
    "スクリプトを編集した場合は、\n実行位置がずれることによって、\n異常な動作になることがあります。";

// The compiler's build date and time as "Www Mmm dd hh:mm:ss yyyy".
std::string BuildDate() {
    // Each month takes three characters, so the match offset divided by 3 is tm_mon; "Mar" is
    // found at offset 6, which gives 2.
    static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const char* date = __DATE__;  // "Mmm dd yyyy"
    std::tm time{};
    time.tm_mon = static_cast<int>((std::strstr(kMonths, std::string(date, 3).c_str()) - kMonths) / 3);
    // __DATE__ pads a one-digit day with a space, and atoi skips leading whitespace, so " 5" gives
    // 5.
    time.tm_mday = std::atoi(date + 4);
    time.tm_year = std::atoi(date + 7) - 1900;
    // Noon keeps mktime's normalisation from moving the date to another day if it shifts the hour.
    time.tm_hour = 12;
    std::mktime(&time);  // fills in the weekday
    char text[32];
    std::strftime(text, sizeof text, "%a %b %d ", &time);
    // %d zero-pads the day, so " 5" becomes "05"; __TIME__ and the year are appended to match the
    // layout described above.
    return std::string(text) + __TIME__ + " " + std::to_string(time.tm_year + 1900);
}

// Added as a file note to a read that termination cut short (see NoteReadStopped).
constexpr char kReadStopped[] = "the script was not read to its end, since the game is ending";

}  // namespace

// Returns true when the boot script cannot be read. With reset false, it first sets default
// volumes, loads the stored saves and fills the system variables; with reset true those variables
// keep their current values.
bool CVelmora::Boot(bool reset) {
    // Read from the settings before ResetState, and kept as a copy because LoadScript may append
    // the script extension to it.
    std::string bootScript = CDynamicVariables::GetInstance()->GetString("ini.Boot");
    ResetState();
    m_caret = CCaret(bootScript, 0);
    // Defaults are set first so that each value the two Load calls find overwrites them, and
    // InitSystemVariables runs after the loads so its values replace whatever the saves restored.
    if (!reset) {
        for (const char* volume : {"s.bgmvol", "s.sevol", "s.videovol", "s.automodewait"})
            m_variables->SetInt(volume, 1000);
        m_saveData->RemoveKeyLeftovers();
        // Stored values replace the defaults; a game without them keeps the defaults.
        (void)m_saveData->Load("saveg.dat", false);
        (void)m_saveData->Load("system.dat", false);
        InitSystemVariables();
    }
    // Runs after the loads, so stored volumes take effect rather than the 1000 defaults.
    ApplyVolumes();
    m_saveData->ClearRecordedTags();
    for (const auto& [layer, fonts] : m_fontProperties) m_saveData->GetFontStacks()[layer] = fonts;  // their first fonts
    // The boot script's read stops when the game is asked to end: no tag has
    // run yet, so nothing is lost, and the first frame closes the game with
    // its saves.
    const bool failed = LoadScript(bootScript, true);
    LogPackRefusals();  // a refused pack may be why it failed
    // A read stopped by termination is not a failure here: Boot returns false and the game closes
    // on its first frame.
    if (failed && !platform::IsTerminating()) return true;
    // LoadScript may have appended kScriptExtension to bootScript, so the caret takes the resolved
    // key under which the blocks are stored in m_scripts.
    m_caret.m_file = bootScript;
    return false;
}

// Puts every per-game field back to its starting value for a new game or a reset, before the boot
// script is loaded.
void CVelmora::ResetState() {
    HideGlyph();
    SetAutoMode(false, false);
    m_touch->SetLongPressEnabled(false);  // no click wait yet
    m_autoModeAllowed = false;
    m_skipAllowed = true;
    m_autoModeIcons.clear();
    m_keyConfig = std::make_shared<CVelmoraKeyConfig>(m_input.get());
    m_postedTasks.clear();
    m_macroFiles = {"macro.iet"};
    m_alreadyReadTracking = true;
    m_alreadyReadStatus = false;
    m_callStack.clear();
    m_queuedEvents.clear();
    m_rightClickRequest = m_hideRequest = m_backLogRequest = m_rightClickAllowed = false;
    m_rightClickFile = "rclick.iet";
    m_inRightClick = false;
    m_rightClickDepth = 0;
    m_autosaveMode = 0;
    m_debugSkipTarget = 0;
    m_debugMode = CDynamicVariables::GetInstance()->GetInt("ini.DebugMode");
    m_debugLevel = CDynamicVariables::GetInstance()->GetInt("ini.DebugLevel");
    m_autoModeStopByClick = m_autoModeStopByStop = true;
    m_autoModeSyncSounds.clear();
    m_avoidPicture.clear();
    m_messageLayer.clear();
    m_messageLayerStack.clear();
    m_defaultFontProperty = CFontProperty();
    // These two font stacks match the two text layer sets created below, "" and "backlog".
    m_fontProperties = {{"", FontStack{m_defaultFontProperty}}, {"backlog", FontStack{m_defaultFontProperty}}};
    for (TweenLists* lists : {&m_revealTweens, &m_secondTweens, &m_sceneInTweens, &m_sceneOutTweens}) lists->clear();
    m_loadAfterScripts = CScriptBlock();
    m_inRuby = false;
    m_rubyText.clear();
    m_rubyBase.clear();
    m_hideAllowed = false;
    m_hideLayers.clear();
    m_backLogLayer = "backlog";
    m_backLogFlags = {true, true};
    m_backLogAllowed = false;
    m_backLogHideLayers.clear();
    m_backLogIcons.clear();
    m_glyphs.clear();
    // The transition tween jumps to its final value and runs its on-finish rather than vanishing
    // mid-way. When the id is 0, FindTween finds nothing and the call does nothing.
    FinishTween(m_transitionTween);
    m_transitionTween = 0;
    m_tweenSet.reset();
    m_tweenSetLayers.clear();
    m_mouseAutoHideDelay = 0;
    m_lastMouseMove = 0;
    // Called until it returns a value of 0 or more, so that one reset undoes any number of earlier
    // hides.
    while (platform::ShowCursor(true) < 0) {}
    m_pushEvents.clear();
    m_keyRepeatEvents.clear();
    m_modeEvents.fill(CScriptBlock());
    m_screenDirectionEvent = CScriptBlock();  // the window-button events stay
    m_musicChannel = m_previousMusicChannel = 0;
    m_soundEffectIds.clear();
    MakeSoundManagers();
    for (std::string& name : m_hookNames) name.clear();
    // A new scene: an empty layer tree and the two message layers every game has.
    m_stage->SetRootLayer(std::make_shared<CVelmoraLayer>(m_stage->GetRenderer(), m_stage->GetSurfaceManager()));
    // The text layer tweens are stopped before their container is cleared, so none of them runs
    // its functions once it has been dropped.
    m_stage->StopTextLayerTweens();
    m_stage->GetTextLayerSets().clear();
    m_stage->GetTextLayerTweens().clear();
    m_stage->CreateTextLayerSet("backlog", 0);
    m_stage->CreateTextLayerSet("", 0);
    m_stage->GetWidgets().clear();
    CloseInputs();  // no text entry or dialog is open in a new scene, nor waited for
}

void CVelmora::InitSystemVariables() {
    CVelmoraVariables& v = *m_variables;
    const CDynamicVariables& settings = *CDynamicVariables::GetInstance();
    v.SetInt("s.engineversion", kEngineVersion);
    v.SetString("s.builddate", BuildDate());
    v.SetInt("s.minimumsupportversion", kMinimumSupportVersion);
    v.SetInt("s.savedataversion", kSaveDataVersion);
    v.SetString("s.datapath", settings.GetString("GameDataPath"));
    v.SetString("s.savepath", settings.GetString("SaveDataPath"));
    v.SetString("s.copyright", kCopyright);
    for (const char* status :
         {"s.status.automode", "s.status.commandskip", "s.status.controlskip", "s.status.alreadyread", "s.status.avoid"})
        v.SetInt(status, 0);
    v.Erase("s.lp64");
    int32_t major = 0, minor = 0;
    // GetWindowsVersion returns true on failure, and the version is then published as "0.0".
    if (GetWindowsVersion(major, minor)) major = minor = 0;
    v.SetString("s.windowsversion", std::to_string(major) + "." + std::to_string(minor));
    v.SetInt("s.windowstouch", m_touch->IsRegistered() ? 1 : 0);
    v.SetInt("s.status.windowbutton", 0);
    v.SetInt("s.windowsfeaturelevel", m_stage->GetFeatureLevel());
    v.SetInt("s.llp64", 1);
    // Removes variables that only other platforms set, in case a loaded save brought them back.
    for (const char* gone : {"s.iphonemodel", "s.iphoneversion", "s.iphonelanguage", "s.iphone64", "s.androidmodel",
                             "s.androidversion", "s.versioncode", "s.versionname", "s.status.screendirection",
                             "s.status.screendirectionprevious", "s.status.statusbar", "s.enterbuttonassign",
                             "s.macosmodel", "s.macosversion"})
        v.Erase(gone);
    // No screen-direction event for the starting value.
    m_previousScreenDirection = m_screenDirection;
}

// Returns true on failure. A name already loaded, with or without kScriptExtension, returns false
// at once; in the second case the name is rewritten in place to the key it is stored under.
bool CVelmora::LoadScript(std::string& name, bool stopWhenEnding) {
    if (m_scripts.count(name)) return false;
    if (m_scripts.count(name + kScriptExtension)) {
        name += kScriptExtension;
        return false;
    }
    CScriptRead read;
    // Open or ReadOn returning true means an error. When stopWhenEnding is set, the read polls
    // platform::IsTerminating and may stop early.
    if (read.Open(name, IsMacroFile(name)) || read.ReadOn(stopWhenEnding ? platform::IsTerminating : nullptr)) {
        LogScriptWarnings(name, read.GetWarnings());
        return true;
    }
    // The read did not fail but stopped short, so nothing is kept and m_readStopped records why.
    if (!read.IsRead()) {
        NoteReadStopped(name, read);
        return true;
    }
    KeepScript(name, read);
    return false;
}

bool CVelmora::IsMacroFile(const std::string& name) const {
    return std::find(m_macroFiles.begin(), m_macroFiles.end(), name) != m_macroFiles.end();
}

void CVelmora::NoteReadStopped(const std::string& name, CScriptRead& read) {
    m_readStopped = true;
    read.AddFileNote(kReadStopped);
    LogScriptWarnings(name, read.GetWarnings());
}

// Each "lua" block's code runs once, at load, in block order; its script attribute is then
// emptied, so the stored blocks hold no Lua code.
void CVelmora::KeepScript(const std::string& name, CScriptRead& read) {
    Blocks& blocks = read.GetBlocks();
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks.GetName(i) != "lua") continue;
        CScriptBlock block = blocks.Get(i);
        const std::string& code = block.GetAttribute("script");
        // The block's line is that of "[/lua]"; its code starts on the line of "[lua]".
        const int32_t firstLine = block.GetLine() - static_cast<int32_t>(std::count(code.begin(), code.end(), '\n'));
        int32_t errorLine = 0;
        if (m_lua->DoScriptBlock(code, name, firstLine, errorLine))
            Log(1, "%s(%d): [Lua] %s", name.c_str(), errorLine, m_lua->m_response.c_str());
        block.SetAttribute("script", "");
        blocks.Set(i, block);
    }
    // The labels first: a file is loaded once its blocks are in m_scripts.
    m_labels[name] = std::move(read.GetLabels());
    m_scripts[name] = std::move(blocks);
    LogScriptWarnings(name, read.GetWarnings());
}

void CVelmora::LogScriptWarnings(const std::string& name, const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) {
        Log(1, "%s%s", name.c_str(), warning.c_str());
        // A line about the whole file is said also where the log is off.
        const bool wholeFile = warning.rfind(": ", 0) == 0;
        if (wholeFile && (m_debugMode == 0 || m_debugLevel < 1))
            std::fprintf(stderr, "%s\n", ScriptToUtf8(name + warning).c_str());
    }
}

void CVelmora::LogPackRefusals() {
    static constexpr char kPackRefused[] = "%s: the pack is not read, since %s; the files in it are not found.";
    for (const PackRefusal& refusal : TakePackRefusals()) {
        Log(1, kPackRefused, refusal.name.c_str(), refusal.why.c_str());
        // The stderr copy is made only when debug mode is off or its level is below 1, the same
        // test LogScriptWarnings uses.
        if (m_debugMode != 0 && m_debugLevel >= 1) continue;
        std::fprintf(stderr, kPackRefused, ScriptToUtf8(refusal.name).c_str(), refusal.why.c_str());
        std::fputc('\n', stderr);
    }
}

// Emptying m_scripts makes every LoadScript read from disk again, since an already-loaded name
// would otherwise return at once.
void CVelmora::DebugReload(bool showBox) {
    // A close stops a long read: the scripts then stay as they were, so that
    // every position still stands in its script when the close saves it.
    decltype(m_scripts) scripts;
    std::swap(scripts, m_scripts);
    // The labels are copied, not swapped: KeepScript overwrites the entries of files that reload,
    // and the copy restores all of them if the reload stops.
    auto labels = m_labels;
    m_readStopped = false;
    // The callers' files are loaded first, then the current one, so every position a return can
    // reach again has its script.
    for (CCaret& caret : m_callStack) (void)LoadScript(caret.m_file, true);
    (void)LoadScript(m_caret.m_file, true);
    if (m_readStopped) {
        m_scripts = std::move(scripts);
        m_labels = std::move(labels);
        return;
    }
    // With no window, the message box gets a null owner.
    if (showBox) platform::MessageBox(m_window ? m_window->GetHandle() : nullptr, kReloadText, kReloadCaption, 0);
}

// Both conversions use the game's m_charset, which scripts and logs are written in.
std::string CVelmora::Utf8ToScript(const std::string& text) const { return EngineText(text, m_charset); }

std::string CVelmora::ScriptToUtf8(const std::string& text) const { return TextToUtf8(text, m_charset); }

}  // namespace velmora
