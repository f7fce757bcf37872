// The link to an outside debugger tool. It comes with the network subsystem:
// until then the link is never valid, so messages are dropped.
#pragma once
#include <cstdint>

namespace velmora {

class CProcessCommunication {
public:
    virtual ~CProcessCommunication();
    // Sends one message (queued while the link is busy); true when the link
    // is not valid and the message was dropped.
    [[nodiscard]] virtual bool Send(const void* bytes, uint32_t count);
    virtual bool Poll();  // the per-frame service; true when the link is not valid
};

}  // namespace velmora
