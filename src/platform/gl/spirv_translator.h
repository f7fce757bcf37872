// SPIR-V from the HLSL front end to GLSL 4.30 and the facts the device needs
// to bind it as Direct3D would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gl/shader_code.h"

namespace velmora::platform {

// Fills *code from the module (whose storage-image formats it may rewrite);
// true on failure, with the reason in *error.
[[nodiscard]] bool TranslateSpirv(std::vector<uint32_t>* spirv, ShaderStage stage, CShaderCode* code, std::string* error);

// The varying location of an HLSL semantic ("TEXCOORD", 1 -> 1): the same for
// every shader of the process, so stages match by semantic, not by order.
uint32_t VaryingLocation(const std::string& semantic, uint32_t index);

} // namespace velmora::platform
