// Buffers: checked on creation, bytes first, GL copy on demand.
#include "platform/gl/gl_buffer.h"

#include <atomic>
#include <cstring>
#include <new>

namespace velmora::platform {
namespace {

// A constant buffer may hold at most 65536 bytes; CheckDesc also requires its size to be a
// multiple of 16.
constexpr uint32_t kMaxConstantBufferBytes = 65536;      // 4096 registers
constexpr uint32_t kMaxBufferBytes = 128u * 1024 * 1024;  // Direct3D 11's resource size floor
// Each buffer takes its serial from this atomic counter, so buffers made on different threads get
// distinct serials.
std::atomic<uint64_t> g_nextBufferSerial{1};

HRESULT CheckDesc(const D3D11_BUFFER_DESC& d) {
    if (d.ByteWidth == 0 || d.ByteWidth > kMaxBufferBytes) return E_INVALIDARG;
    if (d.BindFlags & ~(D3D11_BIND_VERTEX_BUFFER | D3D11_BIND_INDEX_BUFFER | D3D11_BIND_CONSTANT_BUFFER)) return E_INVALIDARG;
    // A constant-buffer binding must stand alone. For example, a ByteWidth of 100 fails here,
    // since 100 % 16 is 4.
    if ((d.BindFlags & D3D11_BIND_CONSTANT_BUFFER) &&
        (d.BindFlags != D3D11_BIND_CONSTANT_BUFFER || d.ByteWidth % 16 != 0 || d.ByteWidth > kMaxConstantBufferBytes)) {
        return E_INVALIDARG;
    }
    // Staging buffers bind to nothing and need some CPU access, dynamic ones take writes only, and
    // default or immutable ones take none.
    if (d.Usage == D3D11_USAGE_STAGING && (d.BindFlags != 0 || d.CPUAccessFlags == 0)) return E_INVALIDARG;
    if (d.Usage == D3D11_USAGE_DYNAMIC && d.CPUAccessFlags != D3D11_CPU_ACCESS_WRITE) return E_INVALIDARG;
    if ((d.Usage == D3D11_USAGE_DEFAULT || d.Usage == D3D11_USAGE_IMMUTABLE) && d.CPUAccessFlags != 0) return E_INVALIDARG;
    return S_OK;
}

} // namespace

CGlBuffer::CGlBuffer(std::shared_ptr<CGlContext> gl, const D3D11_BUFFER_DESC& desc)
    : m_gl(std::move(gl)), m_desc(desc), m_bytes(desc.ByteWidth), m_serial(g_nextBufferSerial++) {}

HRESULT CGlBuffer::Create(const std::shared_ptr<CGlContext>& gl, const D3D11_BUFFER_DESC& desc,
                          const D3D11_SUBRESOURCE_DATA* initialData, std::shared_ptr<CGlBuffer>* buffer) {
    // The output is cleared first, so every failure leaves it null.
    buffer->reset();
    const HRESULT check = CheckDesc(desc);
    if (FAILED(check)) return check;
    // An immutable buffer needs its bytes here, since nothing may write it later.
    if ((initialData && !initialData->pSysMem) || (desc.Usage == D3D11_USAGE_IMMUTABLE && !initialData)) return E_INVALIDARG;
    std::shared_ptr<CGlBuffer> b;
    try {  // the bytes it keeps in memory
        b.reset(new CGlBuffer(gl, desc));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // Exactly ByteWidth bytes are read from pSysMem.
    if (initialData) std::memcpy(b->m_bytes.data(), initialData->pSysMem, desc.ByteWidth);
    *buffer = std::move(b);
    return S_OK;
}

CGlBuffer::~CGlBuffer() {
    if (m_name) {
        const GLuint name = m_name;
        // The name is captured by value, so the deletion does not reach back into this object.
        m_gl->RunOnOwner([name] { glDeleteBuffers(1, &name); });
    }
}

// The GL name is made on first use, and all the bytes are uploaded again whenever m_version
// differs from the uploaded version.
GLuint CGlBuffer::Name() {
    if (!m_name) glGenBuffers(1, &m_name);
    if (m_uploadedVersion != m_version) {
        // ARRAY_BUFFER is not part of the vertex-array state: binding here disturbs nothing
        glBindBuffer(GL_ARRAY_BUFFER, m_name);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_bytes.size()), m_bytes.data(), GL_DYNAMIC_DRAW);
        m_uploadedVersion = m_version;
    }
    return m_name;
}

} // namespace velmora::platform
