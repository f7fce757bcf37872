// The process entry and its start-up steps.
#include "shell/process_entry.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/charset.h"
#include "platform/file_system.h"
#include "platform/named_mutex.h"
#include "platform/process_memory.h"
#include "platform/termination_signals.h"
#include "platform/message_box.h"
#include "resources/dynamic_variables.h"
#include "resources/file.h"
#include "resources/file_name.h"
#include "resources/globals.h"
#include "resources/host_path.h"
#include "resources/pack_file.h"
#include "resources/read_names.h"
#include "resources/string_helpers.h"
#include "shell/main_window.h"
#include "shell/platform_helpers.h"
#include "shell/system_ini.h"

namespace velmora {

namespace {

const char kStartupErrorCaption[] = "起動エラー";
const char kWindowFailedText[] =
    "ウィンドウの生成に失敗しました。\nデスクトップ解像度が低すぎることが原因の可能性があります。";
constexpr uint32_t kFramelessStyle = 0x80000000;   // WS_POPUP
constexpr uint32_t kResizableStyle = 0x00CF0000;   // WS_OVERLAPPEDWINDOW
constexpr uint32_t kFixedStyle = 0x00CA0000;       // overlapped, caption, system menu, minimise box
constexpr int32_t kCentered = CWindow::kCentered;

bool IsBlank(char c) { return c == ' '; }
bool IsSwitch(char c) { return c == '-' || c == '/'; }

// Reads a value at text[i]: quoted up to the same quote, else up to a blank;
// consumes the end byte and the blanks after it.
std::string ReadValue(const char* text, size_t& i) {
    std::string value;
    const char quote = text[i];
    const bool quoted = quote == '"' || quote == '\'';
    if (quoted) ++i;
    while (text[i] != '\0' && (quoted ? text[i] != quote : !IsBlank(text[i]))) value += text[i++];
    if (text[i] != '\0') ++i;
    while (IsBlank(text[i])) ++i;
    return value;
}

bool OpensAsPlainFile(const std::string& path) {
    CFile file;
    if (file.Open(path)) return false;
    file.Close();
    return true;
}

// The root pack path is the executable itself when no pack lies beside it;
// that file always opens, so only a pack that mounts counts as found.
bool MountsAsPack(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(g_packMutex);
    CPackFile pack;
    return pack.MountRoot(path) != nullptr;
}

// Text of the process charset as UTF-8, for the message boxes.
std::string ToUtf8(const std::string& text) {
    return TextToUtf8(text, g_charset);
}

void ShowStartupError(const std::string& text) {
    platform::MessageBox(nullptr, text.c_str(), kStartupErrorCaption, platform::MB_ICONERROR);
}

uint32_t WindowStyle(const CDynamicVariables& settings) {
    if (settings.GetBool("ini.Frameless")) return kFramelessStyle;
    return settings.GetBool("ini.Resizable") ? kResizableStyle : kFixedStyle;
}

// Whether the game may start as the single instance of name (none: any
// number may run). A second copy does not start; a lock that cannot be
// taken (a file of its name that is not the player's) keeps no one out.
// Either is said on standard error, as the log is not yet there.
bool TakeSingleInstance(const std::string& name) {
    if (name.empty()) return true;
    std::string why;
    switch (platform::CreateNamedMutex(name, &why)) {
    case platform::NamedMutexResult::kCreated: return true;
    case platform::NamedMutexResult::kAlreadyExists:
        std::fprintf(stderr, "The game does not start, since a copy of it is running already (PREVENT_MULTIPLE_PROCESS "
                             "\"%s\" of system.ini).\n",
                     ToUtf8(name).c_str());
        return false;
    case platform::NamedMutexResult::kFailed: break;
    }
    std::fprintf(stderr, "The single-instance lock of PREVENT_MULTIPLE_PROCESS \"%s\" is not used, since %s: the game "
                         "starts without it.\n",
                 ToUtf8(name).c_str(), why.c_str());
    return true;
}

// The end of every run after the settings exist, in this order: the main
// window (see ~CMainWindow: the engine goes before the native window, and
// its tweens before its members); the settings store; the plug-ins. The
// process globals go last, emptied by ReleaseProcessGlobals.
void Shutdown(std::unique_ptr<CMainWindow> mainWindow) {
    mainWindow.reset();
    CDynamicVariables::DeleteInstance();
    FreePluginDlls();
}

}  // namespace

std::string PrepareSaveFolder(const std::string& gameFolder) {
    const CDynamicVariables& settings = *CDynamicVariables::GetInstance();
    const std::string savePath = settings.GetString("ini.SavePath");
    if (savePath.empty()) return gameFolder;
    // The save folder lies inside its base: an absolute path or a ".." folder
    // would have the saves written anywhere on the disk.
    if (!IsNameConfined(savePath, g_charset)) {
        std::fprintf(stderr, "SAVEPATH \"%s\" of system.ini is not used, since it leads out of the folder it belongs "
                             "to: the saves go into the game folder\n",
                     ToUtf8(savePath).c_str());
        return gameFolder;
    }
    const int32_t csidl = settings.GetInt("ini.SavePathCSIDL");
    std::string base = gameFolder;
    std::string special;
    // A special folder the host cannot name keeps the game folder as the base:
    // an empty base would put the saves under the file-system root.
    if (csidl >= 0 && !GetSpecialFolderPath(csidl, special)) {
        AddHostFolder(special);
        base = g_charset == kCharsetUtf8 ? special : Utf8ToAnsi(special);
    }
    const std::string saveFolder = base + "/" + savePath;
    // The save folder is made at start. (No file is written for it: a file
    // "dummy" of the game's would be lost.)
    if (!settings.GetBool("ini.NoSave")) (void)CreateFolder(saveFolder, g_charset);
    return saveFolder;
}

void ParseCommandLine(const char* text, CommandLineMap& map) {
    size_t i = 0;
    int32_t position = 0;
    while (text[i] != '\0') {
        while (IsBlank(text[i])) ++i;
        if (text[i] == '\0') break;  // trailing blanks make no empty word
        std::string key;
        if (!IsSwitch(text[i])) {
            key = std::to_string(position++);
        } else {
            ++i;
            while (text[i] != '\0' && !IsBlank(text[i])) key += text[i++];
            while (IsBlank(text[i])) ++i;
            if (IsSwitch(text[i])) {
                map[key].clear();
                continue;
            }
        }
        map[key] = ReadValue(text, i);
    }
}

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty()) line += ' ';
        const bool needsQuotes = argument.empty() || argument.find(' ') != std::string::npos ||
                                 argument[0] == '"' || argument[0] == '\'';
        if (!needsQuotes) {
            line += argument;
        } else if (argument.find('"') == std::string::npos) {
            line += '"' + argument + '"';
        } else {
            line += '\'' + argument + '\'';  // a word with both quotes cannot be written whole
        }
    }
    return line;
}

std::string Utf8ToAnsi(const std::string& text) { return EngineText(text, kCharsetShiftJis); }

std::string MakeBootErrorText(const std::string& rootPackPath, const std::string& gameDataPath,
                              const std::string& saveDataPath, const std::string& bootScript) {
    std::string text = "起動スクリプトの読み込みに失敗しました。\n\nパックファイルパス: " + ToUtf8(rootPackPath);
    text += MountsAsPack(rootPackPath) ? " <OK>" : " <NG>";
    text += "\nパッチファイル状況: ";
    for (int32_t n = 0; n < kPatchCount; ++n) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, ".%03d", n);
        if (OpensAsPlainFile(rootPackPath + suffix)) text += std::to_string(n) + " ";
    }
    text += "\nホームディレクトリ: " + ToUtf8(gameDataPath);
    text += "\nセーブディレクトリ: " + ToUtf8(saveDataPath);
    text += "\n起動スクリプトパス: " + ToUtf8(bootScript) + "\n";
    return text;
}

int32_t ProcessMain(const std::string& commandLine, int32_t showCommand) {
    platform::IgnoreFileSizeLimitSignal();  // a save past the limit fails and keeps the old file
    platform::KeepFreedMemoryForReuse();
    // A logout or "kill" saves as the close button does, from the start: a
    // signal that comes while the window is made is taken at the first frame.
    platform::InstallTerminationSignals();
    CommandLineMap arguments;
    ParseCommandLine(commandLine.c_str(), arguments);
    CDynamicVariables& settings = *CDynamicVariables::GetInstance();
    settings.SetStringMap("ApplicationArguments", arguments);
    g_charset = kCharsetUtf8;

    // The game folder is the executable's folder, whatever folder started it.
    std::string exePath = GetModuleFilePath();
    const size_t slash = exePath.rfind('/');
    std::string gameFolder = slash == std::string::npos ? "" : exePath.substr(0, slash);
    const std::string exeName = exePath.substr(slash + 1);  // the whole path when there is no folder
    AddHostFolder(gameFolder);  // a '\' in its name is no separator
    SetCurrentDirectoryByCharset(gameFolder, g_charset);

    // Root pack: "<exe name>.pfs", else "root.pfs", else a pack appended to the executable.
    std::string rootPackPath = exePath;
    const std::string namedPack = gameFolder + "/" + CFileName(exeName).GetPathWithoutExtension() + kPackExtension;
    const std::string rootPack = gameFolder + "/root" + kPackExtension;
    if (OpensAsPlainFile(namedPack)) {
        rootPackPath = namedPack;
    } else if (OpensAsPlainFile(rootPack)) {
        rootPackPath = rootPack;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(g_packMutex);
        g_rootPackName = rootPackPath;
    }

    {
        CVelmoraPackFile systemIni;  // a loose "system.ini" wins over a packed one
        LoadSystemIni(systemIni);
    }

    if (!TakeSingleInstance(settings.GetString("ini.PreventMultipleProcess"))) {
        CDynamicVariables::DeleteInstance();
        return 0;
    }

    if (g_charset != kCharsetUtf8) {
        exePath = Utf8ToAnsi(exePath);
        gameFolder = Utf8ToAnsi(gameFolder);
        rootPackPath = Utf8ToAnsi(rootPackPath);
        std::lock_guard<std::recursive_mutex> lock(g_packMutex);
        g_rootPackName = rootPackPath;
    }
    settings.SetString("ApplicationPath", exePath);
    settings.SetString("GameDataPath", gameFolder);

    if (settings.GetBool("ini.ScreenSaver")) {
        // "p" asks for a preview in the system's dialog, which this program does not draw.
        const bool preview = arguments.count("p") != 0 || arguments.count("P") != 0;
        const bool run = arguments.count("s") != 0 || arguments.count("S") != 0;
        if (preview || !run) {
            if (!preview) {
                platform::MessageBox(nullptr, ToUtf8(settings.GetString("ini.ScreenSaverTitle")).c_str(), "",
                                     platform::MB_OK);
            }
            CDynamicVariables::DeleteInstance();
            return 0;
        }
    }

    settings.SetString("SaveDataPath", PrepareSaveFolder(gameFolder));

    auto mainWindow = std::make_unique<CMainWindow>();
    const bool failed =
        mainWindow->Create(kCentered, kCentered, settings.GetInt("ini.Width"), settings.GetInt("ini.Height"),
                           nullptr, "Velmora", "", WindowStyle(settings), showCommand, nullptr);
    if (!failed) {
        mainWindow->Run();
    } else if (!mainWindow->GetHandle()) {
        ShowStartupError(kWindowFailedText);
    } else if (mainWindow->HasBootFailed()) {  // else the window's own box said why (a desktop too small)
        ShowStartupError(MakeBootErrorText(rootPackPath, settings.GetString("GameDataPath"),
                                           settings.GetString("SaveDataPath"), settings.GetString("ini.Boot")));
    }
    Shutdown(std::move(mainWindow));
    return failed ? kExitStartupFailed : 0;
}

}  // namespace velmora
