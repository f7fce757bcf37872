// The link to an outside debugger tool on the same machine: the tool makes a
// shared section and two semaphores named "Velmora_Debug" with "_map",
// "_server" and "_client"; the engine opens them, writes one message at a
// time (a 32-bit little-endian byte count, then the bytes), signals
// "_server", and takes the next turn once the tool has signalled "_client".
// Objects that are not the player's alone, or too small for their use, are
// not used, and standard error says why, once: the game goes on without the
// link.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/shared_section.h"

namespace velmora {

class CProcessCommunication {
public:
    static constexpr char kBaseName[] = "/Velmora_Debug";
    // While the tool does not answer, at most this much waits; the oldest
    // messages go first.
    static constexpr size_t kQueueLimit = 1 << 20;

    // Opens the tool's section and semaphores; without the tool the link is
    // simply not valid, and with objects unfit for use it says why.
    CProcessCommunication();
    CProcessCommunication(const CProcessCommunication&) = delete;
    CProcessCommunication& operator=(const CProcessCommunication&) = delete;
    virtual ~CProcessCommunication();

    bool IsValid() const { return m_valid; }
    // Writes the message now when the link is free, else queues it. True when
    // the link is not valid (the message is dropped). A message longer than
    // the section holds is cut to fit, its last byte made a NUL. A section
    // or semaphore made smaller than mapped ends the link, said once.
    [[nodiscard]] virtual bool Send(const void* bytes, uint32_t count);
    // One non-waiting step: sees the tool's answer, then sends the front of
    // the queue if the link is free. True when the link is not valid.
    virtual bool Poll();
    void ClearQueue();
    size_t GetQueuedCount() const { return m_queue.size(); }

protected:
    virtual void OnReply(const unsigned char* bytes, uint32_t count) {}  // the tool's answer is not used

private:
    bool HasRoom(const std::string& name, std::string& why) const;  // for the count and a byte
    // Writes and signals; true, the link given up, when the objects no longer hold what is mapped.
    bool Write(const void* bytes, uint32_t count);
    bool GiveUp(const std::string& why);  // ends the link for the run, saying why; true

    platform::CSharedSection m_section;
    platform::CNamedSemaphore m_serverEvent;  // we post: a message is ready
    platform::CNamedSemaphore m_clientEvent;  // the tool posts: it has taken the message
    bool m_valid = false;
    bool m_busy = false;
    std::deque<std::string> m_queue;
    size_t m_queuedBytes = 0;
};

}  // namespace velmora
