// Parsing a 10 MB tag script, against Lua 5.1 compiling a Lua source of the
// same size ("luac5.1 -p", run as a child process in the same run). The goal
// is a speed-up of at least 2. Both sides are timed in CPU seconds, so that
// other work on a busy machine does not weigh on one side only, and each
// iteration runs both, one right after the other, so that both meet the same
// load: the figure is the median of the iterations' speed-ups. Wall-clock
// figures are reported beside them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "paired_timing.h"
#include "resources/string_helpers.h"
#include "script/velmora_parser.h"

namespace {

constexpr size_t kSourceSize = 10u << 20;

// A scene of a typical game script in Shift_JIS: labels, tags with
// attributes, message lines with click waits, conditions and comments.
std::string MakeTagScript() {
    const std::string line = "\x81\x75\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD\x81\x41\x90\xA2\x8A\x45\x81\x42\x81\x76";
    std::string text;
    for (int scene = 0; text.size() < kSourceSize; ++scene) {
        const std::string n = std::to_string(scene);
        text += "*scene" + n + "\r\n; scene " + n + "\r\n";
        text += "[lyc id=bg file=\"bg" + n + "\" x=0 y=0 layer=1]\r\n[trans time=500 rule=\"fade\"][wt]\r\n";
        text += "[seplay id=1 file=se" + n + " loop=0 vol=800]\r\n";
        for (int i = 0; i < 6; ++i) text += line + "[r]\r\n" + line + "@\r\n";
        text += "[if exp=\"f.flag" + n + " == 1\"]\r\n" + line + "@\r\n[else]\r\n" + line + "@\r\n[/if]\r\n";
        text += "[eval exp=\"f.count = f.count + 1\"] // count the scenes\r\n\r\n";
    }
    text.resize(kSourceSize);
    return text;
}

// The same kind of work written in Lua.
std::string MakeLuaSource() {
    const std::string line = "\"\x81\x75\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD\x81\x41\x90\xA2\x8A\x45\x81\x42\x81\x76\"";
    std::string text;
    for (int scene = 0; text.size() < kSourceSize; ++scene) {
        const std::string n = std::to_string(scene);
        text += "-- scene " + n + "\nfunction scene" + n + "(f)\n";
        text += "  lyc{id=\"bg\", file=\"bg" + n + "\", x=0, y=0, layer=1}\n  trans{time=500, rule=\"fade\"}; wt()\n";
        text += "  seplay{id=1, file=\"se" + n + "\", loop=0, vol=800}\n";
        for (int i = 0; i < 6; ++i) text += "  say(" + line + "); r()\n  say(" + line + "); wait()\n";
        text += "  if f.flag" + n + " == 1 then\n    say(" + line + "); wait()\n  else\n    say(" + line +
                "); wait()\n  end\n";
        text += "  f.count = f.count + 1\nend\n\n";
    }
    return text;  // whole functions only: a cut would not compile
}

struct Seconds {
    double cpu = 0;
    double wall = 0;
};

// "luac5.1 -p file" once; false when it cannot run.
bool TimeLuac(const std::string& file, Seconds& seconds) {
    velmora::bench::ChildRun run;
    if (!velmora::bench::RunChild({"luac5.1", "-p", file}, nullptr, run)) return false;
    seconds = {run.cpu, run.wall};
    return true;
}

// Parsing the script and dropping its blocks again, as a script is loaded and
// unloaded; the number of blocks.
Seconds TimeParse(const std::string& script, size_t& blocks) {
    const double wall = velmora::bench::WallSeconds(), cpu = velmora::bench::ProcessCpuSeconds();
    {
        velmora::CVelmoraParser parser(nullptr);
        parser.SetCharset(velmora::kCharsetShiftJis);
        parser.SetSource(script.c_str());
        parser.Parse();
        blocks = parser.GetBlocks().size();
    }
    return {velmora::bench::ProcessCpuSeconds() - cpu, velmora::bench::WallSeconds() - wall};
}

void BM_ParseTagScript10MB(benchmark::State& state) {
    const std::string script = MakeTagScript();
    const std::string luaFile = "/tmp/velmora_bench_" + std::to_string(getpid()) + ".lua";
    const std::string lua = MakeLuaSource();
    std::ofstream(luaFile, std::ios::binary) << lua;
    Seconds luac;
    if (!TimeLuac(luaFile, luac)) {  // also brings the file into the page cache
        std::remove(luaFile.c_str());
        state.SkipWithError("luac5.1 did not run (scripts/setup.sh installs lua5.1)");
        return;
    }

    // The first parse of a process also pays for the first touch of every page
    // the blocks take (costly on some virtual machines); the iterations measure
    // the parser itself.
    size_t blocks = 0;
    const Seconds cold = TimeParse(script, blocks);
    std::vector<double> parseCpu, luacCpu, speedups, wallSpeedups;
    for (auto _ : state) {
        const Seconds parse = TimeParse(script, blocks);
        state.PauseTiming();
        if (!TimeLuac(luaFile, luac)) {
            state.SkipWithError("luac5.1 failed");
            break;
        }
        parseCpu.push_back(parse.cpu * 1000);
        luacCpu.push_back(luac.cpu * 1000);
        speedups.push_back(luac.cpu / parse.cpu);
        wallSpeedups.push_back(luac.wall / parse.wall);
        state.ResumeTiming();
    }
    std::remove(luaFile.c_str());
    if (speedups.empty()) return;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(script.size()));
    state.counters["blocks"] = static_cast<double>(blocks);
    state.counters["lua_MB"] = static_cast<double>(lua.size()) / (1 << 20);
    state.counters["cold_cpu_ms"] = cold.cpu * 1000;
    state.counters["parse_cpu_ms"] = velmora::bench::Median(parseCpu);
    state.counters["luac_cpu_ms"] = velmora::bench::Median(luacCpu);
    state.counters["wall_speedup"] = velmora::bench::Median(wallSpeedups);
    state.counters["speedup_vs_luac"] = velmora::bench::Median(speedups);  // the goal: at least 2
}
BENCHMARK(BM_ParseTagScript10MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);

}  // namespace
