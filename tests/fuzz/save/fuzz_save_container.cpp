// Feeds arbitrary bytes to the save container's reader, then reads the body
// as the global and system files read it. The same bytes also go in as the
// body of a container with a correct header and stream, so that the body's
// index and fields meet the input past the inflate step.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "resources/serializer.h"
#include "save/save_container.h"
#include "save/save_data.h"
#include "script/variables.h"

namespace {

void ReadContainer(const uint8_t* data, size_t size) {
    velmora::CSerializer reader;
    char kind = 0;
    int32_t version = 0;
    if (velmora::ReadSaveContainer(data, size, reader, kind, version)) return;
    velmora::CSaveData::ReadMarks marks;
    (void)velmora::CSaveData::ReadReadMarks(marks, reader);
    velmora::CVariables variables;
    velmora::CSaveData::ReadVariables(variables, reader, "g.", 2);
    velmora::CSaveData::ReadVariables(variables, reader, "s.", 1);
}

// "BOWG", version 1003, the length, then data deflated.
std::vector<uint8_t> Container(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes = {'B', 'O', 'W', 'G', 0xEB, 0x03, 0, 0};
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(size >> (8 * i)));
    uLongf length = compressBound(size);
    bytes.resize(12 + length);
    if (compress2(bytes.data() + 12, &length, data, size, 9) != Z_OK) return {};
    bytes.resize(12 + length);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReadContainer(data, size);
    const std::vector<uint8_t> wrapped = Container(data, size);
    if (!wrapped.empty()) ReadContainer(wrapped.data(), wrapped.size());
    return 0;
}
