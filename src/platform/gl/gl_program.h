// A linked GL program and where each constant-buffer member of its shaders
// lives in it. Constant buffers are fed member by member from their bytes at
// the HLSL offsets, only when the bytes changed since the program saw them.
#pragma once

#include <vector>

#include "platform/gl/gl_api.h"
#include "platform/gl/gl_buffer.h"
#include "platform/gl/shader_code.h"

namespace velmora::platform {

class CGlProgram {
public:
    // Links the shader objects; name() is 0 when GL refused them.
    CGlProgram(const std::vector<GLuint>& shaders, const std::vector<const CShaderCode*>& codes);
    ~CGlProgram();  // owner thread
    CGlProgram(const CGlProgram&) = delete;
    CGlProgram& operator=(const CGlProgram&) = delete;

    GLuint name() const { return m_name; }
    // Owner thread, program in use: uploads the cbuffer of stage and slot from buffer (null: none bound).
    void UploadConstants(ShaderStage stage, uint32_t slot, CGlBuffer* buffer);

private:
    struct SBlock {
        ShaderStage stage;
        const CShaderCode::SConstantBuffer* layout;
        std::vector<GLint> locations;
        uint64_t seenSerial = 0, seenVersion = 0;
    };
    GLuint m_name = 0;
    std::vector<SBlock> m_blocks;
};

} // namespace velmora::platform
