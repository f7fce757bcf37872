// Plays arbitrary bytes as an MJA movie: Open, then updates at a few clock
// readings, looping and not.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "../bytes_file.h"
#include "graphics/mja.h"
#include "resources/pack_file.h"
#include "graphics/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    if (size > (1u << 24)) return 0;
    for (const bool loop : {false, true}) {
        std::shared_ptr<CMja> movie = MakeMja();
        if (movie->Open(MakeSurface(), std::make_shared<TBytesFile<CPackFile>>(data, size), loop)) {
            continue;
        }
        for (const uint32_t now : {1u, 40u, 1000u, 0xFFFFFFF0u, 5u}) movie->UpdateAt(now);
    }
    return 0;
}
