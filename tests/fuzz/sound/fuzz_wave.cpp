// Opens arbitrary bytes as a WAVE file and reads what opens, in uneven
// pieces, before and after a rewind.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "../bytes_file.h"
#include "sound/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    if (size > (1u << 24)) return 0;
    CWave wave;
    if (wave.Open(std::make_shared<CBytesFile>(data, size))) return 0;
    std::vector<uint8_t> buffer(4099);
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t piece = 1; ; piece = piece * 3 % 4099 + 1) {
            const uint32_t n = wave.Read(buffer.data(), piece);
            if (n > piece) __builtin_trap();  // never more than asked
            if (n == 0) break;
        }
        wave.Rewind();
    }
    return 0;
}
