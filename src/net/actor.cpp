// A connection of the socket server: its outgoing queue and the echo default.
#include "net/actor.h"

#include "net/debug_access.h"
#include "resources/clock.h"

namespace velmora {

namespace {
constexpr int32_t kSendFailed = 108;
}  // namespace

CActor::CActor(platform::SocketHandle socket, std::string peer)
    : m_peer(std::move(peer)),
      m_socket(socket),
      m_receive(std::make_unique<char[]>(kReceiveSize)),
      m_acceptTick(GetTickMilliseconds()),
      m_lastActivity(m_acceptTick),
      m_trusted(IsLoopbackAddress(m_peer)) {
    m_receive[0] = '\0';
}

void CActor::NoteActivity() { m_lastActivity = GetTickMilliseconds(); }

CActor::~CActor() { Close(); }

bool CActor::OnReceive(const char* bytes, size_t length) {
    QueueSend(std::string(bytes, length));
    return false;
}

void CActor::QueueSend(std::string chunk) {
    if (chunk.empty()) return;
    m_queuedBytes += chunk.size();
    m_queue.push_back(std::move(chunk));
}

bool CActor::FlushSend() {
    while (!m_queue.empty()) {
        const std::string& front = m_queue.front();
        int32_t error = 0;
        const int64_t sent =
            platform::SendOnSocket(m_socket, front.data() + m_sendOffset, front.size() - m_sendOffset, &error);
        if (sent < 0) {
            if (error == platform::WSAEWOULDBLOCK) return false;
            SetFailure(kSendFailed, error);
            Close();
            return true;
        }
        m_sendOffset += static_cast<size_t>(sent);
        m_queuedBytes -= static_cast<size_t>(sent);
        if (sent > 0) NoteActivity();
        if (m_sendOffset < front.size()) return false;  // the rest goes in a later poll
        m_queue.pop_front();
        m_sendOffset = 0;
    }
    // The end follows the last piece of the last answer.
    if (m_ending && !m_shutSending && !IsHoldingInput() && m_socket != platform::kInvalidSocket) {
        platform::ShutdownSending(m_socket);
        m_shutSending = true;
        NoteActivity();  // the client's time to close starts now
    }
    return false;
}

void CActor::Close() {
    if (m_socket == platform::kInvalidSocket) return;
    platform::CloseSocket(m_socket);
    m_socket = platform::kInvalidSocket;
}

}  // namespace velmora
