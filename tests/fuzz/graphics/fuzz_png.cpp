// Decodes arbitrary bytes as PNG (through file reads and from memory), reads
// their text chunks, and saves what decoded with those texts.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "../bytes_file.h"
#include "graphics/png.h"
#include "graphics/surface.h"
#include "resources/file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    if (size > (1u << 24)) return 0;
    for (const bool fromMemory : {false, true}) {
        CPng png(fromMemory);
        auto file = std::make_shared<CBytesFile>(data, size);
        auto surface = MakeSurface();
        const bool failed = png.Load(surface, file);
        (void)png.Load(nullptr, file);
        if (fromMemory) continue;
        CPng::TextMap texts;
        if (file->Seek(0, SEEK_SET) == 0) (void)png.ReadTextChunks(*file, texts);
        if (failed) continue;
        CPng::SBuffer output;
        output.data = std::make_unique<uint8_t[]>(16);
        output.capacity = 16;
        (void)png.SaveWithText(*surface, output, 1, texts);
    }
    return 0;
}
