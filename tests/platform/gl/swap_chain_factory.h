// A swap chain made as the GPU renderer makes one: through the device's
// adapter and that adapter's factory.
#pragma once
#include <memory>

#include "platform/d3d11.h"

namespace velmora::platform::testing {

inline HRESULT MakeSwapChain(const std::shared_ptr<ID3D11Device>& device, DXGI_SWAP_CHAIN_DESC desc,
                             std::shared_ptr<IDXGISwapChain>* swapChain) {
    std::shared_ptr<IDXGIDevice1> dxgiDevice;
    std::shared_ptr<IDXGIAdapter> adapter;
    std::shared_ptr<IDXGIFactory1> factory;
    HRESULT result = device->As(&dxgiDevice);
    if (SUCCEEDED(result)) result = dxgiDevice->GetAdapter(&adapter);
    if (SUCCEEDED(result)) result = adapter->GetParent(&factory);
    return SUCCEEDED(result) ? factory->CreateSwapChain(device.get(), &desc, swapChain) : result;
}

}  // namespace velmora::platform::testing
