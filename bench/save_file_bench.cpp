// Writing and reading a large save (a body of about 4 MB) through the save
// container, against zlib's level-9 compress and uncompress of the same bytes.
// Goal: the container takes at most 1.2 times as long.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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

void BM_SaveContainerWriteAndRead(benchmark::State& state) {
    const std::string name = TempName(), path = std::string(kTempFolder) + "/" + name;
    size_t bytes = 0;
    for (auto _ : state) {
        velmora::CSerializer body(1 << 22);
        FillBody(body);
        uint32_t hint = 1 << 22;
        if (velmora::WriteSaveContainer(kTempFolder, name, velmora::kCharsetUtf8, body, velmora::kSlotSave, hint)) state.SkipWithError("write");
        // Read as the engine reads a save: a buffer of the file's own size.
        std::vector<uint8_t> data(std::filesystem::file_size(path));
        std::FILE* file = std::fopen(path.c_str(), "rb");
        data.resize(std::fread(data.data(), 1, data.size(), file));
        std::fclose(file);
        velmora::CSerializer reader;
        char kind = 0;
        int32_t version = 0;
        if (velmora::ReadSaveContainer(data.data(), data.size(), reader, kind, version)) state.SkipWithError("read");
        bytes = reader.GetStream()->GetBlock()->GetLength();
    }
    std::remove(path.c_str());
    state.counters["body_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveContainerWriteAndRead)->Unit(benchmark::kMillisecond);

// The same body built the same way, then compress2 at level 9 and uncompress in memory.
void BM_ZlibCompressAndUncompress(benchmark::State& state) {
    for (auto _ : state) {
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
}
BENCHMARK(BM_ZlibCompressAndUncompress)->Unit(benchmark::kMillisecond);

}  // namespace
