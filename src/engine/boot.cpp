// Boot, the system variables and script loading.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string_view>

#include "display/tween_queue.h"
#include "display/tween_registry.h"
#include "stage/stage.h"
#include "graphics/velmora_layer.h"
#include "lua/lua.h"
#include "platform/cursor.h"
#include "platform/message_box.h"
#include "platform/termination_signals.h"
#include "resources/dynamic_variables.h"
#include "resources/file.h"
#include "resources/globals.h"
#include "resources/ini.h"
#include "resources/pack_file.h"
#include "resources/read_names.h"
#include "resources/string_helpers.h"
#include "resources/text_encoding.h"
#include "save/save_data.h"
#include "script/compiled_script.h"
#include "engine/velmora.h"
#include "script/velmora_parser.h"
#include "script/velmora_variables.h"
#include "shell/game_window.h"
#include "shell/platform_helpers.h"
#include "shell/velmora_input.h"
#include "shell/velmora_key_config.h"
#include "shell/velmora_touch.h"

namespace velmora {

namespace {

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
    static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const char* date = __DATE__;  // "Mmm dd yyyy"
    std::tm time{};
    time.tm_mon = static_cast<int>((std::strstr(kMonths, std::string(date, 3).c_str()) - kMonths) / 3);
    time.tm_mday = std::atoi(date + 4);
    time.tm_year = std::atoi(date + 7) - 1900;
    time.tm_hour = 12;
    std::mktime(&time);  // fills in the weekday
    char text[32];
    std::strftime(text, sizeof text, "%a %b %d ", &time);
    return std::string(text) + __TIME__ + " " + std::to_string(time.tm_year + 1900);
}

// The whole file, or its first most bytes, with a zero byte after it (size
// bytes before it); true when it does not open. The buffer is not cleared
// first: the read touches each page of a large script once.
[[nodiscard]] bool ReadWholeFile(CFile& file, const std::string& name, std::unique_ptr<char[]>& bytes, size_t& size,
                                 size_t most = SIZE_MAX) {
    if (file.Open(name)) return true;
    const int32_t length = file.GetSize();
    const size_t capacity = length > 0 ? std::min(static_cast<size_t>(length), most) : 0;
    bytes.reset(new char[capacity + 1]);
    size = static_cast<size_t>(file.Read(bytes.get(), capacity));
    bytes[size] = 0;
    return false;
}

constexpr char kLooseScriptRefused[] =
    "the file was not read as a script, since a script outside the packs must be named *.iet";
constexpr char kUtf8InShiftJisGame[] = "the script is UTF-8, but CHARSET in system.ini is \"";
constexpr char kUtf8InShiftJisGameEnd[] =
    "\", so it is read as Shift_JIS and its text comes out garbled: save it as Shift_JIS, or set CHARSET=UTF-8";
constexpr char kNotUtf8InUtf8Game[] =
    "the script is not UTF-8, but CHARSET in system.ini is \"UTF-8\": save it as UTF-8, or leave CHARSET out "
    "for Shift_JIS";

constexpr char kWideScript[] =
    ", by its byte-order mark, which the engine does not read, so the script is not loaded: save it as ";
constexpr char kWideScriptFixUtf8[] = "UTF-8";
constexpr char kWideScriptFixShiftJis[] = "Shift_JIS, or as UTF-8 and set CHARSET=UTF-8";

// A line about the whole file among the parser's warnings: ": message",
// which the log writes after the file's name.
void AddFileNote(std::vector<std::string>& warnings, const std::string& note) { warnings.push_back(": " + note); }

// A script in the other charset reads as garbage and may swallow its click
// waits and tags: said at once, with the setting that decides.
void NoteOtherCharset(std::string_view text, std::vector<std::string>& warnings) {
    if (!IsInOtherScriptCharset(text, g_charset)) return;
    if (g_charset == kCharsetUtf8) return AddFileNote(warnings, kNotUtf8InUtf8Game);
    const std::string setting = CDynamicVariables::GetInstance()->GetString("ini.Charset");
    AddFileNote(warnings, kUtf8InShiftJisGame + setting + kUtf8InShiftJisGameEnd);
}

// A script in UTF-16 or UTF-32 would parse as a few stray bytes: it is named
// for what it is, with the charset that the game reads; true when it is one.
bool NoteWideUnicode(std::string_view text, std::vector<std::string>& warnings) {
    const char* form = WideUnicodeFormByMark(text);
    if (!form) return false;
    AddFileNote(warnings, "the script is " + std::string(form) + kWideScript +
                              (g_charset == kCharsetUtf8 ? kWideScriptFixUtf8 : kWideScriptFixShiftJis));
    return true;
}

constexpr char kReadStopped[] = "the script was not read to its end, since the game is ending";

constexpr char kTagSettingsRefused[] =
    "tag.ini is not read, since it is larger than settings may be (1 MiB): line commands are dropped";
static_assert(CIni::kMaxTextBytes == 1u << 20, "the note above names the bound");

// "tag.ini" from the packs, or null when the game has none or it is too
// large (refused then true).
std::shared_ptr<const CIni> LoadTagSettings(bool& refused) {
    CVelmoraPackFile file;
    std::unique_ptr<char[]> text;
    size_t size = 0;
    // One byte beyond what the parser takes: a longer file is refused, never read whole.
    if (ReadWholeFile(file, kTagIniName, text, size, CIni::kMaxTextBytes + 1)) return nullptr;
    auto settings = std::make_shared<CIni>(g_charset);
    refused = settings->Parse(text.get());
    return refused ? nullptr : settings;
}

}  // namespace

bool CVelmora::Boot(bool reset) {
    std::string bootScript = CDynamicVariables::GetInstance()->GetString("ini.Boot");
    ResetState();
    m_caret = CCaret(bootScript, 0);
    if (!reset) {
        for (const char* volume : {"s.bgmvol", "s.sevol", "s.videovol", "s.automodewait"})
            m_variables->SetInt(volume, 1000);
        // Stored values replace the defaults; a game without them keeps the defaults.
        (void)m_saveData->Load("saveg.dat", false);
        (void)m_saveData->Load("system.dat", false);
        InitSystemVariables();
    }
    ApplyVolumes();
    m_saveData->ClearRecordedTags();
    for (const auto& [layer, fonts] : m_fontProperties) m_saveData->GetFontStacks()[layer] = fonts;  // their first fonts
    // Only the boot script's read stops when the game is asked to end: no tag
    // has run yet, so nothing is lost, and the first frame closes the game
    // with its saves. A script read for a jump or a call is read whole, else
    // the jump would not happen and the close would save a place the script
    // never reaches that way.
    const bool failed = LoadScript(bootScript, true);
    LogPackRefusals();  // a refused pack may be why it failed
    if (failed && !platform::IsTerminating()) return true;
    m_caret.m_file = bootScript;
    return false;
}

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
    FinishTween(m_transitionTween);
    m_transitionTween = 0;
    m_tweenSet.reset();
    m_tweenSetLayers.clear();
    m_mouseAutoHideDelay = 0;
    m_lastMouseMove = 0;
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
    if (GetWindowsVersion(major, minor)) major = minor = 0;
    v.SetString("s.windowsversion", std::to_string(major) + "." + std::to_string(minor));
    v.SetInt("s.windowstouch", m_touch->IsRegistered() ? 1 : 0);
    v.SetInt("s.status.windowbutton", 0);
    v.SetInt("s.windowsfeaturelevel", m_stage->GetFeatureLevel());
    v.SetInt("s.llp64", 1);
    for (const char* gone : {"s.iphonemodel", "s.iphoneversion", "s.iphonelanguage", "s.iphone64", "s.androidmodel",
                             "s.androidversion", "s.versioncode", "s.versionname", "s.status.screendirection",
                             "s.status.screendirectionprevious", "s.status.statusbar", "s.enterbuttonassign",
                             "s.macosmodel", "s.macosversion"})
        v.Erase(gone);
    // No screen-direction event for the starting value.
    m_previousScreenDirection = m_screenDirection;
}

bool CVelmora::ReadScript(std::string& name, Blocks& blocks, Labels& labels, std::vector<std::string>& warnings,
                          bool macros, bool stopWhenEnding) {
    try {
        CVelmoraPackFile file;
        std::unique_ptr<char[]> bytes;  // the text, held only while it is parsed
        size_t size = 0;
        // A loose file runs only under a script's name, which the engine never
        // writes: nothing it saved or downloaded is ever taken for a script.
        bool refused = false;
        const auto open = [&](const std::string& candidate) {
            if (ReadWholeFile(file, candidate, bytes, size)) return true;
            if (!file.GetPackName().empty() || IsScriptFileName(candidate)) return false;
            refused = true;
            return true;
        };
        if (open(name)) {
            if (!open(name + kScriptExtension)) {
                name += kScriptExtension;
            } else {
                if (refused) AddFileNote(warnings, kLooseScriptRefused);  // name itself was found, loose
                return true;
            }
        }
        if (NoteWideUnicode(std::string_view(bytes.get(), size), warnings)) return true;
        const bool compiled = IsCompiledScript(bytes.get(), size);
        bool tagSettingsRefused = false;
        CVelmoraParser parser(compiled ? nullptr : LoadTagSettings(tagSettingsRefused));
        if (tagSettingsRefused) AddFileNote(warnings, kTagSettingsRefused);
        if (compiled) {
            ReadCompiledScript(bytes.get(), size, parser.GetBlocks(), parser.GetLabels());
        } else {
            NoteOtherCharset(std::string_view(bytes.get(), size), warnings);
            parser.SetSource(bytes.get());
            if (stopWhenEnding) parser.SetStopCheck(platform::IsTerminating);
            parser.Parse();
            if (parser.WasStopped()) {
                AddFileNote(warnings, kReadStopped);
                return true;
            }
            if (macros) parser.CheckMacroBodies();
        }
        blocks = std::move(parser.GetBlocks());
        labels = std::move(parser.GetLabels());
        warnings.insert(warnings.end(), parser.GetWarnings().begin(), parser.GetWarnings().end());
        return false;
    } catch (const std::bad_alloc&) {
        return true;  // a script too large for memory fails to load like a missing one
    }
}

bool CVelmora::LoadScript(std::string& name, bool stopWhenEnding) {
    if (m_scripts.count(name)) return false;
    if (m_scripts.count(name + kScriptExtension)) {
        name += kScriptExtension;
        return false;
    }
    Blocks blocks;
    Labels labels;
    std::vector<std::string> warnings;
    const bool macros = std::find(m_macroFiles.begin(), m_macroFiles.end(), name) != m_macroFiles.end();
    if (ReadScript(name, blocks, labels, warnings, macros, stopWhenEnding)) {
        LogScriptWarnings(name, warnings);
        return true;
    }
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
    m_labels[name] = std::move(labels);
    m_scripts[name] = std::move(blocks);
    LogScriptWarnings(name, warnings);
    return false;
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
        if (m_debugMode != 0 && m_debugLevel >= 1) continue;
        std::fprintf(stderr, kPackRefused, ScriptToUtf8(refusal.name).c_str(), refusal.why.c_str());
        std::fputc('\n', stderr);
    }
}

void CVelmora::DebugReload(bool showBox) {
    m_scripts.clear();
    for (CCaret& caret : m_callStack) (void)LoadScript(caret.m_file);
    (void)LoadScript(m_caret.m_file);
    if (showBox) platform::MessageBox(m_window ? m_window->GetHandle() : nullptr, kReloadText, kReloadCaption, 0);
}

std::string CVelmora::Utf8ToScript(const std::string& text) const { return EngineText(text, m_charset); }

std::string CVelmora::ScriptToUtf8(const std::string& text) const { return TextToUtf8(text, m_charset); }

}  // namespace velmora
