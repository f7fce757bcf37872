// Drives a crafted slot save through the load of a headless engine running a
// small game: the state check, the exchange of the record's fields and the
// scene rebuild from its recorded tags. The input's first byte says whose save
// it is (odd: from elsewhere, confined; even: the player's own, taken as
// written); the rest is the body of the save, what its container inflates to.
// The seeds are bodies of real saves, each as both. A state taken runs a few
// frames, so that its queued tags and its positions run too.
#include <sched.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/velmora.h"
#include "resources/dynamic_variables.h"
#include "resources/globals.h"
#include "resources/memory.h"
#include "resources/serializer.h"
#include "resources/string_helpers.h"
#include "save/save_container.h"
#include "save/save_data.h"

namespace {

// A scene for the records to rebuild on: layers, a message layer with its
// fonts, text and an event. Long enough for the seeds' positions to lie inside.
const char kGame[] =
    "[lyc id=bg width=64 height=48 color=0x102030]\n"
    "[lyc id=chara width=8 height=16 color=0xff8040]\n"
    "[lyprop id=chara left=10 top=5]\n"
    "[setonclick id=chara label=clicked]\n"
    "[fontdefault size=12 left=0 top=0 width=120 height=40 color=0xffffff]\n"
    "[fontinit]\n"
    "A page of text.\n"
    "[rp]\n"
    "[stop]\n"
    "*clicked\n"
    "[return]\n";

velmora::CVelmora* g_engine = nullptr;
constexpr uint32_t kFrames = 4;  // after a load

void Write(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

// The engine reads its game from the current folder: the run moves into a
// folder of its own, so the corpus folders and the files of crashes named
// relative to where the run began are made absolute first.
void KeepPathsAbsolute(int* argc, char*** argv, const std::string& start) {
    static std::vector<std::string> kept;
    static std::vector<char*> pointers;
    bool prefixed = false;
    for (int i = 0; i < *argc; ++i) {
        std::string argument = (*argv)[i];
        if (argument.rfind("-artifact_prefix=", 0) == 0) prefixed = true;
        if (i > 0 && !argument.empty() && argument[0] != '-' && argument[0] != '/') argument = start + "/" + argument;
        kept.push_back(argument);
    }
    if (!prefixed) kept.push_back("-artifact_prefix=" + start + "/");
    for (std::string& argument : kept) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(kept.size());
    *argv = pointers.data();
}

std::string g_folder;
std::string g_game;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The player's own save runs its queued tags with all their powers: no
    // network beyond a loopback that is down, and no program to start. Where
    // the host allows no namespace of our own, the run goes on without one.
    (void)unshare(CLONE_NEWUSER | CLONE_NEWNET);
    setenv("PATH", "", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    setenv("VELMORA_NO_MESSAGEBOX", "1", 0);
    char folder[] = "/tmp/velmora_fuzz_slot_save_XXXXXX";
    char* start = getcwd(nullptr, 0);
    if (!start || !mkdtemp(folder) || chdir(folder) != 0) std::abort();
    KeepPathsAbsolute(argc, argv, start);
    free(start);
    g_folder = folder;
    std::atexit([] { std::filesystem::remove_all(g_folder); });
    for (int repeat = 0; repeat < 40; ++repeat) g_game += kGame;  // the seeds' positions lie inside
    Write("main.iet", g_game);
    velmora::g_charset = velmora::kCharsetUtf8;
    velmora::g_rootPackName = "root.pfs";  // none: the game's files are loose
    velmora::CDynamicVariables* settings = velmora::CDynamicVariables::GetInstance();
    settings->SetString("ini.Boot", "main.iet");
    settings->SetString("GameDataPath", folder);
    settings->SetString("SaveDataPath", std::string(folder) + "/save");
    settings->SetInt("ini.DebugMode", 0);  // no log kept between inputs
    g_engine = new velmora::CVelmora(nullptr);  // kept to the end: it outlives no global it uses
    if (g_engine->Boot(false)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size - 1 > velmora::kMaxSaveBodySize) return 0;
    const bool foreign = (data[0] & 1) != 0;
    ++data;
    --size;
    if (!foreign) Write("main.iet", g_game);  // an own save's queued tags may have changed the game's files
    auto body = std::make_shared<velmora::CMemory>(static_cast<uint32_t>(size));
    if (size != 0) std::memcpy(body->GetData(), data, size);
    velmora::CSerializer reader;
    reader.Attach(body);
    std::string refusal;
    if (g_engine->GetSaveData().ReadState(reader, velmora::kSaveFileVersion, &refusal, foreign)) return 0;
    for (uint32_t frame = 1; frame <= kFrames; ++frame) g_engine->Update(frame * 16);
    return 0;
}
