// Shader byte code as the device reads it from any caller: never crash, and
// what parses writes back to the same record.
#include <cstddef>
#include <cstdint>

#include "platform/gl/shader_code.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::platform::CShaderCode code;
    if (code.Parse(data, size)) return 0;
    const std::vector<uint8_t> written = code.Serialize();
    velmora::platform::CShaderCode again;
    if (again.Parse(written.data(), written.size()) || again.Serialize() != written) __builtin_trap();
    return 0;
}
