// SPIR-V to GLSL 4.30 with SPIRV-Cross's C API, fixing up what GLSL and
// Direct3D see differently: varyings meet by semantic, constant buffers
// become plain uniforms fed from HLSL offsets, textures and samplers pair up
// on texture units, and storage images take the engine's RGBA8 format.
#include "platform/gl/spirv_translator.h"

#include <spirv_cross/spirv_cross_c.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace velmora::platform {
namespace {

// These are the SPIR-V opcode of OpTypeImage and the values its Sampled and Image Format operands
// take for a storage image and for the rgba32f and rgba8 formats.
constexpr uint32_t kOpTypeImage = 25;
constexpr uint32_t kImageSampledStorage = 2;
constexpr uint32_t kImageFormatRgba32f = 1;
constexpr uint32_t kImageFormatRgba8 = 4;
// Vertex-shader pairs start at unit 16 and pixel-shader pairs at 0, so both stages' samplers can
// sit in one linked program without sharing a unit.
constexpr uint32_t kVertexTextureUnitBase = 16;  // keeps vertex and pixel samplers apart in one program
// Caps the leaves one buffer may emit; reaching the cap fails the translation instead of growing
// without end.
constexpr size_t kMaxUniforms = 65536;           // a cbuffer holds at most 4096 registers

// glslang gives every float4 storage image the rgba32f format whatever the
// HLSL says; the unordered-access textures the engine makes are RGBA8.
void PatchStorageImageFormats(std::vector<uint32_t>* words) {
    // Starts after the five-word SPIR-V header. Each instruction's first word holds its word count
    // in the high half and its opcode in the low half. A zero count, or one that runs past the
    // end, stops the walk and leaves the rest untouched.
    for (size_t i = 5; i < words->size();) {
        const uint32_t count = (*words)[i] >> 16;
        if (count == 0 || i + count > words->size()) return;
        // Word 7 of an OpTypeImage is its Sampled operand and word 8 is its format; only storage
        // images declared rgba32f are rewritten.
        if (((*words)[i] & 0xFFFF) == kOpTypeImage && count >= 9 && (*words)[i + 7] == kImageSampledStorage &&
            (*words)[i + 8] == kImageFormatRgba32f) {
            (*words)[i + 8] = kImageFormatRgba8;
        }
        i += count;
    }
}

// "TEXCOORD1" -> "TEXCOORD", 1 (semantics ignore case).
void SplitSemantic(const char* text, std::string* name, uint32_t* index) {
    // A null string gives an empty name and index 0.
    std::string s = text ? text : "";
    size_t digits = s.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1]))) --digits;
    *index = digits < s.size() ? static_cast<uint32_t>(std::stoul(s.substr(digits, 9))) : 0;
    s.resize(digits);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    *name = s;
}

// E.g. 12 gives 16, 16 stays 16, and 0 stays 0.
uint32_t RoundUp16(uint32_t value) { return (value + 15) & ~15u; }

// HLSL constant-buffer packing: a scalar or vector never straddles a 16-byte
// register; arrays, structs and matrices start a register and so does every
// array element; what follows packs right after the last element.
class CCbufferLayout {
public:
    // Appends one SUniform per scalar, vector or matrix leaf to *out, in member order; m_error
    // holds the message whenever a step returns true.
    CCbufferLayout(spvc_compiler compiler, std::vector<CShaderCode::SUniform>* out) : m_compiler(compiler), m_out(out) {}

    // Lays out the members of the block type; member names become m0, m1...
    // so that the GLSL names are known before SPIRV-Cross writes them.
    [[nodiscard]] bool Block(spvc_type_id blockType, const std::string& name) { return Struct(blockType, 0, name, true); }

    std::string m_error;

private:
    // E.g. a float3 ends at 12; a following float2 (8 bytes) would cross 16, so it moves to 16,
    // while a float at cursor 12 fits and stays at 12. Aggregates always start a register.
    static uint32_t Place(uint32_t cursor, uint32_t size, bool aggregate) {
        return aggregate || (cursor % 16) + size > 16 ? RoundUp16(cursor) : cursor;
    }

    // An aggregate is an array, a struct or a matrix (more than one column).
    bool IsAggregate(spvc_type type) const {
        return spvc_type_get_num_array_dimensions(type) > 0 || spvc_type_get_basetype(type) == SPVC_BASETYPE_STRUCT ||
               spvc_type_get_columns(type) > 1;
    }

    uint32_t ElementSize(spvc_type_id typeId, bool rowMajor) {
        spvc_type type = spvc_compiler_get_type_handle(m_compiler, typeId);
        // A nested struct is measured with an empty name, which emits nothing and leaves its size
        // in m_structSize; the size is 0 if measuring failed.
        if (spvc_type_get_basetype(type) == SPVC_BASETYPE_STRUCT) return Struct(typeId, 0, "", false) ? 0 : m_structSize;
        const uint32_t rows = spvc_type_get_vector_size(type), columns = spvc_type_get_columns(type);
        if (columns == 1) return 4 * rows;
        // Every column but the last (or every row but the last, when row-major) fills a whole
        // 16-byte register. E.g. a column-major matrix of 4 columns of 3 rows is 3*16+12 = 60
        // bytes; row-major it is 2*16+16 = 48.
        return rowMajor ? (rows - 1) * 16 + 4 * columns : (columns - 1) * 16 + 4 * rows;
    }

    // Size of a member of the given type, arrays included.
    uint32_t Size(spvc_type type, bool rowMajor) {
        const uint32_t element = ElementSize(spvc_type_get_base_type_id(type), rowMajor);
        const uint32_t count = ElementCount(type);
        // Each element but the last is padded to a register. E.g. float2 a[3] is 2*16+8 = 40
        // bytes.
        return count == 0 ? 0 : (count - 1) * RoundUp16(element) + element;
    }

    uint32_t ElementCount(spvc_type type) const {
        uint32_t count = 1;
        for (unsigned i = 0; i < spvc_type_get_num_array_dimensions(type); ++i) {
            // A dimension of 0 counts as 1 here.
            count *= std::max<uint32_t>(1, spvc_type_get_array_dimension(type, i));
        }
        return count;
    }

    // Walks the members; with emit false it only measures (m_structSize).
    [[nodiscard]] bool Struct(spvc_type_id typeId, uint32_t base, const std::string& name, bool topLevel) {
        spvc_type type = spvc_compiler_get_type_handle(m_compiler, typeId);
        const unsigned members = spvc_type_get_num_member_types(type);
        uint32_t cursor = 0;
        // Two cursors run side by side: cursor follows HLSL packing, while glslangCursor follows
        // glslang's, which pads after an aggregate to the next register. Comparing against
        // glslang's position is what tells a packoffset apart from ordinary packing.
        uint32_t glslangCursor = 0;  // where glslang's own packing has got to
        for (unsigned k = 0; k < members; ++k) {
            const spvc_type_id memberId = spvc_type_get_member_type(type, k);
            spvc_type member = spvc_compiler_get_type_handle(m_compiler, memberId);
            const bool rowMajor = spvc_compiler_has_member_decoration(m_compiler, typeId, k, SpvDecorationRowMajor);
            const uint32_t size = Size(member, rowMajor);
            if (!m_error.empty()) return true;
            const bool aggregate = IsAggregate(member);
            uint32_t offset = Place(cursor, size, aggregate);
            uint32_t glslangOffset = Place(glslangCursor, size, aggregate);
            if (topLevel) {
                // glslang moves what follows an array or struct on to the next
                // register; an offset that is neither its nor ours is a packoffset
                unsigned declared = glslangOffset;
                spvc_compiler_type_struct_member_offset(m_compiler, type, k, &declared);
                // The declared SPIR-V offset is taken, for both cursors, only when it differs from
                // glslang's own rule; otherwise the member keeps the HLSL offset computed above.
                if (declared != glslangOffset) offset = glslangOffset = declared;
            }
            const std::string memberName = "m" + std::to_string(k);
            // With an empty name the walk only measures: it renames nothing and emits no uniforms.
            if (!name.empty()) {
                spvc_compiler_set_member_name(m_compiler, typeId, k, memberName.c_str());
                if (Member(member, base + offset, rowMajor, name + "." + memberName)) return true;
            }
            cursor = offset + size;
            // E.g. float2 a[2] (24 bytes) placed at 0 leaves cursor at 24, where HLSL packs a
            // following float, but leaves glslangCursor at 32.
            glslangCursor = glslangOffset + (aggregate ? RoundUp16(size) : size);
        }
        // Every walk writes this, so a nested Element call overwrites it; ElementSize reads it
        // right after its own measuring call.
        m_structSize = cursor;
        return false;
    }

    // Emits the leaves of one member, element by element for arrays.
    [[nodiscard]] bool Member(spvc_type type, uint32_t offset, bool rowMajor, const std::string& name) {
        const spvc_type_id elementId = spvc_type_get_base_type_id(type);
        // Array elements each start a register, so the stride is the element size rounded up to
        // 16.
        const uint32_t stride = RoundUp16(ElementSize(elementId, rowMajor));
        std::vector<uint32_t> dims;  // outermost first, as the GLSL name indexes them
        // Walks the dimension indices from the highest down to 0, so dims lists them outermost
        // first.
        for (unsigned i = spvc_type_get_num_array_dimensions(type); i-- > 0;) {
            dims.push_back(spvc_type_get_array_dimension(type, i));
        }
        const uint32_t count = ElementCount(type);
        for (uint32_t e = 0; e < count; ++e) {
            std::string elementName = name;
            // Splits the flat index e into one subscript per dimension. E.g. for a[2][3] (count
            // 6), e = 4 gives span 3, subscript 1, rest 1, then span 1, subscript 1: a[1][1] at
            // offset + 4*stride.
            uint32_t rest = e, span = count;
            for (uint32_t dim : dims) {
                span /= std::max<uint32_t>(1, dim);
                elementName += "[" + std::to_string(rest / span) + "]";
                rest %= span;
            }
            if (Element(elementId, offset + e * stride, rowMajor, elementName)) return true;
        }
        return false;
    }

    [[nodiscard]] bool Element(spvc_type_id typeId, uint32_t offset, bool rowMajor, const std::string& name) {
        spvc_type type = spvc_compiler_get_type_handle(m_compiler, typeId);
        CShaderCode::SUniform u;
        switch (spvc_type_get_basetype(type)) {
        // A struct element recurses with its own name and offset and emits its members.
        case SPVC_BASETYPE_STRUCT: return Struct(typeId, offset, name, false);
        case SPVC_BASETYPE_FP32: u.type = CShaderCode::kFloat; break;
        case SPVC_BASETYPE_INT32: u.type = CShaderCode::kInt; break;
        case SPVC_BASETYPE_UINT32: u.type = CShaderCode::kUint; break;
        case SPVC_BASETYPE_BOOLEAN: u.type = CShaderCode::kBool; break;
        default: m_error = "error: unsupported type in constant buffer member " + name; return true;
        }
        // The cap counts only this buffer's uniforms, since each layout writes into its own
        // vector.
        if (m_out->size() >= kMaxUniforms) {
            m_error = "error: constant buffer too large";
            return true;
        }
        u.name = name;
        u.offset = offset;
        u.rows = static_cast<uint8_t>(spvc_type_get_vector_size(type));
        u.columns = static_cast<uint8_t>(spvc_type_get_columns(type));
        // The row-major flag is kept only for matrices; vectors carry none.
        u.rowMajor = rowMajor && u.columns > 1;
        m_out->push_back(u);
        return false;
    }

    spvc_compiler m_compiler;
    std::vector<CShaderCode::SUniform>* m_out;
    uint32_t m_structSize = 0;
};

// Gives the prefix for the names of this stage's buffers and textures; any stage but vertex or
// pixel gets the compute prefix.
const char* StagePrefix(ShaderStage stage) {
    switch (stage) {
    case ShaderStage::Vertex: return "vs";
    case ShaderStage::Pixel: return "ps";
    default: return "cs";
    }
}

// Owns one SPIRV-Cross context for one translation; the destructor destroys the context, which
// releases what was made through it.
class CTranslator {
public:
    CTranslator() { spvc_context_create(&m_context); }
    ~CTranslator() { spvc_context_destroy(m_context); }

    // Returns true on failure, with *error set. All renames and decorations must be applied before
    // spvc_compiler_compile writes the text.
    bool Run(const std::vector<uint32_t>& spirv, ShaderStage stage, CShaderCode* code, std::string* error) {
        spvc_parsed_ir ir;
        if (spvc_context_parse_spirv(m_context, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS ||
            spvc_context_create_compiler(m_context, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &m_compiler) !=
                SPVC_SUCCESS) {
            // SPIR-V that will not parse fails with the context's last error.
            return Fail(error);
        }
        spvc_compiler_options options;
        spvc_compiler_create_compiler_options(m_compiler, &options);
        spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 430);
        spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
        // Constant buffers become loose uniforms, which the device fills from the HLSL offsets
        // recorded below.
        spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_EMIT_UNIFORM_BUFFER_AS_PLAIN_UNIFORMS, SPVC_TRUE);
        spvc_compiler_install_compiler_options(m_compiler, options);

        m_stage = stage;
        m_prefix = StagePrefix(stage);
        code->stage = stage;
        spvc_variable_id dummySampler = 0;
        // The dummy sampler must exist before the combined samplers are built, so that textures
        // sampled without a sampler still pair up; Textures then recognizes it and gives those
        // pairs no sampler slot.
        spvc_compiler_build_dummy_sampler_for_combined_images(m_compiler, &dummySampler);
        spvc_compiler_build_combined_image_samplers(m_compiler);
        spvc_resources resources;
        // Resources are gathered after the pairs are built, so the combined images appear in the
        // sampled-image list.
        if (spvc_compiler_create_shader_resources(m_compiler, &resources) != SPVC_SUCCESS ||
            Interface(resources, code) || ConstantBuffers(resources, code, error) ||
            Textures(resources, dummySampler, code)) {
            // A step that wrote its own message (ConstantBuffers) keeps it; otherwise the
            // context's last error is used.
            return error->empty() ? Fail(error) : true;
        }
        const char* glsl = nullptr;
        if (spvc_compiler_compile(m_compiler, &glsl) != SPVC_SUCCESS) return Fail(error);
        code->glsl = glsl;
        return false;
    }

private:
    // Always returns true, so callers can return its result directly.
    bool Fail(std::string* error) {
        *error = std::string("error: ") + spvc_context_get_last_error_string(m_context);
        return true;
    }

    // When there is no list of that kind, *count stays 0 and the result is null.
    const spvc_reflected_resource* List(spvc_resources resources, spvc_resource_type kind, size_t* count) {
        const spvc_reflected_resource* list = nullptr;
        *count = 0;
        spvc_resources_get_resource_list_for_type(resources, kind, &list, count);
        return list;
    }

    // Vertex inputs keep their locations (the input layout finds them by
    // semantic); varyings take the location of their semantic.
    bool Interface(spvc_resources resources, CShaderCode* code) {
        size_t count;
        const spvc_reflected_resource* inputs = List(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, &count);
        for (size_t i = 0; i < count; ++i) {
            CShaderCode::SInput input;
            SplitSemantic(spvc_compiler_get_decoration_string(m_compiler, inputs[i].id, SpvDecorationUserSemantic),
                          &input.semantic, &input.index);
            // Vertex inputs are recorded with the locations they already have. Other stages'
            // inputs that carry a semantic move to that semantic's location; those without one
            // keep theirs.
            if (m_stage == ShaderStage::Vertex) {
                input.location = spvc_compiler_get_decoration(m_compiler, inputs[i].id, SpvDecorationLocation);
                code->inputs.push_back(input);
            } else if (!input.semantic.empty()) {
                spvc_compiler_set_decoration(m_compiler, inputs[i].id, SpvDecorationLocation,
                                             VaryingLocation(input.semantic, input.index));
            }
        }
        // Only vertex outputs are relocated; the outputs of other stages keep their locations.
        if (m_stage != ShaderStage::Vertex) return false;
        const spvc_reflected_resource* outputs = List(resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, &count);
        for (size_t i = 0; i < count; ++i) {
            std::string semantic;
            uint32_t index;
            SplitSemantic(spvc_compiler_get_decoration_string(m_compiler, outputs[i].id, SpvDecorationUserSemantic),
                          &semantic, &index);
            // Applies the same rule as for inputs, so a vertex output and the pixel input with the
            // same semantic meet at one location.
            if (!semantic.empty()) {
                spvc_compiler_set_decoration(m_compiler, outputs[i].id, SpvDecorationLocation,
                                             VaryingLocation(semantic, index));
            }
        }
        return false;
    }

    bool ConstantBuffers(spvc_resources resources, CShaderCode* code, std::string* error) {
        size_t count;
        const spvc_reflected_resource* buffers = List(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &count);
        for (size_t i = 0; i < count; ++i) {
            CShaderCode::SConstantBuffer buffer;
            // The binding is the HLSL register b. The buffer is renamed, e.g. ps_cb0, so that its
            // uniforms' GLSL names are known in advance.
            buffer.slot = spvc_compiler_get_decoration(m_compiler, buffers[i].id, SpvDecorationBinding);
            const std::string name = m_prefix + "_cb" + std::to_string(buffer.slot);
            spvc_compiler_set_name(m_compiler, buffers[i].id, name.c_str());
            CCbufferLayout layout(m_compiler, &buffer.uniforms);
            // A layout failure stops the translation; any buffers already pushed stay in code.
            if (layout.Block(buffers[i].base_type_id, name)) {
                *error = layout.m_error;
                return true;
            }
            code->constantBuffers.push_back(std::move(buffer));
        }
        return false;
    }

    // Each texture-and-sampler pair gets a texture unit of its own, named and
    // bound in the text; the device binds t's texture and s's sampler there.
    bool Textures(spvc_resources resources, spvc_variable_id dummySampler, CShaderCode* code) {
        const uint32_t base = m_stage == ShaderStage::Vertex ? kVertexTextureUnitBase : 0;
        const spvc_combined_image_sampler* combined = nullptr;
        size_t count = 0;
        spvc_compiler_get_combined_image_samplers(m_compiler, &combined, &count);
        for (size_t i = 0; i < count; ++i) {
            CShaderCode::STexture texture;
            // E.g. pair 2 lands on unit 2 in a pixel shader and on unit 18 in a vertex shader.
            texture.unit = base + static_cast<uint32_t>(i);
            texture.textureSlot = spvc_compiler_get_decoration(m_compiler, combined[i].image_id, SpvDecorationBinding);
            // A pair built with the dummy sampler keeps kNoSampler.
            if (combined[i].sampler_id != dummySampler) {
                texture.samplerSlot =
                    static_cast<int32_t>(spvc_compiler_get_decoration(m_compiler, combined[i].sampler_id, SpvDecorationBinding));
            }
            Bind(combined[i].combined_id, texture.unit);
            code->textures.push_back(texture);
        }
        // Samplers declared together with their texture (sampler2D) use t and s of the same number.
        const spvc_reflected_resource* sampled = List(resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &count);
        const size_t combinedCount = code->textures.size();
        for (size_t i = 0; i < count; ++i) {
            bool built = false;  // the pairs built above are listed here too
            // Pairs from the first loop also appear in this list and are skipped, so each sampled
            // image gets exactly one unit.
            for (size_t k = 0; k < combinedCount; ++k) built |= sampled[i].id == combined[k].combined_id;
            if (built) continue;
            CShaderCode::STexture texture;
            // Units continue after the pairs; e.g. with two pairs in a pixel shader, the next
            // texture takes unit 2.
            texture.unit = base + static_cast<uint32_t>(code->textures.size());
            texture.textureSlot = spvc_compiler_get_decoration(m_compiler, sampled[i].id, SpvDecorationBinding);
            texture.samplerSlot = static_cast<int32_t>(texture.textureSlot);
            Bind(sampled[i].id, texture.unit);
            code->textures.push_back(texture);
        }
        const spvc_reflected_resource* images = List(resources, SPVC_RESOURCE_TYPE_STORAGE_IMAGE, &count);
        for (size_t i = 0; i < count; ++i) {
            // Only the u register is recorded; the device binds it at the image unit of that
            // number.
            code->images.push_back(spvc_compiler_get_decoration(m_compiler, images[i].id, SpvDecorationBinding));
        }
        return false;
    }

    void Bind(spvc_variable_id id, uint32_t unit) {
        // E.g. unit 3 in a pixel shader becomes ps_tex3 with layout binding 3.
        const std::string name = m_prefix + "_tex" + std::to_string(unit);
        spvc_compiler_set_name(m_compiler, id, name.c_str());
        spvc_compiler_set_decoration(m_compiler, id, SpvDecorationBinding, unit);
    }

    spvc_context m_context = nullptr;
    spvc_compiler m_compiler = nullptr;
    ShaderStage m_stage = ShaderStage::Pixel;
    std::string m_prefix;
};

} // namespace

// Fixed locations: TEXCOORD0-7 take 0-7 and COLOR0-1 take 8-9.
uint32_t VaryingLocation(const std::string& semantic, uint32_t index) {
    if (semantic == "TEXCOORD" && index < 8) return index;
    if (semantic == "COLOR" && index < 2) return 8 + index;
    // Any other semantic gets the next free location from 10 on, in order of first request across
    // all translations in the process, kept in a map under a mutex. So a vertex output and a pixel
    // input with the same semantic get the same number, whichever is translated first. E.g. if
    // NORMAL0 is asked for first it gets 10, then TANGENT0 gets 11.
    static std::mutex mutex;
    static std::map<std::pair<std::string, uint32_t>, uint32_t> others;
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = others.find({semantic, index});
    if (found != others.end()) return found->second;
    const uint32_t location = 10 + static_cast<uint32_t>(others.size());
    others[{semantic, index}] = location;
    return location;
}

bool TranslateSpirv(std::vector<uint32_t>* spirv, ShaderStage stage, CShaderCode* code, std::string* error) {
    // Patches the words in place before parsing, which is why spirv is taken by pointer.
    PatchStorageImageFormats(spirv);
    CTranslator translator;
    return translator.Run(*spirv, stage, code, error);
}

} // namespace velmora::platform
