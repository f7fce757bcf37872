// Run-time HLSL compilation: D3DCompile turns HLSL text into byte code that
// the device's Create*Shader calls accept, or into the compiler's error text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/hresult.h"

namespace velmora::platform {

// Byte code or error text. An error blob holds text ending in a zero byte.
class ID3DBlob {
public:
    virtual ~ID3DBlob() = default;
    virtual const void* GetBufferPointer() const = 0;
    virtual size_t GetBufferSize() const = 0;
};

struct D3D_SHADER_MACRO { const char* Name; const char* Definition; };

// Profiles: ps_5_0, ps_4_1, ps_4_0, ps_4_0_level_9_3, ps_4_0_level_9_1, the
// matching vs_ ones and cs_5_0. The macro list ends with a null name; include
// files are not offered. Fails with E_FAIL and the error text in *errors.
[[nodiscard]] HRESULT D3DCompile(const void* source, size_t sourceSize, const char* sourceName,
                                 const D3D_SHADER_MACRO* defines, std::nullptr_t include, const char* entryPoint,
                                 const char* target, uint32_t flags1, uint32_t flags2, std::shared_ptr<ID3DBlob>* code,
                                 std::shared_ptr<ID3DBlob>* errors);

} // namespace velmora::platform
