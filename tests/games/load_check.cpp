// Loads again every slot save that a whole-game test left in its save folder,
// as the game's own engine would, and fails when a load refuses one: a save
// the engine wrote must always come back.
//   velmora_load_check <game folder> [<save a load must refuse>...]
// The game folder is a played copy (run_game.sh); the engine reads its
// settings and packs as the program does, runs unseen and logs nothing.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "engine/velmora.h"
#include "resources/dynamic_variables.h"
#include "resources/globals.h"
#include "resources/pack_file.h"
#include "resources/string_helpers.h"
#include "save/save_data.h"
#include "shell/process_entry.h"
#include "shell/system_ini.h"

// Under a display, SDL's joystick start reads the session bus, and libdbus
// keeps that read's buffer to the end of this short process with no pointer
// left to it: LeakSanitizer would blame it on the load. The engine itself
// keeps the bus open beside its window, so its own runs need no such line.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace {

// A slot save by its header: "BOW" and the kind 'S'.
bool IsSlotSave(const std::filesystem::path& path) {
    char header[4] = {};
    std::ifstream(path, std::ios::binary).read(header, sizeof header);
    return std::string(header, sizeof header) == "BOWS";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: velmora_load_check <game folder> [<refused save>...]\n");
        return 2;
    }
    const std::string folder = std::filesystem::absolute(argv[1]).string();
    const std::set<std::string> refused(argv + 2, argv + argc);
    if (chdir(folder.c_str()) != 0) return 2;
    using namespace velmora;
    g_charset = kCharsetUtf8;
    g_rootPackName = std::filesystem::exists("velmora.pfs") ? "velmora.pfs"
                     : std::filesystem::exists("root.pfs")  ? "root.pfs"
                                                            : "velmora";  // a pack appended to the program
    {
        CVelmoraPackFile systemIni;
        LoadSystemIni(systemIni);
    }
    CDynamicVariables& settings = *CDynamicVariables::GetInstance();
    settings.SetString("GameDataPath", folder);
    const std::string saves = PrepareSaveFolder(folder);
    settings.SetString("SaveDataPath", saves);
    settings.SetInt("ini.DebugMode", 2);  // the log is kept, to be shown when a load fails
    settings.SetInt("ini.DebugLevel", 1);

    int status = 0;
    {
        CVelmora engine(nullptr);
        if (engine.Boot(false)) {
            std::fprintf(stderr, "load check: %s does not boot\n", folder.c_str());
            return 1;
        }
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(saves, error)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || !IsSlotSave(entry.path()) || refused.count(name)) continue;
            const size_t logged = engine.GetDebuggerText().size();
            if (!engine.GetSaveData().Load(name, false)) continue;
            std::fprintf(stderr, "load check: %s was refused: %s", name.c_str(),
                         engine.GetDebuggerText().substr(logged).c_str());
            status = 1;
        }
    }
    CDynamicVariables::DeleteInstance();
    ReleaseProcessGlobals();
    return status;
}
