// Feeds arbitrary bytes to the save container's reader, then reads the body
// as the global and system files read it.
#include <cstddef>
#include <cstdint>

#include "resources/serializer.h"
#include "save/save_container.h"
#include "save/save_data.h"
#include "script/variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::CSerializer reader;
    char kind = 0;
    int32_t version = 0;
    if (velmora::ReadSaveContainer(data, size, reader, kind, version)) return 0;
    velmora::CSaveData::ReadMarks marks;
    (void)velmora::CSaveData::ReadReadMarks(marks, reader);
    velmora::CVariables variables;
    velmora::CSaveData::ReadVariables(variables, reader, 2);
    velmora::CSaveData::ReadVariables(variables, reader, 1);
    return 0;
}
