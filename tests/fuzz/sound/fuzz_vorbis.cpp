// Decodes arbitrary bytes as Ogg Vorbis, from the file and from a memory
// image, and reads what opens before and after a rewind.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "../bytes_file.h"
#include "sound/vorbis.h"

namespace {

// Reads at most limit bytes of PCM in uneven pieces.
void ReadSome(velmora::CVorbis& vorbis, std::vector<uint8_t>& buffer, size_t limit) {
    size_t total = 0;
    for (uint32_t piece = 1; total < limit; piece = piece * 5 % 8191 + 1) {
        const uint32_t n = vorbis.Read(buffer.data(), piece);
        if (n == velmora::kSoundReadError) return;
        if (n > piece) __builtin_trap();  // never more than asked
        if (n == 0) return;
        total += n;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> buffer(8192);
    for (const bool preload : {false, true}) {
        auto vorbis = MakeVorbis();
        if (vorbis->Open(std::make_shared<CBytesFile>(data, size))) return 0;
        if (preload) vorbis->Preload();
        ReadSome(*vorbis, buffer, 1 << 20);  // a tiny file may claim hours of sound
        vorbis->Rewind();
        ReadSome(*vorbis, buffer, 1 << 16);
    }
    return 0;
}
