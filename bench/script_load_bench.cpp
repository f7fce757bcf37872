// Loading a large script: the engine program, started headless on a game
// whose boot script is 30 MB of tags, runs until its first tag ("exit") ends
// it. The goals hold on the software renderer ("FORCE_SOFTWARE_RENDER"), what
// a headless run without a GPU stands for: at most twice the CPU time that
// "luac5.1 -p" takes, in the same run, on a Lua file of the same size made of
// small table constructors in do blocks, and at most 3 times the script's
// size in resident memory. A 300 MB script must stay within about 3 times its
// size as well. The 30 MB game's figures with the GPU renderer started (on
// Mesa's llvmpipe where there is no GPU) are reported beside them, as
// "gpu_*", against no goal.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "child_process.h"
#include "script/large_script.h"

namespace {

namespace fs = std::filesystem;
using velmora::bench::ChildRun;

// A game folder of our own, removed with its contents at the end.
class GameFolder {
public:
    GameFolder() {
        std::string path = (fs::temp_directory_path() / "velmora_bench_XXXXXX").string();
        if (mkdtemp(path.data())) m_path = path;
    }
    ~GameFolder() {
        std::error_code ignored;
        if (!m_path.empty()) fs::remove_all(m_path, ignored);
    }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// The scenario of a long game (see large_script.h), written in pieces so
// that the benchmark itself stays small. Returns the bytes written.
size_t WriteTagScript(const fs::path& file, size_t size) {
    std::ofstream out(file, std::ios::binary);
    std::string text = velmora::test::kLargeScriptFirstLine;
    size_t written = 0;
    for (size_t n = 1; written + text.size() < size; ++n) {
        text += velmora::test::LargeScriptItem(n);
        if (text.size() >= 1 << 16) {
            out << text;
            written += text.size();
            text.clear();
        }
    }
    out << text;
    written += text.size();
    return out ? written : 0;
}

// The same amount of Lua, as small table constructors in do blocks; its
// values repeat, as a Lua function holds at most 2^18 distinct constants.
size_t WriteLuaSource(const fs::path& file, size_t size) {
    std::ofstream out(file, std::ios::binary);
    size_t written = 0;
    for (size_t n = 1; written < size; ++n) {
        const std::string line = "do t = {id=\"layer" + std::to_string(n % 50) + "\", file=\"image/bg" +
                                 std::to_string(n % 50) + "\", x=" + std::to_string(n % 50) + "} end\n";
        out << line;
        written += line.size();
    }
    return out ? written : 0;
}

// The game's settings, with the software renderer or the GPU one.
bool WriteSettings(const fs::path& folder, bool software) {
    std::ofstream out(folder / "system.ini");
    out << "[WINDOWS]\nWIDTH=800\nHEIGHT=600\nBOOT=main.iet\nCHARSET=UTF-8\nFORCE_SOFTWARE_RENDER="
        << (software ? 1 : 0) << "\n";
    return !out;
}

// The engine finds its game in its own folder: a copy of the program goes
// beside "system.ini" (the software renderer) and the script.
bool MakeGame(const fs::path& folder, size_t scriptSize, size_t& written) {
    std::error_code error;
    fs::copy_file(VELMORA_ENGINE, folder / "velmora", error);
    if (error || WriteSettings(folder, true)) return false;
    written = WriteTagScript(folder / "main.iet", scriptSize);
    return written != 0;
}

// This process's environment with the engine's headless drivers.
std::vector<char*> HeadlessEnvironment(std::vector<std::string>& storage) {
    storage = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "VELMORA_NO_MESSAGEBOX=1"};
    for (char** e = environ; *e; ++e) storage.emplace_back(*e);  // ours come first, so they win
    std::vector<char*> env;
    for (std::string& entry : storage) env.push_back(entry.data());
    env.push_back(nullptr);
    return env;
}

bool RunEngine(const fs::path& folder, ChildRun& run) {
    std::vector<std::string> storage;
    std::vector<char*> env = HeadlessEnvironment(storage);
    return velmora::bench::RunChildBestOfThree({(folder / "velmora").string()}, env.data(), run);
}

// The engine's figures under names that begin with prefix.
void Report(benchmark::State& state, size_t scriptBytes, const ChildRun& engine, const std::string& prefix = "") {
    const double scriptMB = static_cast<double>(scriptBytes) / (1 << 20);
    state.counters["script_MB"] = scriptMB;
    state.counters[prefix + "engine_cpu_ms"] = engine.cpu * 1000;
    state.counters[prefix + "engine_wall_ms"] = engine.wall * 1000;
    state.counters[prefix + "resident_MB"] = engine.maxResidentMB;
    state.counters[prefix + "resident_per_script"] = engine.maxResidentMB / scriptMB;  // software's goal: at most 3
    state.counters["cores"] = static_cast<double>(sysconf(_SC_NPROCESSORS_ONLN));
}

void BM_LoadScript30MB(benchmark::State& state) {
    GameFolder game;
    size_t scriptBytes = 0, luaBytes = 0;
    if (game.Path().empty() || !MakeGame(game.Path(), 30u << 20, scriptBytes) ||
        (luaBytes = WriteLuaSource(game.Path() / "same.lua", scriptBytes)) == 0) {
        state.SkipWithError("cannot write the game folder");
        return;
    }
    ChildRun luac, engine;
    if (!velmora::bench::RunChildBestOfThree({"luac5.1", "-p", (game.Path() / "same.lua").string()}, nullptr, luac)) {
        state.SkipWithError("luac5.1 did not run (scripts/setup.sh installs lua5.1)");
        return;
    }
    for (auto _ : state) {
        if (!RunEngine(game.Path(), engine)) {
            state.SkipWithError("the engine did not run to its first tag");
            return;
        }
    }
    Report(state, scriptBytes, engine);
    state.counters["lua_MB"] = static_cast<double>(luaBytes) / (1 << 20);
    state.counters["luac_cpu_ms"] = luac.cpu * 1000;
    state.counters["luac_wall_ms"] = luac.wall * 1000;
    state.counters["cpu_vs_luac"] = engine.cpu / luac.cpu;  // the goal: at most 2
    state.counters["wall_vs_luac"] = engine.wall / luac.wall;
    ChildRun gpu;
    if (WriteSettings(game.Path(), false) || !RunEngine(game.Path(), gpu)) {
        state.SkipWithError("the engine did not run to its first tag with the GPU renderer");
        return;
    }
    Report(state, scriptBytes, gpu, "gpu_");
}
BENCHMARK(BM_LoadScript30MB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_LoadScript300MB(benchmark::State& state) {
    GameFolder game;
    size_t scriptBytes = 0;
    if (game.Path().empty() || !MakeGame(game.Path(), 300u << 20, scriptBytes)) {
        state.SkipWithError("cannot write the game folder");
        return;
    }
    ChildRun engine;
    for (auto _ : state) {
        if (!RunEngine(game.Path(), engine)) {
            state.SkipWithError("the engine did not run to its first tag");
            return;
        }
    }
    Report(state, scriptBytes, engine);
}
BENCHMARK(BM_LoadScript300MB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
