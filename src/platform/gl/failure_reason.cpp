// Why a device call failed, in words: the driver's reason where it gave one,
// else what the result code means.
#include "platform/gl/failure_reason.h"

#include <cctype>

#include "platform/d3d11.h"

namespace velmora::platform {
namespace {

struct Reason {
    HRESULT result = S_OK;
    std::string why;
};
thread_local Reason t_reason;

const char* MeaningOf(HRESULT result) {
    switch (result) {
    case E_OUTOFMEMORY: return "There is not enough memory for it.";
    case E_INVALIDARG: return "The device does not take what it was asked for.";
    case E_NOTIMPL: return "The device does not offer it.";
    case DXGI_ERROR_INVALID_CALL: return "The device cannot do it at this point.";
    case DXGI_ERROR_UNSUPPORTED: return "The GPU and its driver do not offer it.";
    case DXGI_ERROR_DEVICE_REMOVED: return "The GPU was removed, or its driver stopped.";
    case DXGI_ERROR_DEVICE_RESET: return "The GPU was reset.";
    default: return "The device failed.";
    }
}

// "the limit leaves …" as a sentence of its own: "The limit leaves ….".
std::string AsSentence(std::string why) {
    if (why.empty()) return why;
    why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
    if (why.back() != '.') why += '.';
    return why;
}

}  // namespace

void NoteFailureReason(HRESULT result, const std::string& why) { t_reason = {result, why}; }

void ForgetFailureReason() { t_reason = {}; }

std::string DescribeFailure(HRESULT result) {
    const Reason reason = std::move(t_reason);
    t_reason = {};
    return reason.result == result && !reason.why.empty() ? AsSentence(reason.why) : MeaningOf(result);
}

}  // namespace velmora::platform
