// What D3DCompile hands to the device as "byte code": the GLSL text and what
// the device must know to feed it as Direct3D would (input semantics,
// constant-buffer members at their HLSL offsets, texture, sampler and image slots).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::platform {

enum class ShaderStage : uint8_t { Vertex, Pixel, Compute };

struct CShaderCode {
    enum BaseType : uint8_t { kFloat, kInt, kUint, kBool };

    struct SInput {                       // a vertex-shader input
        std::string semantic;             // upper case, without the index
        uint32_t index = 0;
        uint32_t location = 0;
    };
    struct SUniform {                     // one scalar, vector or matrix of a cbuffer
        std::string name;                 // GLSL name, like "ps_cb0.m1[2]"
        uint32_t offset = 0;              // HLSL byte offset in the buffer
        BaseType type = kFloat;
        uint8_t columns = 1;              // GLSL columns and rows (rows = vector size)
        uint8_t rows = 1;
        bool rowMajor = false;            // memory holds the GLSL matrix row by row
    };
    struct SConstantBuffer {
        uint32_t slot = 0;                // register b
        std::vector<SUniform> uniforms;
    };
    struct STexture {                     // a combined sampler of the GLSL text
        uint32_t unit = 0;                // GL texture unit (its layout binding)
        uint32_t textureSlot = 0;         // register t
        int32_t samplerSlot = kNoSampler; // register s
    };
    static constexpr int32_t kNoSampler = -1;

    ShaderStage stage = ShaderStage::Pixel;
    std::string glsl;
    std::vector<SInput> inputs;
    std::vector<SConstantBuffer> constantBuffers;
    std::vector<STexture> textures;
    std::vector<uint32_t> images;         // registers u, bound as image units of the same number

    std::vector<uint8_t> Serialize() const;
    [[nodiscard]] bool Parse(const void* data, size_t size); // true when the bytes are not ours
};

} // namespace velmora::platform
