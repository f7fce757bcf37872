// Byte code of a compiled shader: a tagged little-endian record.
#include "platform/gl/shader_code.h"

#include <cstring>

namespace velmora::platform {
namespace {

// The four bytes every record starts with; Parse rejects anything else before reading further.
constexpr char kMagic[4] = {'V', 'G', 'L', 'S'};
// Parse accepts only this exact version, so any change to the field layout needs a new number.
constexpr uint32_t kVersion = 1;

// Appends fields to m_bytes: numbers are four bytes, least significant first, and text is its
// length followed by its bytes, with no terminator.
class CWriter {
public:
    void U32(uint32_t value) {
        for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    void Text(const std::string& text) {
        U32(static_cast<uint32_t>(text.size()));
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    }
    std::vector<uint8_t> m_bytes;
};

// Every read is bounded by the bytes that are there; a short record fails.
class CReader {
public:
    CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // Returns true on failure, like every reader here: fewer than four bytes are left. m_pos never
    // passes m_size, so the subtraction cannot wrap.
    [[nodiscard]] bool U32(uint32_t* value) {
        if (m_size - m_pos < 4) return true;
        *value = 0;
        for (int i = 0; i < 4; ++i) *value |= static_cast<uint32_t>(m_data[m_pos++]) << (8 * i);
        return false;
    }
    [[nodiscard]] bool Text(std::string* text) {
        uint32_t length;
        // The length is checked against what remains before anything is copied, so a forged length
        // fails instead of reading past the end.
        if (U32(&length) || m_size - m_pos < length) return true;
        text->assign(reinterpret_cast<const char*>(m_data + m_pos), length);
        m_pos += length;
        return false;
    }
    // A count of records that each need at least minimum bytes.
    [[nodiscard]] bool Count(uint32_t* count, size_t minimum) {
        // Rejects a count that could not fit in what remains even if each record took only minimum
        // bytes, so a huge count fails before resize allocates for it. E.g. 100 bytes left with
        // minimum 12 allows at most 8.
        return U32(count) || *count > (m_size - m_pos) / minimum;
    }
    bool AtEnd() const { return m_pos == m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace

// The field order here must match Parse exactly: magic, version, stage, GLSL, then inputs,
// constant buffers, textures and images, each list led by its count.
std::vector<uint8_t> CShaderCode::Serialize() const {
    CWriter w;
    w.m_bytes.assign(kMagic, kMagic + 4);
    w.U32(kVersion);
    w.U32(static_cast<uint32_t>(stage));
    w.Text(glsl);
    w.U32(static_cast<uint32_t>(inputs.size()));
    for (const SInput& input : inputs) {
        w.Text(input.semantic);
        w.U32(input.index);
        w.U32(input.location);
    }
    w.U32(static_cast<uint32_t>(constantBuffers.size()));
    for (const SConstantBuffer& buffer : constantBuffers) {
        w.U32(buffer.slot);
        w.U32(static_cast<uint32_t>(buffer.uniforms.size()));
        for (const SUniform& u : buffer.uniforms) {
            w.Text(u.name);
            w.U32(u.offset);
            // Packs four fields into one word, a byte each: type, columns, rows, then the
            // row-major flag in the top byte. E.g. a row-major float with 4 columns and 4 rows
            // packs as 0x01040400.
            w.U32(u.type | u.columns << 8 | u.rows << 16 | (u.rowMajor ? 1u : 0u) << 24);
        }
    }
    w.U32(static_cast<uint32_t>(textures.size()));
    for (const STexture& texture : textures) {
        w.U32(texture.unit);
        w.U32(texture.textureSlot);
        // kNoSampler (-1) is stored as its unsigned bit pattern, and the cast in Parse turns it
        // back.
        w.U32(static_cast<uint32_t>(texture.samplerSlot));
    }
    w.U32(static_cast<uint32_t>(images.size()));
    for (uint32_t image : images) w.U32(image);
    return std::move(w.m_bytes);
}

bool CShaderCode::Parse(const void* data, size_t size) {
    // Eight bytes is the least that holds the magic and the version. The reader starts after the
    // magic, so its offsets are counted from the version.
    if (!data || size < 8 || std::memcmp(data, kMagic, 4) != 0) return true;
    CReader r(static_cast<const uint8_t*>(data) + 4, size - 4);
    uint32_t version, stageValue, count;
    // Stage values above 2 lie outside ShaderStage. On any failure the members may keep what was
    // read so far.
    if (r.U32(&version) || version != kVersion || r.U32(&stageValue) || stageValue > 2 || r.Text(&glsl)) return true;
    stage = static_cast<ShaderStage>(stageValue);
    // Minimum sizes per record: an input is a text length plus two numbers (12 bytes), a buffer is
    // a slot plus a count (8), a uniform is 12, a texture 12 and an image 4.
    if (r.Count(&count, 12)) return true;
    inputs.resize(count);
    for (SInput& input : inputs) {
        if (r.Text(&input.semantic) || r.U32(&input.index) || r.U32(&input.location)) return true;
    }
    if (r.Count(&count, 8)) return true;
    constantBuffers.resize(count);
    for (SConstantBuffer& buffer : constantBuffers) {
        uint32_t uniforms;
        if (r.U32(&buffer.slot) || r.Count(&uniforms, 12)) return true;
        buffer.uniforms.resize(uniforms);
        for (SUniform& u : buffer.uniforms) {
            uint32_t packed;
            if (r.Text(&u.name) || r.U32(&u.offset) || r.U32(&packed)) return true;
            u.type = static_cast<BaseType>(packed & 0xFF);
            u.columns = static_cast<uint8_t>(packed >> 8);
            u.rows = static_cast<uint8_t>(packed >> 16);
            u.rowMajor = (packed >> 24) & 1;
            // Rejects a type past kBool and any shape outside 1 to 4, so a decoded uniform always
            // lies in the ranges Serialize can write.
            if (u.type > kBool || u.columns < 1 || u.columns > 4 || u.rows < 1 || u.rows > 4) return true;
        }
    }
    if (r.Count(&count, 12)) return true;
    textures.resize(count);
    for (STexture& texture : textures) {
        uint32_t sampler;
        if (r.U32(&texture.unit) || r.U32(&texture.textureSlot) || r.U32(&sampler)) return true;
        texture.samplerSlot = static_cast<int32_t>(sampler);
    }
    if (r.Count(&count, 4)) return true;
    images.resize(count);
    for (uint32_t& image : images) {
        if (r.U32(&image)) return true;
    }
    // Trailing bytes also fail, so only a record that ends exactly after the images is accepted.
    return !r.AtEnd();
}

} // namespace velmora::platform
