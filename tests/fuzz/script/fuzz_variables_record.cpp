// Reads arbitrary bytes as the variable store's slot-save record. The first
// byte picks the layout (0 tagged, 1 legacy, 2 untagged); the rest is the data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "resources/serializer.h"
#include "script/velmora_variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    using namespace velmora;
    if (size < 1 || size > UINT32_MAX) return 0;
    const int layout = bytes[0] % 3;
    auto data = std::make_shared<CMemory>(static_cast<uint32_t>(size - 1));
    if (size > 1) std::memcpy(data->GetData(), bytes + 1, size - 1);
    CSerializer reader;
    reader.SetUntagged(layout == 2);
    reader.Begin(data, layout == 1);
    CVelmoraVariables store;
    store.SetInt("g.kept", 1);
    store.Deserialize(reader);
    // what was read must evaluate and save again
    store.Evaluate("x+1");
    CSerializer writer;
    store.Serialize(writer);
    writer.Finish();
    return 0;
}
