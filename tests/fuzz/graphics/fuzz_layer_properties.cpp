// Tag attributes in script units onto a layer and back into variables: each
// input line is one attribute, "name=value" (a line without '=' is a name
// with an empty value).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "display/layer.h"
#include "graphics/layer_properties.h"
#include "graphics/surface.h"
#include "script/variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    velmora::CScriptBlock::Attributes attributes;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t equals = line.find('=');
        attributes[line.substr(0, equals)] = equals == std::string::npos ? "" : line.substr(equals + 1);
        start = end + 1;
    }
    auto layer = std::make_shared<velmora::CLayer>(nullptr);
    auto surface = velmora::MakeSurface();
    if (!surface->Create(4, 4, velmora::kFormatAlpha, 0)) layer->SetSurface(surface);
    velmora::SetLayerPropertiesFromTag(layer, attributes);
    velmora::CVariables variables;
    velmora::GetLayerInfo(layer, variables, "info.");
    return 0;
}
