// D3DCompile: HLSL through glslang's HLSL front end to SPIR-V, then through
// SPIRV-Cross to GLSL 4.30 (see spirv_translator.cpp).
#define ENABLE_HLSL 1
#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/d3dcompiler.h"
#include "platform/gl/shader_code.h"
#include "platform/gl/spirv_translator.h"

namespace velmora::platform {
namespace {

class CBlob : public ID3DBlob {
public:
    explicit CBlob(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    const void* GetBufferPointer() const override { return m_bytes.data(); }
    size_t GetBufferSize() const override { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
};

std::shared_ptr<ID3DBlob> MakeTextBlob(const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return std::make_shared<CBlob>(std::move(bytes));
}

// Made at start, since a shortage of memory leaves none for the text.
const std::shared_ptr<ID3DBlob> g_noMemoryText = MakeTextBlob("there is not enough memory to compile the shader");

const struct { const char* prefix; ShaderStage stage; EShLanguage language; } kStages[] = {
    {"ps_", ShaderStage::Pixel, EShLangFragment},
    {"vs_", ShaderStage::Vertex, EShLangVertex},
    {"cs_", ShaderStage::Compute, EShLangCompute},
};
const char* const kVersions[] = {"5_0", "4_1", "4_0", "4_0_level_9_3", "4_0_level_9_1"};

// The stage a profile names; false when the profile is not one we offer.
bool ParseProfile(const char* target, ShaderStage* stage, EShLanguage* language) {
    if (!target) return false;
    for (const auto& s : kStages) {
        if (std::strncmp(target, s.prefix, 3) != 0) continue;
        for (const char* version : kVersions) {
            // compute shaders exist at 5_0 only among the profiles we offer
            if (s.stage == ShaderStage::Compute && std::strcmp(version, "5_0") != 0) continue;
            if (std::strcmp(target + 3, version) == 0) {
                *stage = s.stage;
                *language = s.language;
                return true;
            }
        }
    }
    return false;
}

// Macros become #define lines ahead of the text; a name must be one word.
bool BuildPreamble(const D3D_SHADER_MACRO* defines, std::string* preamble, std::string* error) {
    for (const D3D_SHADER_MACRO* d = defines; d && d->Name; ++d) {
        const char* definition = d->Definition ? d->Definition : "";
        if (!*d->Name || std::strpbrk(d->Name, " \t\r\n(") || std::strpbrk(definition, "\r\n")) {
            *error = std::string("invalid macro '") + d->Name + "'";
            return true;
        }
        *preamble += std::string("#define ") + d->Name + " " + definition + "\n";
    }
    return false;
}

void InitializeGlslangOnce() {
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

// HLSL text to SPIR-V; the compiler's messages go to *error on failure.
bool CompileToSpirv(const std::string& source, const char* sourceName, const std::string& preamble,
                    const char* entryPoint, EShLanguage language, std::vector<uint32_t>* spirv, std::string* error) {
    InitializeGlslangOnce();
    glslang::TShader shader(language);
    const char* text = source.c_str();
    const int length = static_cast<int>(source.size());
    shader.setStringsWithLengthsAndNames(&text, &length, &sourceName, 1);
    shader.setPreamble(preamble.c_str());
    shader.setEntryPoint(entryPoint);
    shader.setSourceEntryPoint(entryPoint);
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientOpenGL, 100);
    shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    shader.setEnvTargetHlslFunctionality1();  // inputs keep their semantics
    shader.setAutoMapLocations(true);
    const auto messages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgReadHlsl | EShMsgHlslOffsets);
    if (!shader.parse(GetDefaultResources(), 100, false, messages)) {
        *error = shader.getInfoLog();
        return true;
    }
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(messages)) {
        *error = std::string(shader.getInfoLog()) + program.getInfoLog();
        return true;
    }
    // glslang only warns about a missing entry point and builds an empty module.
    if (program.getIntermediate(language)->getNumEntryPoints() == 0) {
        *error = std::string(sourceName) + ": error: entry point '" + entryPoint + "' not found";
        return true;
    }
    glslang::SpvOptions options;
    options.validate = false;
    glslang::GlslangToSpv(*program.getIntermediate(language), *spirv, &options);
    return false;
}

} // namespace

HRESULT D3DCompile(const void* source, size_t sourceSize, const char* sourceName, const D3D_SHADER_MACRO* defines,
                   std::nullptr_t, const char* entryPoint, const char* target, uint32_t, uint32_t,
                   std::shared_ptr<ID3DBlob>* code, std::shared_ptr<ID3DBlob>* errors) {
    if (code) code->reset();
    if (errors) errors->reset();
    // Every text here (the defines' preamble, the source, the messages) and
    // the compilers' own memory is taken as it goes: a shortage at any step
    // is E_OUTOFMEMORY, never an exception.
    try {
        auto fail = [&](HRESULT result, const std::string& text) {
            if (errors) *errors = MakeTextBlob(text);
            return result;
        };
        if (!code || (!source && sourceSize) || !entryPoint || !*entryPoint) {
            return fail(E_INVALIDARG, "D3DCompile: missing source, entry point or output");
        }
        ShaderStage stage;
        EShLanguage language;
        if (!ParseProfile(target, &stage, &language)) {
            return fail(E_INVALIDARG, std::string("unknown or unsupported target profile '") + (target ? target : "") + "'");
        }
        std::string preamble, error;
        if (BuildPreamble(defines, &preamble, &error)) return fail(E_INVALIDARG, error);
        const std::string text(static_cast<const char*>(source), sourceSize);
        const char* name = sourceName ? sourceName : "source";
        std::vector<uint32_t> spirv;
        CShaderCode shaderCode;
        if (CompileToSpirv(text, name, preamble, entryPoint, language, &spirv, &error) ||
            TranslateSpirv(&spirv, stage, &shaderCode, &error)) {
            return fail(E_FAIL, error);
        }
        *code = std::make_shared<CBlob>(shaderCode.Serialize());
        return S_OK;
    } catch (const std::bad_alloc&) {
        if (errors) *errors = g_noMemoryText;
        return E_OUTOFMEMORY;
    }
}

} // namespace velmora::platform
