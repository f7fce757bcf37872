// Reads arbitrary bytes as a Photoshop document: the merged image with and
// without the white matte removal, and the layers.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "../bytes_file.h"
#include "graphics/gdi_renderer.h"
#include "graphics/psd_loader.h"
#include "graphics/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    if (size > (1u << 24)) return 0;
    auto file = std::make_shared<CBytesFile>(data, size);
    for (const bool removeWhiteMatte : {false, true}) {
        CPsdLoader loader(removeWhiteMatte);
        (void)loader.Load(MakeSurface(), file);
    }
    static const auto renderer = std::make_shared<CGdiRenderer>();
    CPsdLoader::LayerList layers;
    int width = 0, height = 0;
    (void)CPsdLoader().LoadLayers(layers, width, height, file, renderer);
    return 0;
}
