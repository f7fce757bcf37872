// Plays arbitrary bytes as an Ogg Theora movie: Open, updates at a few clock
// readings with and without skipping, then Close while the thread may run.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "../bytes_file.h"
#include "graphics/theora.h"
#include "resources/pack_file.h"
#include "graphics/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    if (size > (1u << 24)) return 0;
    for (const bool loop : {false, true}) {
        std::shared_ptr<CTheora> movie = MakeTheora();
        movie->SetDelayMargin(loop ? 0 : -1);
        if (movie->Open(MakeSurface(), std::make_shared<TBytesFile<CPackFile>>(data, size), loop)) {
            continue;
        }
        for (const uint32_t now : {1u, 40u, 400u, 5000u}) (void)movie->UpdateAt(now);
        movie->Close();
    }
    return 0;
}
