// The debugger link until it exists: never valid, so nothing is sent.
#include "net/process_communication.h"

namespace velmora {

CProcessCommunication::~CProcessCommunication() = default;

bool CProcessCommunication::Send(const void* bytes, uint32_t count) { return true; }

bool CProcessCommunication::Poll() { return true; }

}  // namespace velmora
