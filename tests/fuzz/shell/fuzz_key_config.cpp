// Reads arbitrary bytes as the key configuration's slot-save record. The
// first byte picks the layout (0 tagged, 1 legacy, 2 untagged); the rest is
// the data. What was read must save and read back to the same bindings.
// Seed: untagged_two_actions is byte 2, then uint32 2, then action 0 with
// the codes 1 and 13 and action 3 with 32 and 154 (int32 action, uint32
// count, int32 codes), all little-endian.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "../record_input.h"
#include "resources/serializer.h"
#include "shell/velmora_key_config.h"

namespace {

// The saved record of a configuration, as bytes.
std::shared_ptr<velmora::CMemory> Record(const velmora::CVelmoraKeyConfig& config) {
    velmora::CSerializer writer;
    config.Serialize(writer);
    writer.Finish();
    return writer.GetStream()->Flatten();
}

bool SameBytes(const velmora::CMemory& a, const velmora::CMemory& b) {
    return a.GetLength() == b.GetLength() && std::memcmp(a.GetData(), b.GetData(), a.GetLength()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    using namespace velmora;
    CSerializer reader;
    if (fuzzing::BeginRecord(bytes, size, reader)) return 0;
    CVelmoraKeyConfig config(nullptr);
    config.Deserialize(reader);
    config.IsActionClicked(0);  // no input: false, never a crash

    const auto saved = Record(config);
    CSerializer again;
    again.Attach(saved);
    CVelmoraKeyConfig reread(nullptr);
    reread.Deserialize(again);
    if (!SameBytes(*saved, *Record(reread))) std::abort();
    return 0;
}
