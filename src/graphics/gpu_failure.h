// How the GPU renderer, its surfaces and layers report a failed device call:
// "<call> failed. (0xXXXXXXXX)" in a box captioned "Error", without owner.
#pragma once
#include <string>

#include "platform/hresult.h"

namespace velmora {

std::string GpuFailureText(const char* call, platform::HRESULT result);
// Shows the box; always true, so that callers can return it as their failure.
bool ShowGpuFailure(const char* call, platform::HRESULT result);

}  // namespace velmora
