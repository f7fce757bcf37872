// The GPU renderer's image-scaling pass: our scaler's compute shader with its
// coefficient tables, sampler and constant block, and the enlargement in
// steps of at most 2 through the stage's chain of intermediate surfaces.
// The device and context are reached through their getters, so that a test
// renderer can stand a recording device in.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "graphics/gpu_failure.h"
#include "graphics/gpu_renderer.h"
#include "graphics/gpu_surface.h"
#include "platform/message_box.h"

namespace velmora {

using namespace platform;

namespace {

// Each row holds kImageScalerTaps floats, so the table texture is kImageScalerTaps / 4 RGBA32F
// texels wide and one row per phase high.
constexpr uint32_t kScalerTableRowPitch = kImageScalerTaps * sizeof(float);  // two RGBA32F texels per phase

// A 2 x 64 RGBA32F table and its view. True on failure, shown with the call texts given.
bool CreateScalerTable(ID3D11Device& device, const ImageScalerTable& table, const char* textureCall, const char* viewCall,
                 std::shared_ptr<ID3D11Texture2D>* texture, std::shared_ptr<ID3D11ShaderResourceView>* view) {
    D3D11_TEXTURE2D_DESC textureDesc;
    // Four floats go into each RGBA32F texel, so the texel width is a quarter of the tap count.
    textureDesc.Width = kImageScalerTaps / 4;
    textureDesc.Height = kImageScalerPhases;
    textureDesc.MipLevels = textureDesc.ArraySize = 1;
    textureDesc.Format = DXGI_FORMAT_R32G32B32A32_FLOAT;
    textureDesc.SampleDesc = {1, 0};
    textureDesc.Usage = D3D11_USAGE_DEFAULT;
    textureDesc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    D3D11_SUBRESOURCE_DATA subResourceData;
    subResourceData.pSysMem = table;
    subResourceData.SysMemPitch = kScalerTableRowPitch;
    // A slice pitch matters only for 3D textures. It is filled here as the size of the whole
    // table.
    subResourceData.SysMemSlicePitch = kScalerTableRowPitch * kImageScalerPhases;
    HRESULT result = device.CreateTexture2D(&textureDesc, &subResourceData, texture);
    // On a failed texture the view is not attempted. The caller releases whatever was already
    // made.
    if (FAILED(result)) return ShowGpuFailure(textureCall, result);
    D3D11_SHADER_RESOURCE_VIEW_DESC shaderResourceViewDesc;
    shaderResourceViewDesc.Format = textureDesc.Format;
    shaderResourceViewDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    shaderResourceViewDesc.Texture2D.MostDetailedMip = 0;
    shaderResourceViewDesc.Texture2D.MipLevels = 1;
    result = device.CreateShaderResourceView(texture->get(), &shaderResourceViewDesc, view);
    if (FAILED(result)) return ShowGpuFailure(viewCall, result);
    return false;
}

// The whole texture as a viewport.
SImageScalerViewport WholeTextureOf(const ISurface& surface) {
    SImageScalerViewport viewport;
    // A negative texture size clamps to 0 rather than wrapping to a huge unsigned value.
    viewport.width = viewport.textureWidth = static_cast<uint32_t>(std::max(0, surface.GetTextureWidth()));
    viewport.height = viewport.textureHeight = static_cast<uint32_t>(std::max(0, surface.GetTextureHeight()));
    return viewport;
}

}  // namespace

bool CGpuRenderer::SetupImageScaling() {
    // A live shader marks the pass as set up, so repeated calls cost nothing. This is also why a
    // partial failure must release everything.
    if (m_nisShader) return false;
    std::shared_ptr<ID3D11Device> device = GetDevice();
    // The pass compiles for cs_5_0, which needs feature level 11_0. Lower levels, or no device,
    // fail without any box.
    if (GetFeatureLevel() < static_cast<int>(D3D_FEATURE_LEVEL_11_0) || !device) return true;
    const std::string width = std::to_string(kImageScalerBlockWidth), height = std::to_string(kImageScalerBlockHeight),
                      threads = std::to_string(kImageScalerThreadGroupSize);
    // D3DCompile reads macros up to the null pair. The values point into the strings above, which
    // outlive the call.
    const D3D_SHADER_MACRO macros[] = {{"NIS_BLOCK_WIDTH", width.c_str()},
                                       {"NIS_BLOCK_HEIGHT", height.c_str()},
                                       {"NIS_THREAD_GROUP_SIZE", threads.c_str()},
                                       {nullptr, nullptr}};
    const char* text = ImageScalerShaderText();
    std::shared_ptr<ID3DBlob> byteCode, errors;
    // The error blob may stay null. CompilerErrorText then supplies a generic message.
    if (FAILED(D3DCompile(text, std::strlen(text), "NIS", macros, nullptr, "main", "cs_5_0", 0, 0, &byteCode, &errors))) {
        // Unlike ShowGpuFailure's ownerless box, this one is owned by the game window.
        MessageBox(m_window, CompilerErrorText(errors).c_str(), "Shader compilation error", MB_OK);
        return true;
    }
    if (CreateImageScalingObjects(byteCode->GetBufferPointer(), byteCode->GetBufferSize())) {
        // Nothing half made: a shader without its resources would count as set up.
        ReleaseImageScalingObjects();
        return true;
    }
    // The block size is kept as floats for the group-count division in DispatchImageScaling.
    m_nisBlockSize = FloatSize(static_cast<float>(kImageScalerBlockWidth), static_cast<float>(kImageScalerBlockHeight));
    return false;
}

bool CGpuRenderer::CreateImageScalingObjects(const void* byteCode, size_t byteCodeSize) {
    ID3D11Device& device = *GetDevice();
    HRESULT result = device.CreateComputeShader(byteCode, byteCodeSize, nullptr, &m_nisShader);
    if (FAILED(result)) {
        return ShowGpuFailure(
            "device->CreateComputeShader(byteCode->GetBufferPointer(),byteCode->GetBufferSize(),NULL,&nisShader)", result);
    }
    // The || stops at the first failure, so the sharpening table is not made when the scaler table
    // fails. SetupImageScaling then releases the shader and the first table.
    if (CreateScalerTable(device, ImageScalerCoefficients(),
                    "device->CreateTexture2D(&textureDesc,&subResourceData,&nisScalerCoefficientsTexture)",
                    "device->CreateShaderResourceView(nisScalerCoefficientsTexture.Get(),&shaderResourceViewDesc,"
                    "&nisScalerCoefficientsTextureShaderResourceView)",
                    &m_nisScalerCoefficientsTexture, &m_nisScalerCoefficientsView) ||
        CreateScalerTable(device, ImageScalerSharpeningCoefficients(),
                    "device->CreateTexture2D(&textureDesc,&subResourceData,&nisUsmCoefficientsTexture)",
                    "device->CreateShaderResourceView(nisUsmCoefficientsTexture.Get(),&shaderResourceViewDesc,"
                    "&nisUsmCoefficientsTextureShaderResourceView)",
                    &m_nisUsmCoefficientsTexture, &m_nisUsmCoefficientsView)) {
        return true;
    }
    D3D11_SAMPLER_DESC samplerDesc;
    // Linear filtering with clamped addressing keeps samples at the image edges from wrapping
    // round to the opposite side.
    samplerDesc.Filter = D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT;
    samplerDesc.AddressU = samplerDesc.AddressV = samplerDesc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    samplerDesc.MaxAnisotropy = 1;
    samplerDesc.ComparisonFunc = D3D11_COMPARISON_NEVER;
    samplerDesc.MinLOD = 0;
    // The largest float leaves the level of detail unclamped above.
    samplerDesc.MaxLOD = 3.402823466e+38f;
    if (FAILED(result = device.CreateSamplerState(&samplerDesc, &m_nisSampler))) {
        return ShowGpuFailure("device->CreateSamplerState(&samplerDesc,&nisSampler)", result);
    }
    D3D11_BUFFER_DESC bufferDesc;
    // D3D11 requires a constant buffer's size to be a multiple of 16 bytes, so m_nisConfig's size
    // must stay one.
    bufferDesc.ByteWidth = sizeof m_nisConfig;
    // A dynamic buffer with CPU write access is what lets DispatchImageScaling map it with
    // WRITE_DISCARD before every dispatch.
    bufferDesc.Usage = D3D11_USAGE_DYNAMIC;
    bufferDesc.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    bufferDesc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    D3D11_SUBRESOURCE_DATA subResourceData;
    // The buffer starts with the current config. Each dispatch overwrites it anyway.
    subResourceData.pSysMem = &m_nisConfig;
    if (FAILED(result = device.CreateBuffer(&bufferDesc, &subResourceData, &m_nisConstantBuffer))) {
        return ShowGpuFailure("device->CreateBuffer(&bufferDesc,&subResourceData,&nisConstantBuffer)", result);
    }
    return false;
}

void CGpuRenderer::ReleaseImageScalingObjects() {
    // Resetting a null pointer does nothing, so this also clears a set that was only partly made.
    m_nisConstantBuffer.reset();
    m_nisSampler.reset();
    m_nisUsmCoefficientsView.reset();
    m_nisUsmCoefficientsTexture.reset();
    m_nisScalerCoefficientsView.reset();
    m_nisScalerCoefficientsTexture.reset();
    m_nisShader.reset();
}

bool CGpuRenderer::ApplyImageScaling(const std::shared_ptr<ISurface>& output, const std::shared_ptr<ISurface>& input,
                                     std::vector<std::shared_ptr<ISurface>>& chain, float sharpness) {
    // True means nothing was scaled: there is no pass, an output or input is missing, or the input
    // is empty.
    if (!m_nisShader || !output || !input || input->GetTextureWidth() <= 0 || input->GetTextureHeight() <= 0) return true;
    const float rx = static_cast<float>(output->GetTextureWidth()) / static_cast<float>(input->GetTextureWidth());
    const float ry = static_cast<float>(output->GetTextureHeight()) / static_cast<float>(input->GetTextureHeight());
    // The larger of the two ratios decides the path. For example, 640x360 into 1920x1080 gives 3,
    // which is more than 2: the input is first doubled to 1280x720, and then a factor of 1.5
    // reaches the output in one dispatch.
    const float factor = rx > ry ? rx : ry;
    if (factor < 1.0f) return true;  // never shrinks
    // Up to a factor of 2 the shader scales in one pass, and the chain is neither used nor
    // changed.
    if (factor <= 2.0f) return DispatchImageScaling(*output, *input, sharpness);

    // Steps of 2, each through a surface the chain keeps for the next frame:
    // the steps take them and put them back last in, first out.
    const int width = 2 * input->GetTextureWidth(), height = 2 * input->GetTextureHeight();
    std::shared_ptr<ISurface> intermediate;
    // Only the last surface in the chain is tried. It is reused when it is at least twice the
    // input in both directions; otherwise a new one is made, and the old one stays in the chain.
    if (!chain.empty() && chain.back()->GetTextureWidth() >= width && chain.back()->GetTextureHeight() >= height) {
        intermediate = chain.back();
        chain.pop_back();
    } else {
        intermediate = CreateSurface();
        // The intermediate must be a render target with unordered access, because the compute
        // shader writes it through an unordered-access view.
        if (intermediate->Create(width, height, input->GetFormat(), kSurfaceRenderTarget | kSurfaceUnorderedRgba)) {
            return true;
        }
    }
    // Sharpening is applied only by the step that writes the output; the intermediate steps pass
    // 0.
    const bool firstFailed = ApplyImageScaling(intermediate, input, chain, 0.0f);
    const bool secondFailed = ApplyImageScaling(output, intermediate, chain, sharpness);
    // The intermediate goes back to the chain even when a step failed, so the next frame can reuse
    // it.
    chain.push_back(intermediate);
    return firstFailed || secondFailed;  // an output made from a step that failed is no output
}

bool CGpuRenderer::DispatchImageScaling(ISurface& output, ISurface& input, float sharpness) {
    // Surfaces that are not GPU surfaces have no views the shader can use, so scaling them fails.
    auto* target = dynamic_cast<CGpuSurface*>(&output);
    auto* source = dynamic_cast<CGpuSurface*>(&input);
    std::shared_ptr<ID3D11DeviceContext> context = GetContext();
    if (!target || !source || !context) return true;
    std::shared_ptr<ID3D11ShaderResourceView> sourceView = source->GetShaderResourceView();
    std::shared_ptr<ID3D11UnorderedAccessView> targetView = target->GetUnorderedAccessView();
    if (!sourceView || !targetView) return true;  // no texture, or not made for unordered access
    // The config is filled from the whole input and output textures. A true result from it aborts
    // the dispatch before anything is bound.
    if (UpdateImageScalerConfig(m_nisConfig, sharpness, WholeTextureOf(input), WholeTextureOf(output))) return true;
    // Called before the dispatch overwrites the target's texture, so that work depending on its
    // present content can come first.
    target->BeforeWrite();

    D3D11_MAPPED_SUBRESOURCE mappedSubResource;
    // WRITE_DISCARD hands back fresh memory, so a dispatch still using the previous constants is
    // not overwritten.
    const HRESULT result = context->Map(m_nisConstantBuffer.get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &mappedSubResource);
    if (FAILED(result)) {
        return ShowGpuFailure("context->Map(nisConstantBuffer.Get(),0,D3D11_MAP_WRITE_DISCARD,0,&mappedSubResource)",
                              result);
    }
    std::memcpy(mappedSubResource.pData, &m_nisConfig, sizeof m_nisConfig);
    context->Unmap(m_nisConstantBuffer.get(), 0);

    ID3D11ShaderResourceView* inputs[] = {sourceView.get()};
    ID3D11UnorderedAccessView* outputs[] = {targetView.get()};
    ID3D11ShaderResourceView* tables[] = {m_nisScalerCoefficientsView.get(), m_nisUsmCoefficientsView.get()};
    ID3D11SamplerState* samplers[] = {m_nisSampler.get()};
    ID3D11Buffer* constants[] = {m_nisConstantBuffer.get()};
    // Slot 0 takes the image, and slots 1 and 2 take the scaler and sharpening tables in that
    // order. The shader's registers depend on this order.
    context->CSSetShaderResources(0, 1, inputs);
    context->CSSetUnorderedAccessViews(0, 1, outputs, nullptr);
    context->CSSetShaderResources(1, 2, tables);
    context->CSSetSamplers(0, 1, samplers);
    context->CSSetConstantBuffers(0, 1, constants);
    context->CSSetShader(m_nisShader.get());
    // Groups round up to cover a partial block at the edge. For example, 1000 pixels with a block
    // 32 wide give 31.25, so 32 groups.
    const auto groups = [](int pixels, float block) {
        return static_cast<uint32_t>(std::ceil(static_cast<float>(pixels) / block));
    };
    context->Dispatch(groups(output.GetTextureWidth(), m_nisBlockSize.GetWidth()),
                      groups(output.GetTextureHeight(), m_nisBlockSize.GetHeight()), 1);

    // D3D11 does not keep one resource bound as both an input and an unordered-access output.
    // Unbinding both here means the next step, which reads this output, gets its input view.
    ID3D11ShaderResourceView* noInput[] = {nullptr};
    ID3D11UnorderedAccessView* noOutput[] = {nullptr};
    context->CSSetShaderResources(0, 1, noInput);
    context->CSSetUnorderedAccessViews(0, 1, noOutput, nullptr);
    return false;
}

}  // namespace velmora
