// Shader objects and the program cache.
#include "platform/gl/gl_shader.h"

#include <atomic>
#include <cstdio>

namespace velmora::platform {
namespace {

// Starts at 1 so that 0 stays free as the Program cache key meaning no vertex shader.
std::atomic<uint64_t> g_nextShaderSerial{1};

// Any stage other than Vertex and Pixel compiles as a compute shader.
GLenum ShaderType(ShaderStage stage) {
    switch (stage) {
    case ShaderStage::Vertex: return GL_VERTEX_SHADER;
    case ShaderStage::Pixel: return GL_FRAGMENT_SHADER;
    default: return GL_COMPUTE_SHADER;
    }
}

} // namespace

CGlShader::CGlShader(std::shared_ptr<CGlContext> gl, CShaderCode code)
    : m_gl(std::move(gl)), m_code(std::move(code)), m_serial(g_nextShaderSerial++) {}

// The output is cleared first, so every failure leaves it null. A non-zero Parse result or a stage
// other than the requested one is rejected. GLSL is compiled here only on the owner thread;
// otherwise compilation waits for the first Program call, and a compile error then shows up as a
// null program instead of an error code.
HRESULT CGlShader::Create(const std::shared_ptr<CGlContext>& gl, const void* code, size_t size, ShaderStage stage,
                          std::shared_ptr<CGlShader>* shader) {
    shader->reset();
    CShaderCode parsed;
    if (parsed.Parse(code, size) || parsed.stage != stage) return E_INVALIDARG;
    std::shared_ptr<CGlShader> s(new CGlShader(gl, std::move(parsed)));
    if (gl->IsOwnerThread()) {
        gl->Use();
        if (!s->Compile()) return E_INVALIDARG;
    }
    *shader = std::move(s);
    return S_OK;
}

CGlShader::~CGlShader() {
    // programs and the shader object go on the owner thread, where GL is
    auto programs = std::make_shared<std::map<uint64_t, SLinked>>(std::move(m_programs));
    const GLuint name = m_name;
    m_gl->RunOnOwner([programs, name] {
        programs->clear();
        if (name) glDeleteShader(name);
    });
}

// m_compiled is set before compiling, so a failed compile is not retried and later calls return 0
// at once.
GLuint CGlShader::Compile() {
    if (m_compiled) return m_name;
    m_compiled = true;
    m_name = glCreateShader(ShaderType(m_code.stage));
    const char* text = m_code.glsl.c_str();
    glShaderSource(m_name, 1, &text, nullptr);
    glCompileShader(m_name);
    GLint compiled = GL_FALSE;
    glGetShaderiv(m_name, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        char log[2048] = "";
        glGetShaderInfoLog(m_name, sizeof log, nullptr, log);
        std::fprintf(stderr, "velmora gl: GLSL compile failed: %s\n", log);
        glDeleteShader(m_name);
        m_name = 0;
    }
    return m_name;
}

// Links this shader with vertexShader, if any, once per vertex shader, keyed by its serial or by 0
// for none. A failed link is cached as well, so it returns null each time without relinking.
// SLinked holds the vertex shader, keeping alive the CShaderCode that the program's blocks point
// into.
CGlProgram* CGlShader::Program(const std::shared_ptr<CGlShader>& vertexShader) {
    const uint64_t key = vertexShader ? vertexShader->m_serial : 0;
    auto found = m_programs.find(key);
    if (found == m_programs.end()) {
        std::vector<GLuint> shaders{Compile()};
        std::vector<const CShaderCode*> codes{&m_code};
        if (vertexShader) {
            shaders.push_back(vertexShader->Compile());
            codes.push_back(&vertexShader->m_code);
        }
        SLinked linked{vertexShader, std::make_unique<CGlProgram>(shaders, codes)};
        found = m_programs.emplace(key, std::move(linked)).first;
    }
    return found->second.program->name() ? found->second.program.get() : nullptr;
}

} // namespace velmora::platform
