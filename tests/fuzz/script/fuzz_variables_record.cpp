// Reads arbitrary bytes as the variable store's slot-save record. The first
// byte picks the layout (0 tagged, 1 legacy, 2 untagged); the rest is the data.
#include <cstddef>
#include <cstdint>

#include "../record_input.h"
#include "resources/serializer.h"
#include "script/velmora_variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    using namespace velmora;
    CSerializer reader;
    if (fuzzing::BeginRecord(bytes, size, reader)) return 0;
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
