// The reasons the device's calls give for a failure, kept for the box that reports it.
#pragma once
#include <string>

#include "platform/hresult.h"

namespace velmora::platform {

// Keeps why this thread's call failed with result, for DescribeFailure.
void NoteFailureReason(HRESULT result, const std::string& why);
// Forgets the last reason kept on this thread.
void ForgetFailureReason();

}  // namespace velmora::platform
