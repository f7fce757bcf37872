// Reading every entry of a ~200 MB pack against reading the same bytes from
// loose files. The goal: unscrambled entries at 0.8 of the loose-file
// throughput or better. The small-file pair reads only the 4 KiB entries,
// where the cost of opening outweighs that of reading. The files are made at
// start in a temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "resources/file.h"
#include "resources/globals.h"
#include "resources/pack_file.h"
#include "resources/pack_writer.h"

namespace {

using namespace velmora;
namespace fs = std::filesystem;

constexpr int kEntryCount = 500;
constexpr size_t kSmallest = 4096;  // sizes cycle from 4 KiB to 2 MiB: about 200 MB in all

// pack/root.pfs (version 2), pack/scrambled.pfs (version 9) and loose/<name>.
class BenchFolder {
public:
    BenchFolder() : m_root(fs::temp_directory_path() / ("velmora_pack_bench_" + std::to_string(::getpid()))) {
        std::vector<PackEntryData> entries;
        for (int i = 0; i < kEntryCount; ++i) {
            std::string name = "data\\" + std::to_string(i) + ".bin";
            std::string bytes(kSmallest << (i % 10), static_cast<char>(i));
            fs::create_directories(m_root / "loose" / "data");
            std::ofstream(m_root / "loose" / "data" / (std::to_string(i) + ".bin"), std::ios::binary) << bytes;
            m_names.push_back(name);
            m_bytes += bytes.size();
            entries.push_back({std::move(name), std::move(bytes)});
        }
        fs::create_directories(m_root / "pack");
        std::ofstream(m_root / "pack" / "root.pfs", std::ios::binary) << MakeTestPack(entries, PackLayout{2});
        std::ofstream(m_root / "pack" / "scrambled.pfs", std::ios::binary) << MakeTestPack(entries, PackLayout{9});
    }
    ~BenchFolder() {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    const std::vector<std::string>& Names() const { return m_names; }
    int64_t Bytes() const { return m_bytes; }
    std::string Path(const char* sub) const { return (m_root / sub).string(); }

private:
    fs::path m_root;
    std::vector<std::string> m_names;
    int64_t m_bytes = 0;
};

BenchFolder& Folder() {
    static BenchFolder folder;
    return folder;
}

// Opens and reads every name (or every tenth: the 4 KiB ones) whole through file; false when one fails.
bool ReadAll(CFile& file, std::vector<char>& buffer, bool smallOnly) {
    for (size_t i = 0; i < Folder().Names().size(); i += smallOnly ? 10 : 1) {
        if (file.Open(Folder().Names()[i])) return false;
        const uint64_t read = file.Read(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(read);
        if (read == 0) return false;
    }
    return true;
}

void ReadEvery(benchmark::State& state, CFile& file, const char* folder, const char* rootPack,
               bool smallOnly = false) {
    fs::current_path(Folder().Path(folder));
    ClearPackCache();
    g_rootPackName = rootPack;
    std::vector<char> buffer(kSmallest << 9);
    for (auto _ : state)
        if (!ReadAll(file, buffer, smallOnly)) state.SkipWithError("an entry could not be read");
    const int64_t bytes = smallOnly ? int64_t{kEntryCount / 10} * kSmallest : Folder().Bytes();
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_LooseFiles(benchmark::State& state) {
    CFile file;
    ReadEvery(state, file, "loose", "");
}

void BM_PackEntries(benchmark::State& state) {
    CPackFile file;
    ReadEvery(state, file, "pack", "root.pfs");
}

void BM_ScrambledPackEntries(benchmark::State& state) {
    CPackFile file;
    ReadEvery(state, file, "pack", "scrambled.pfs");
}

void BM_SmallLooseFiles(benchmark::State& state) {
    CFile file;
    ReadEvery(state, file, "loose", "", true);
}

void BM_SmallPackEntries(benchmark::State& state) {
    CPackFile file;
    ReadEvery(state, file, "pack", "root.pfs", true);
}

BENCHMARK(BM_LooseFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackEntries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrambledPackEntries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallLooseFiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallPackEntries)->Unit(benchmark::kMicrosecond);

}  // namespace
