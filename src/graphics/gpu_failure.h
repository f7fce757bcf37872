// How the GPU renderer, its surfaces and layers report a failed device call:
// "<call> failed. (0xXXXXXXXX)" in a box captioned "Error", without owner,
// with the reason in words on the lines after it.
#pragma once
#include <memory>
#include <string>

#include "platform/d3dcompiler.h"
#include "platform/hresult.h"

namespace velmora {

std::string GpuFailureText(const char* call, platform::HRESULT result);
// Shows the box: the call and its code, why it failed and, when given, what
// follows. Always true, so that callers can return it as their failure.
bool ShowGpuFailure(const char* call, platform::HRESULT result, const char* follows = nullptr);
// The compiler's error text; a blob ends in a zero byte, but an empty one may not.
std::string CompilerErrorText(const std::shared_ptr<platform::ID3DBlob>& errors);

}  // namespace velmora
