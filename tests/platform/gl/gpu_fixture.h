// A display-less device with the renderer's vertex shader and input layout,
// and helpers to make targets, draw one textured quad and read pixels back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d11.h"
#include "platform/d3dcompiler.h"

namespace velmora::platform {

// The renderer's vertex shader: clip-space positions, two texture coordinates passed on.
constexpr char kVertexShader[] = R"(
struct SVertex { float2 position : POSITION; float2 texCoord0 : TEXCOORD0; float2 texCoord1 : TEXCOORD1; };
struct SVertexShaderResult { float4 position : SV_POSITION; float2 texCoord0 : TEXCOORD0; float2 texCoord1 : TEXCOORD1; };
SVertexShaderResult main(SVertex input) {
    SVertexShaderResult output;
    output.position = float4(input.position.x, input.position.y, 0.0, 1.0);
    output.texCoord0 = input.texCoord0;
    output.texCoord1 = input.texCoord1;
    return output;
})";

// Six floats, 24 bytes, in the order the input layout reads them: position at byte 0, texCoord0 at
// byte 8 and texCoord1 at byte 16.
struct SVertex { float x, y, u0, v0, u1, v1; };

// The whole target, top row first: texCoord1 spans the image, texCoord0 is given.
inline std::vector<SVertex> FullQuad(float u0 = 0, float v0 = 0) {
    // Vertices run top-left, top-right, bottom-left, bottom-right, which a triangle strip turns
    // into two triangles covering all of clip space. texCoord1 goes from (0,0) at the top-left to
    // (1,1) at the bottom-right. texCoord0 is the same at all four corners, so a shader that
    // samples it reads one point everywhere.
    return {{-1, 1, u0, v0, 0, 0}, {1, 1, u0, v0, 1, 0}, {-1, -1, u0, v0, 0, 1}, {1, -1, u0, v0, 1, 1}};
}

// SetUp builds the device, the vertex shader, the input layout and the sampler before each test,
// and DrawQuad binds all of them. The helpers record a non-fatal failure and return null on error,
// so a test should check what it gets back before using it.
class CGpuFixture : public ::testing::Test {
protected:
    void SetUp() override {
        D3D_FEATURE_LEVEL level;
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                                    D3D11_SDK_VERSION, &m_device, &level, &m_context),
                  S_OK);
        // A fatal failure here ends SetUp, and googletest then skips the test body.
        std::shared_ptr<ID3DBlob> code = Compile(kVertexShader, "vs_5_0");
        ASSERT_TRUE(code);
        ASSERT_EQ(m_device->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &m_vertexShader), S_OK);
        // Both texture coordinates come from vertex buffer slot 0 and are told apart by semantic
        // index 0 and 1, matching TEXCOORD0 and TEXCOORD1 in the shader.
        const D3D11_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 8, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 1, DXGI_FORMAT_R32G32_FLOAT, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0}};
        // The layout is checked against the vertex shader's own byte code, so its elements must
        // match the shader's input signature.
        ASSERT_EQ(m_device->CreateInputLayout(elements, 3, code->GetBufferPointer(), code->GetBufferSize(), &m_inputLayout), S_OK);
        D3D11_SAMPLER_DESC sampler;
        ASSERT_EQ(m_device->CreateSamplerState(&sampler, &m_sampler), S_OK);
    }

    // Byte code, or a test failure showing the compiler's text.
    std::shared_ptr<ID3DBlob> Compile(const std::string& text, const char* profile, const D3D_SHADER_MACRO* macros = nullptr) {
        std::shared_ptr<ID3DBlob> code, errors;
        // Error text names the source "test" and its line. The entry point is always "main".
        const HRESULT result = D3DCompile(text.data(), text.size(), "test", macros, nullptr, "main", profile, 0, 0, &code, &errors);
        // On failure code stays null, and the compiler's text is printed only if an error blob was
        // returned.
        EXPECT_EQ(result, S_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
        return code;
    }

    std::shared_ptr<ID3D11PixelShader> PixelShader(const std::string& text) {
        std::shared_ptr<ID3D11PixelShader> shader;
        std::shared_ptr<ID3DBlob> code = Compile(text, "ps_5_0");
        // If compiling failed, the failure is already recorded and a null shader is returned.
        if (code) {
            EXPECT_EQ(m_device->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &shader), S_OK);
        }
        return shader;
    }

    std::shared_ptr<ID3D11Texture2D> Texture(uint32_t width, uint32_t height, DXGI_FORMAT format, uint32_t bindFlags,
                                             const void* pixels = nullptr, uint32_t pitch = 0) {
        D3D11_TEXTURE2D_DESC desc;
        desc.Width = width;
        desc.Height = height;
        desc.Format = format;
        desc.BindFlags = bindFlags;
        // pitch is the byte length of one source row: a 4 × 2 texture of 4-byte pixels takes 16.
        // The initial data is passed only when pixels is given.
        D3D11_SUBRESOURCE_DATA data{pixels, pitch, 0};
        std::shared_ptr<ID3D11Texture2D> texture;
        EXPECT_EQ(m_device->CreateTexture2D(&desc, pixels ? &data : nullptr, &texture), S_OK);
        return texture;
    }

    std::shared_ptr<ID3D11RenderTargetView> Target(const std::shared_ptr<ID3D11Texture2D>& texture) {
        std::shared_ptr<ID3D11RenderTargetView> view;
        EXPECT_EQ(m_device->CreateRenderTargetView(texture.get(), nullptr, &view), S_OK);
        return view;
    }

    std::shared_ptr<ID3D11ShaderResourceView> Resource(const std::shared_ptr<ID3D11Texture2D>& texture) {
        std::shared_ptr<ID3D11ShaderResourceView> view;
        EXPECT_EQ(m_device->CreateShaderResourceView(texture.get(), nullptr, &view), S_OK);
        return view;
    }

    // The size is passed through unchanged. D3D11 wants a constant buffer's size to be a multiple
    // of 16 bytes, so callers pad their structs.
    std::shared_ptr<ID3D11Buffer> ConstantBuffer(const void* bytes, uint32_t size) {
        D3D11_BUFFER_DESC desc;
        desc.ByteWidth = size;
        desc.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
        D3D11_SUBRESOURCE_DATA data{bytes, 0, 0};
        std::shared_ptr<ID3D11Buffer> buffer;
        EXPECT_EQ(m_device->CreateBuffer(&desc, &data, &buffer), S_OK);
        return buffer;
    }

    // The texture's bytes through a staging copy, rows packed.
    std::vector<uint8_t> ReadBack(const std::shared_ptr<ID3D11Texture2D>& texture, uint32_t bytesPerPixel = 4) {
        D3D11_TEXTURE2D_DESC desc;
        texture->GetDesc(&desc);
        // The staging copy keeps the source's size and format, as CopyResource requires, but has
        // no bindings and can be read by the CPU.
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        std::shared_ptr<ID3D11Texture2D> staging;
        EXPECT_EQ(m_device->CreateTexture2D(&desc, nullptr, &staging), S_OK);
        // If the staging texture could not be made, an empty vector is returned.
        if (!staging) return {};
        m_context->CopyResource(staging.get(), texture.get());
        D3D11_MAPPED_SUBRESOURCE mapped;
        EXPECT_EQ(m_context->Map(staging.get(), 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        // A mapped row may be longer than its pixels. At 3 pixels wide and 4 bytes each, 12 bytes
        // are copied from each RowPitch stride, so the result has no gaps.
        std::vector<uint8_t> pixels(size_t(desc.Width) * desc.Height * bytesPerPixel);
        for (uint32_t y = 0; y < desc.Height; ++y) {
            std::memcpy(&pixels[size_t(y) * desc.Width * bytesPerPixel], static_cast<uint8_t*>(mapped.pData) + y * mapped.RowPitch,
                        desc.Width * bytesPerPixel);
        }
        m_context->Unmap(staging.get(), 0);
        return pixels;
    }

    // One indexed strip of four vertices into the target, as the layers draw.
    void DrawQuad(ID3D11RenderTargetView* target, uint32_t width, uint32_t height, ID3D11PixelShader* shader,
                  const std::vector<ID3D11ShaderResourceView*>& resources, ID3D11Buffer* constants,
                  ID3D11BlendState* blend = nullptr, const std::vector<SVertex>& vertices = FullQuad()) {
        // Fresh vertex and index buffers are made on each call. A failed ASSERT returns before
        // anything is bound or drawn.
        D3D11_BUFFER_DESC vertexDesc;
        vertexDesc.ByteWidth = uint32_t(vertices.size() * sizeof(SVertex));
        vertexDesc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
        D3D11_SUBRESOURCE_DATA vertexData{vertices.data(), 0, 0};
        std::shared_ptr<ID3D11Buffer> vertexBuffer, indexBuffer;
        ASSERT_EQ(m_device->CreateBuffer(&vertexDesc, &vertexData, &vertexBuffer), S_OK);
        // The indices take the strip order of FullQuad, so a custom vertex list must follow the
        // same corner order.
        const uint16_t indices[] = {0, 1, 2, 3};
        D3D11_BUFFER_DESC indexDesc;
        indexDesc.ByteWidth = sizeof indices;
        indexDesc.BindFlags = D3D11_BIND_INDEX_BUFFER;
        D3D11_SUBRESOURCE_DATA indexData{indices, 0, 0};
        ASSERT_EQ(m_device->CreateBuffer(&indexDesc, &indexData, &indexBuffer), S_OK);

        // No depth buffer is bound. The viewport should equal the target's size, or only part of
        // the target is drawn.
        m_context->OMSetRenderTargets(1, &target, nullptr);
        const D3D11_VIEWPORT viewport{0, 0, float(width), float(height), 0, 1};
        m_context->RSSetViewports(1, &viewport);
        m_context->VSSetShader(m_vertexShader.get());
        m_context->IASetInputLayout(m_inputLayout.get());
        ID3D11SamplerState* sampler = m_sampler.get();
        m_context->PSSetSamplers(0, 1, &sampler);
        ID3D11Buffer* vb = vertexBuffer.get();
        const uint32_t stride = sizeof(SVertex), offset = 0;
        m_context->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
        m_context->IASetIndexBuffer(indexBuffer.get(), DXGI_FORMAT_R16_UINT, 0);
        m_context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        m_context->PSSetShader(shader);
        // Only slots 0 and up are bound. Views bound by an earlier draw stay in slots this call
        // does not cover.
        if (!resources.empty()) m_context->PSSetShaderResources(0, uint32_t(resources.size()), resources.data());
        // A null constants pointer unbinds slot 0.
        m_context->PSSetConstantBuffers(0, 1, &constants);
        // A null blend state means the default, an opaque write, and the full sample mask is kept.
        m_context->OMSetBlendState(blend, nullptr, 0xFFFFFFFF);
        m_context->DrawIndexed(4, 0, 0);
    }

    std::shared_ptr<ID3D11Device> m_device;
    std::shared_ptr<ID3D11DeviceContext> m_context;
    std::shared_ptr<ID3D11VertexShader> m_vertexShader;
    std::shared_ptr<ID3D11InputLayout> m_inputLayout;
    // Made once in SetUp and bound to sampler slot 0 by every DrawQuad.
    std::shared_ptr<ID3D11SamplerState> m_sampler;
};

// Bytes that came through a float pipeline: within one step of rounding.
inline void ExpectPixel(const std::vector<uint8_t>& pixels, size_t index, const uint8_t (&expected)[4], int tolerance = 1) {
    // index counts pixels of 4 bytes each, so pixel 5 covers bytes 20 to 23. Each channel may
    // differ by up to tolerance.
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(pixels[index * 4 + c], expected[c], tolerance) << "pixel " << index << " channel " << c;
    }
}

} // namespace velmora::platform
