// Feeds arbitrary bytes to the font property's serial reader, as back-log
// pages and saves read it, then prints it. The first byte picks the layout
// (0 tagged, 1 legacy, 2 untagged); the rest is the data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "resources/serializer.h"
#include "text/font_property.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < 1 || size > UINT32_MAX) return 0;
    const int layout = bytes[0] % 3;
    auto data = std::make_shared<velmora::CMemory>(static_cast<uint32_t>(size - 1));
    if (size > 1) std::memcpy(data->GetData(), bytes + 1, size - 1);
    velmora::CSerializer reader;
    reader.SetUntagged(layout == 2);
    reader.Begin(data, layout == 1);
    velmora::CFontProperty property;
    property.Deserialize(reader);
    return property.ToString().empty();
}
