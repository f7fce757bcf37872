// The debugger link: writing, queueing and the tool's turn signals.
#include "net/process_communication.h"

#include <cstring>

namespace velmora {

namespace {
constexpr size_t kCountBytes = 4;  // the little-endian byte count before each message
}  // namespace

CProcessCommunication::CProcessCommunication() {
    const std::string base = kBaseName;
    m_valid = !m_section.Open(base + "_map") && m_section.GetSize() > kCountBytes &&
              !m_serverEvent.Open(base + "_server") && !m_clientEvent.Open(base + "_client");
}

CProcessCommunication::~CProcessCommunication() { ClearQueue(); }

void CProcessCommunication::ClearQueue() {
    std::deque<std::string>().swap(m_queue);
    m_queuedBytes = 0;
}

bool CProcessCommunication::Send(const void* bytes, uint32_t count) {
    if (!m_valid) return true;
    if (!m_busy) {
        Write(bytes, count);
        return false;
    }
    m_queue.emplace_back(static_cast<const char*>(bytes), count);
    m_queuedBytes += count;
    while (m_queuedBytes > kQueueLimit && m_queue.size() > 1) {  // the newest message always stays
        m_queuedBytes -= m_queue.front().size();
        m_queue.pop_front();
    }
    return false;
}

void CProcessCommunication::Write(const void* bytes, uint32_t count) {
    unsigned char* data = m_section.GetData();
    const size_t room = m_section.GetSize() - kCountBytes;
    const bool cut = count > room;
    if (cut) count = static_cast<uint32_t>(room);
    for (size_t i = 0; i < kCountBytes; ++i) data[i] = static_cast<unsigned char>(count >> (8 * i));
    std::memcpy(data + kCountBytes, bytes, count);
    if (cut && count > 0) data[kCountBytes + count - 1] = '\0';  // a cut text still ends
    m_serverEvent.Post();
    m_busy = true;
}

bool CProcessCommunication::Poll() {
    if (!m_valid) return true;
    if (m_busy && m_clientEvent.TryWait()) {
        const unsigned char* data = m_section.GetData();
        uint32_t count = 0;
        for (size_t i = 0; i < kCountBytes; ++i) count |= static_cast<uint32_t>(data[i]) << (8 * i);
        const size_t room = m_section.GetSize() - kCountBytes;
        OnReply(data + kCountBytes, count > room ? static_cast<uint32_t>(room) : count);
        m_busy = false;
    }
    if (!m_busy && !m_queue.empty()) {
        Write(m_queue.front().data(), static_cast<uint32_t>(m_queue.front().size()));
        m_queuedBytes -= m_queue.front().size();
        m_queue.pop_front();
    }
    return false;
}

}  // namespace velmora
