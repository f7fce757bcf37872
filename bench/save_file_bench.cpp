// Writing and reading a large save (a body of about 4 MB) through the save
// container, against zlib's level-9 compress and uncompress of the same bytes.
// Goal: the container takes at most 1.2 times as long ("time_vs_zlib" of the
// third benchmark, which runs both in each iteration).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "paired_timing.h"
#include "resources/string_helpers.h"
#include "save/save_container.h"

namespace {

// Variable-like records: names and values that compress as real saves do.
void FillBody(velmora::CSerializer& body) {
    for (int32_t i = 0; i < 60000; ++i) {
        body.WriteString("f.chapter" + std::to_string(i % 97) + ".flag" + std::to_string(i));
        body.WriteString("storage/image/background_" + std::to_string(i * 7919 % 100003) + ".png");
        body.WriteInt32(i * 31);
    }
}

const char kTempFolder[] = "/tmp";
std::string TempName() { return "velmora_save_bench_" + std::to_string(getpid()) + ".dat"; }

// Writes the body built as above through the container and reads it back as
// the engine reads a save, from a buffer of the file's own size; the body's length.
size_t ContainerRoundTrip(const std::string& name, const std::string& path, benchmark::State& state) {
    velmora::CSerializer body(1 << 22);
    FillBody(body);
    uint32_t hint = 1 << 22;
    if (velmora::WriteSaveContainer(kTempFolder, name, velmora::kCharsetUtf8, body, velmora::kSlotSave, hint, ""))
        state.SkipWithError("write");
    std::vector<uint8_t> data(std::filesystem::file_size(path));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    data.resize(std::fread(data.data(), 1, data.size(), file));
    std::fclose(file);
    velmora::CSerializer reader;
    char kind = 0;
    int32_t version = 0;
    if (velmora::ReadSaveContainer(data.data(), data.size(), reader, kind, version)) state.SkipWithError("read");
    return reader.GetStream()->GetBlock()->GetLength();
}

// The same body built the same way, then compress2 at level 9 and uncompress in memory.
void ZlibRoundTrip() {
    velmora::CSerializer body(1 << 22);
    FillBody(body);
    body.Finish();
    const auto block = body.GetStream()->Flatten();
    std::vector<uint8_t> packed(compressBound(block->GetLength()));
    uLongf packedSize = packed.size();
    compress2(packed.data(), &packedSize, block->GetData(), block->GetLength(), 9);
    std::vector<uint8_t> unpacked(block->GetLength());
    uLongf unpackedSize = unpacked.size();
    uncompress(unpacked.data(), &unpackedSize, packed.data(), packedSize);
    benchmark::DoNotOptimize(unpacked.data());
}

void BM_SaveContainerWriteAndRead(benchmark::State& state) {
    const std::string name = TempName(), path = std::string(kTempFolder) + "/" + name;
    size_t bytes = 0;
    for (auto _ : state) bytes = ContainerRoundTrip(name, path, state);
    std::remove(path.c_str());
    state.counters["body_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveContainerWriteAndRead)->Unit(benchmark::kMillisecond);

void BM_ZlibCompressAndUncompress(benchmark::State& state) {
    for (auto _ : state) ZlibRoundTrip();
}
BENCHMARK(BM_ZlibCompressAndUncompress)->Unit(benchmark::kMillisecond);

// Both in turn in each iteration, by processor time: the container's wall
// time also holds the disk's flush of the file, which the save waits for
// before it replaces the old one, and which is the device's, not the
// format's ("wall_vs_zlib" shows it).
void BM_ContainerVersusZlib(benchmark::State& state) {
    const std::string name = TempName(), path = std::string(kTempFolder) + "/" + name;
    std::vector<double> ratios, wallRatios;
    for (auto _ : state) {
        const double start = velmora::bench::ProcessCpuSeconds(), wallStart = velmora::bench::WallSeconds();
        ContainerRoundTrip(name, path, state);
        const double middle = velmora::bench::ProcessCpuSeconds(), wallMiddle = velmora::bench::WallSeconds();
        ZlibRoundTrip();
        ratios.push_back((middle - start) / (velmora::bench::ProcessCpuSeconds() - middle));
        wallRatios.push_back((wallMiddle - wallStart) / (velmora::bench::WallSeconds() - wallMiddle));
    }
    std::remove(path.c_str());
    state.counters["time_vs_zlib"] = velmora::bench::Median(ratios);  // goal <= 1.2
    state.counters["wall_vs_zlib"] = velmora::bench::Median(wallRatios);
}
BENCHMARK(BM_ContainerVersusZlib)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
