// Program linking and constant-buffer uploads.
#include "platform/gl/gl_program.h"

#include <cstdio>
#include <cstring>

namespace velmora::platform {
namespace {

using MatrixUpload = void (*)(GLint, GLsizei, GLboolean, const GLfloat*);
// glUniformMatrix by GLSL columns and rows, 2 to 4 each
const MatrixUpload kMatrixUploads[3][3] = {
    {glUniformMatrix2fv, glUniformMatrix2x3fv, glUniformMatrix2x4fv},
    {glUniformMatrix3x2fv, glUniformMatrix3fv, glUniformMatrix3x4fv},
    {glUniformMatrix4x2fv, glUniformMatrix4x3fv, glUniformMatrix4fv},
};

// Reads one constant-buffer member from the buffer's bytes using HLSL packing, where each register
// is 16 bytes and a matrix takes one register per row when row-major and one per column otherwise,
// then packs the words densely for glUniform. Example: column-major rows=3, columns=4 gives
// registers=4 and components=3, so 12 bytes each are read from offset, +16, +32 and +48 and sent
// with glUniformMatrix4x3fv, transpose false.
void UploadUniform(const CShaderCode::SUniform& u, GLint location, const std::vector<uint8_t>& bytes) {
    const bool matrix = u.columns > 1;
    const uint32_t registers = !matrix ? 1 : (u.rowMajor ? u.rows : u.columns);
    const uint32_t components = !matrix ? u.rows : (u.rowMajor ? u.columns : u.rows);
    // The last register only needs components words, so a float3 at offset 16 requires 28 bytes; a
    // member that would read past the end is skipped with no upload.
    if (size_t(u.offset) + (registers - 1) * 16 + components * 4 > bytes.size()) return;
    uint32_t v[16];  // the member's words, registers packed together
    for (uint32_t r = 0; r < registers; ++r) {
        std::memcpy(v + r * components, bytes.data() + u.offset + r * 16, components * 4);
    }
    if (matrix) {
        float m[16];
        std::memcpy(m, v, sizeof m);
        // The table is indexed by columns then rows, each 2 to 4, matching GL's matCxR naming;
        // row-major words are laid out row by row, so GL is told to transpose them.
        kMatrixUploads[u.columns - 2][u.rows - 2](location, 1, u.rowMajor ? GL_TRUE : GL_FALSE, m);
        return;
    }
    if (u.type == CShaderCode::kFloat) {
        float f[4];
        std::memcpy(f, v, sizeof f);
        // rows is the vector length here; 4 and any other value fall to the four-component call.
        switch (u.rows) {
        case 1: glUniform1fv(location, 1, f); break;
        case 2: glUniform2fv(location, 1, f); break;
        case 3: glUniform3fv(location, 1, f); break;
        default: glUniform4fv(location, 1, f); break;
        }
    } else if (u.type == CShaderCode::kUint) {
        switch (u.rows) {
        case 1: glUniform1uiv(location, 1, v); break;
        case 2: glUniform2uiv(location, 1, v); break;
        case 3: glUniform3uiv(location, 1, v); break;
        default: glUniform4uiv(location, 1, v); break;
        }
    } else {  // int and bool (any non-zero word is true)
        GLint i[4];
        std::memcpy(i, v, sizeof i);
        switch (u.rows) {
        case 1: glUniform1iv(location, 1, i); break;
        case 2: glUniform2iv(location, 1, i); break;
        case 3: glUniform3iv(location, 1, i); break;
        default: glUniform4iv(location, 1, i); break;
        }
    }
}

} // namespace

// A zero shader name, such as that of a shader whose GLSL failed to compile, leaves name() at 0
// without creating a program or recording any blocks.
CGlProgram::CGlProgram(const std::vector<GLuint>& shaders, const std::vector<const CShaderCode*>& codes) {
    for (GLuint shader : shaders) {
        if (!shader) return;
    }
    m_name = glCreateProgram();
    for (GLuint shader : shaders) glAttachShader(m_name, shader);
    glLinkProgram(m_name);
    // Detaching after the link leaves the linked program intact, so the shader objects can be
    // deleted independently of it.
    for (GLuint shader : shaders) glDetachShader(m_name, shader);
    GLint linked = GL_FALSE;
    glGetProgramiv(m_name, GL_LINK_STATUS, &linked);
    if (!linked) {
        // On failure the log, cut to 2047 characters, goes to stderr and the program is deleted,
        // so name() reads 0 and m_blocks stays empty.
        char log[2048] = "";
        glGetProgramInfoLog(m_name, sizeof log, nullptr, log);
        std::fprintf(stderr, "velmora gl: program link failed: %s\n", log);
        glDeleteProgram(m_name);
        m_name = 0;
        return;
    }
    for (const CShaderCode* code : codes) {
        for (const CShaderCode::SConstantBuffer& buffer : code->constantBuffers) {
            // layout points into the CShaderCode, which must outlive this program. locations runs
            // parallel to buffer.uniforms; GL returns -1 for a member it does not report, and that
            // member is skipped at upload.
            SBlock block{code->stage, &buffer, {}};
            for (const CShaderCode::SUniform& u : buffer.uniforms) {
                block.locations.push_back(glGetUniformLocation(m_name, u.name.c_str()));
            }
            m_blocks.push_back(std::move(block));
        }
    }
}

CGlProgram::~CGlProgram() {
    if (m_name) glDeleteProgram(m_name);
}

// A null buffer uploads nothing and leaves the seen serial and version alone. Every block of the
// stage with that slot is refreshed, except one whose seen serial and version both equal the
// buffer's, so an unchanged buffer costs no GL calls.
void CGlProgram::UploadConstants(ShaderStage stage, uint32_t slot, CGlBuffer* buffer) {
    if (!buffer) return;
    for (SBlock& block : m_blocks) {
        if (block.stage != stage || block.layout->slot != slot) continue;
        if (block.seenSerial == buffer->Serial() && block.seenVersion == buffer->Version()) continue;
        for (size_t i = 0; i < block.locations.size(); ++i) {
            if (block.locations[i] >= 0) UploadUniform(block.layout->uniforms[i], block.locations[i], buffer->Bytes());
        }
        // Recorded after the upload, so a different buffer (serial) or new contents in the same
        // buffer (version) triggers the next one.
        block.seenSerial = buffer->Serial();
        block.seenVersion = buffer->Version();
    }
}

} // namespace velmora::platform
