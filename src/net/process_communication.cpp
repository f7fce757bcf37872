// The debugger link: writing, queueing and the tool's turn signals.
#include "net/process_communication.h"

#include <cstdio>
#include <cstring>

namespace velmora {

namespace {
// Because of this count, HasRoom requires the section to be larger than 4 bytes.
constexpr size_t kCountBytes = 4;  // the little-endian byte count before each message
}  // namespace

CProcessCommunication::CProcessCommunication() {
    const std::string base = kBaseName;
    std::string why;
    // The && chain stops at the first failing step, which leaves its reason in why. Room is
    // checked only once the section is open, and the semaphores are opened only when the section
    // fits.
    m_valid = !m_section.Open(base + "_map", why) && HasRoom(base + "_map", why) &&
              !m_serverEvent.Open(base + "_server", why) && !m_clientEvent.Open(base + "_client", why);
    // Without the tool there is nothing to say; objects there but unfit for use are said once.
    if (!m_valid && !why.empty())
        std::fprintf(stderr, "The debugger link is not used, since %s: the game goes on without it.\n", why.c_str());
}

bool CProcessCommunication::HasRoom(const std::string& name, std::string& why) const {
    // More than 4 bytes keeps room = size - 4 at 1 or more in Write and Poll, so the subtraction
    // never wraps.
    if (m_section.GetSize() > kCountBytes) return true;
    why = platform::CSharedSection::PathOf(name) + " has no room for a message (" +
          std::to_string(m_section.GetSize()) + " bytes)";
    return false;
}

bool CProcessCommunication::GiveUp(const std::string& why) {
    // With m_valid false, every later Send and Poll returns true at its first check.
    m_valid = false;
    m_busy = false;
    ClearQueue();
    std::fprintf(stderr, "The debugger link is no longer used, since %s: the game goes on without it.\n", why.c_str());
    return true;
}

CProcessCommunication::~CProcessCommunication() { ClearQueue(); }

void CProcessCommunication::ClearQueue() {
    // Swapping with a fresh deque frees the old storage when the temporary is destroyed.
    std::deque<std::string>().swap(m_queue);
    m_queuedBytes = 0;
}

bool CProcessCommunication::Send(const void* bytes, uint32_t count) {
    if (!m_valid) return true;
    // Write returns true only after GiveUp.
    if (!m_busy) return Write(bytes, count);
    m_queue.emplace_back(static_cast<const char*>(bytes), count);
    m_queuedBytes += count;
    // Example: 600 KiB and 300 KiB are queued and 200 KiB arrives, giving 1100 KiB against a 1024
    // KiB limit. The 600 KiB front is dropped, leaving 500 KiB. A single message over the limit
    // stays alone.
    while (m_queuedBytes > kQueueLimit && m_queue.size() > 1) {  // the newest message always stays
        m_queuedBytes -= m_queue.front().size();
        m_queue.pop_front();
    }
    return false;
}

bool CProcessCommunication::Write(const void* bytes, uint32_t count) {
    std::string why;
    if (!m_section.IsWhole(why)) return GiveUp(why);
    unsigned char* data = m_section.GetData();
    const size_t room = m_section.GetSize() - kCountBytes;
    // Example: an 8-byte section has room 4, so a 10-byte message is written as count 04 00 00 00
    // plus 4 bytes, and the last of those becomes NUL.
    const bool cut = count > room;
    if (cut) count = static_cast<uint32_t>(room);
    for (size_t i = 0; i < kCountBytes; ++i) data[i] = static_cast<unsigned char>(count >> (8 * i));
    std::memcpy(data + kCountBytes, bytes, count);
    if (cut && count > 0) data[kCountBytes + count - 1] = '\0';  // a cut text still ends
    if (m_serverEvent.Post(why)) return GiveUp(why);
    // The link stays busy until Poll sees the tool post the client semaphore.
    m_busy = true;
    return false;
}

bool CProcessCommunication::Poll() {
    if (!m_valid) return true;
    std::string why;
    bool answered = false;
    // TryWait is called only while busy; otherwise answered stays false.
    if (m_busy && m_clientEvent.TryWait(answered, why)) return GiveUp(why);
    if (answered) {
        if (!m_section.IsWhole(why)) return GiveUp(why);
        const unsigned char* data = m_section.GetData();
        uint32_t count = 0;
        for (size_t i = 0; i < kCountBytes; ++i) count |= static_cast<uint32_t>(data[i]) << (8 * i);
        const size_t room = m_section.GetSize() - kCountBytes;
        // The count is written by the tool, so it is clamped to the section's room before OnReply
        // reads.
        OnReply(data + kCountBytes, count > room ? static_cast<uint32_t>(room) : count);
        m_busy = false;
    }
    // At most one queued message is written per Poll, since Write leaves the link busy.
    if (!m_busy && !m_queue.empty()) {
        // Write reads the front in place, so the front is popped only after a successful write. If
        // Write gave up, the queue was already cleared.
        if (Write(m_queue.front().data(), static_cast<uint32_t>(m_queue.front().size()))) return true;
        m_queuedBytes -= m_queue.front().size();
        m_queue.pop_front();
    }
    return false;
}

}  // namespace velmora
