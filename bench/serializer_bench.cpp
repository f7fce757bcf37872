// Writing and reading save-sized records: one-byte appends to the chunked
// stream, and tagged fields with nested scopes through the serializer.
#include <benchmark/benchmark.h>

#include "resources/serializer.h"

static void BM_StreamOneByteWrites(benchmark::State& state) {
    for (auto _ : state) {
        velmora::CBinaryStream stream;
        for (int i = 0; i < (1 << 20); ++i) {
            const uint8_t byte = static_cast<uint8_t>(i);
            stream.Write(&byte, 1);
        }
        benchmark::DoNotOptimize(stream.Flatten());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) << 20);
}
BENCHMARK(BM_StreamOneByteWrites);

// 10000 records, each in its own scope with an int32 and a string field.
static void BM_SerializerRecordsRoundTrip(benchmark::State& state) {
    for (auto _ : state) {
        velmora::CSerializer writer;
        for (int32_t i = 0; i < 10000; ++i) {
            writer.WriteInt32(i, 1);  // sets the scope apart from the one before
            writer.MarkField(0, true);
            writer.WriteInt32(i, 1);
            writer.WriteString("storage/image/background.png", 2);
            writer.EndRecord();
        }
        writer.Finish();
        velmora::CSerializer reader;
        reader.Attach(writer.GetStream()->Flatten());
        int32_t value = 0;
        std::string text;
        for (int32_t i = 0; i < 10000 && !reader.SeekField(0, true); ++i) {
            reader.ReadInt32(value, 1);
            reader.ReadString(text, 2);
            reader.LeaveScope();
        }
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_SerializerRecordsRoundTrip);
