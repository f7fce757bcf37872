// The failure box of the GPU renderer's device calls.
#include "graphics/gpu_failure.h"

#include <cstdio>
#include <cstring>

#include "platform/d3d11.h"
#include "platform/message_box.h"

namespace velmora {

std::string GpuFailureText(const char* call, platform::HRESULT result) {
    char code[16];
    // The cast to unsigned prints the code's bit pattern as eight hex digits. The 16-byte buffer
    // holds "0x", those digits and the terminator.
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(result));
    return std::string(call) + " failed. (" + code + ")";
}

bool ShowGpuFailure(const char* call, platform::HRESULT result, const char* follows) {
    std::string text = GpuFailureText(call, result) + "\n" + platform::DescribeFailure(result);
    if (follows) text += std::string("\n") + follows;
    // The box has no owner window, and its answer is ignored since it offers only OK.
    platform::MessageBox(nullptr, text.c_str(), "Error", platform::MB_OK);
    return true;
}

std::string CompilerErrorText(const std::shared_ptr<platform::ID3DBlob>& errors) {
    // With no blob from the compiler, or an empty one, a fixed message is used instead.
    if (!errors || errors->GetBufferSize() == 0) return "Shader compilation error";
    const char* text = static_cast<const char*>(errors->GetBufferPointer());
    // strnlen keeps the read inside the blob even when it has no terminating zero byte.
    return std::string(text, strnlen(text, errors->GetBufferSize()));
}

}  // namespace velmora
