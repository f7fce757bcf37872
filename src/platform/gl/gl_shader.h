// A vertex, pixel or compute shader made from D3DCompile's byte code. Its GL
// shader object is compiled on the owner thread; a pixel shader keeps the
// programs linked with each vertex shader it was drawn with.
#pragma once

#include <map>
#include <memory>

#include "platform/d3d11.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_object.h"
#include "platform/gl/gl_program.h"
#include "platform/gl/shader_code.h"

namespace velmora::platform {

class CGlShader : public ID3D11VertexShader,
                  public ID3D11PixelShader,
                  public ID3D11ComputeShader,
                  public CGlObject {
public:
    // E_INVALIDARG when the bytes are not byte code of the expected stage.
    [[nodiscard]] static HRESULT Create(const std::shared_ptr<CGlContext>& gl, const void* code, size_t size,
                                        ShaderStage stage, std::shared_ptr<CGlShader>* shader);
    ~CGlShader() override;

    const CShaderCode& Code() const { return m_code; }
    // Owner thread: the program of this pixel shader after the vertex shader,
    // or of this compute shader alone (null vertex shader); null when GL refuses it.
    CGlProgram* Program(const std::shared_ptr<CGlShader>& vertexShader);

private:
    CGlShader(std::shared_ptr<CGlContext> gl, CShaderCode code);
    GLuint Compile();

    struct SLinked {
        std::shared_ptr<CGlShader> vertexShader;  // kept while linked with it
        std::unique_ptr<CGlProgram> program;
    };
    std::shared_ptr<CGlContext> m_gl;
    CShaderCode m_code;
    uint64_t m_serial;
    GLuint m_name = 0;
    bool m_compiled = false;
    std::map<uint64_t, SLinked> m_programs;      // by vertex-shader serial, 0 for compute
};

} // namespace velmora::platform
