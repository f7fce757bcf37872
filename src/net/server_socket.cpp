// The socket server's service pass over poll().
#include "net/server_socket.h"

#include <algorithm>
#include <cstdio>

#include "platform/listen_socket.h"
#include "resources/clock.h"

namespace velmora {

CServerSocket::CServerSocket(std::shared_ptr<CActorFactory> factory, uint16_t port, bool anyAddress)
    : m_factory(std::move(factory)), m_port(port), m_anyAddress(anyAddress) {}

CServerSocket::~CServerSocket() { Close(); }

std::shared_ptr<CServerSocket> MakeServerSocket(std::shared_ptr<CActorFactory> factory, uint16_t port,
                                                bool anyAddress) {
    return std::make_shared<CServerSocket>(std::move(factory), port, anyAddress);
}

void CServerSocket::Close() {
    for (const platform::SocketHandle listener : m_listeners) platform::CloseSocket(listener);
    m_listeners.clear();
    m_actors.clear();  // each actor closes its socket
}

bool CServerSocket::Listen() {
    if (!m_listeners.empty()) return false;
    if (m_gaveUp) return true;
    platform::ListenFailure failure;
    if (!platform::OpenListeners(m_port, m_anyAddress, m_listeners, failure)) {
        if (m_anyAddress)
            std::fprintf(stderr,
                         "debug server: listening on port %u of every network interface: other machines can reach "
                         "it, each request from them needs the token\n",
                         m_port);
        return false;
    }
    Fail(failure.step, failure.error);
    // No address or no socket may come later; a port that will not bind stays so.
    if (failure.step == platform::kListenBind || failure.step == platform::kListenListen) {
        m_gaveUp = true;
        std::fprintf(stderr, "debug server: cannot listen on port %u (%s)\n", m_port, DescribeFailure().c_str());
    }
    return true;
}

std::string CServerSocket::DescribeFailure() const {
    const char* step = m_site == platform::kListenResolve  ? "address resolution"
                       : m_site == platform::kListenCreate ? "socket"
                       : m_site == platform::kListenBind   ? "bind"
                       : m_site == platform::kListenListen ? "listen"
                       : m_site == kSelectFailed           ? "poll"
                       : m_site == kAcceptFailed           ? "accept"
                                                           : "nothing";
    // The number is WinSock's, which means nothing on this system: its own words only.
    const std::string reason = platform::DescribeWinSockError(m_error);
    return std::string(step) + " failed" + (reason.empty() ? "" : ": " + reason);
}

bool CServerSocket::HasRoom() const {
    // Counting the descriptors costs a look at the system: only when the bound leaves room.
    return m_actors.size() < kMaximumConnections && platform::CountFreeDescriptors() > kReservedDescriptors;
}

void CServerSocket::Accept(platform::SocketHandle listener) {
    if (!HasRoom()) return;  // the client waits in the listener's queue
    std::string peer;
    int32_t error = 0;
    const platform::SocketHandle socket = platform::AcceptConnection(listener, peer, &error);
    // A failed accept (no descriptor left, say) is recorded; the connections
    // already held are served and closed all the same.
    if (socket == platform::kInvalidSocket) {
        if (error != platform::WSAEWOULDBLOCK) Fail(kAcceptFailed, error);  // else the client gave up already
        return;
    }
    m_actors[socket] = m_factory->CreateActor(socket, peer);
    DropUntrustedBeyondBound();
}

void CServerSocket::DropUntrustedBeyondBound() {
    for (;;) {
        size_t untrusted = 0;
        auto oldest = m_actors.end();
        for (auto actor = m_actors.begin(); actor != m_actors.end(); ++actor) {
            if (actor->second->IsTrusted()) continue;
            ++untrusted;
            // Ticks wrap: the oldest is the one accepted the longest time ago.
            const uint32_t now = GetTickMilliseconds();
            if (oldest == m_actors.end() ||
                now - actor->second->GetAcceptTick() > now - oldest->second->GetAcceptTick())
                oldest = actor;
        }
        if (untrusted <= kMaximumUntrusted) return;
        m_actors.erase(oldest);
    }
}

void CServerSocket::Resume() {
    for (auto actor = m_actors.begin(); actor != m_actors.end();) {
        CActor& held = *actor->second;
        if (!held.IsBackedUp() && held.Resume()) held.EndAfterSending();
        const bool gone = (held.HasQueued() || held.IsEnding()) && held.FlushSend();
        actor = gone ? m_actors.erase(actor) : std::next(actor);
    }
}

void CServerSocket::DropEnded() {
    const uint32_t now = GetTickMilliseconds();
    for (auto actor = m_actors.begin(); actor != m_actors.end();) {
        // A client that connects and stays silent must not hold its place for ever.
        const uint32_t quiet = actor->second->HasShutSending() ? std::min(kLingerTime, m_idleTimeout) : m_idleTimeout;
        const bool ended = actor->second->IsFinished() || now - actor->second->GetLastActivity() >= quiet;
        actor = ended ? m_actors.erase(actor) : std::next(actor);
    }
}

bool CServerSocket::Receive(CActor& actor) {
    for (size_t taken = 0; taken < kReceiveBudget && (actor.IsEnding() || actor.WantsInput());) {
        int32_t error = 0;
        const int64_t count = platform::ReceiveFromSocket(actor.GetSocket(), actor.GetReceiveBuffer(),
                                                          CActor::kReceiveSize - 1, &error);
        if (count < 0 && error == platform::WSAEWOULDBLOCK) return false;
        if (count < 0) actor.SetFailure(kReceiveFailed, error);
        if (count <= 0) return true;  // closed by the client, or failed
        taken += static_cast<size_t>(count);
        if (actor.IsEnding()) continue;  // what it sends after its last answer is dropped
        actor.GetReceiveBuffer()[count] = '\0';
        actor.NoteActivity();
        if (actor.OnReceive(actor.GetReceiveBuffer(), static_cast<size_t>(count))) actor.EndAfterSending();
        // An answer goes out at once where the socket takes it, not a frame
        // later: the frame may be the game's last.
        if ((actor.HasQueued() || actor.IsEnding()) && actor.FlushSend()) return true;
    }
    return false;
}

bool CServerSocket::Poll() {
    if (Listen()) return true;
    DropEnded();
    Resume();
    // Every socket is looked at in every pass: poll has no set size to overflow.
    // The listeners only while a connection may be taken.
    std::vector<platform::SocketReadiness> ready;
    const size_t listeners = m_actors.size() < kMaximumConnections ? m_listeners.size() : 0;
    ready.reserve(listeners + m_actors.size());
    for (size_t i = 0; i < listeners; ++i) ready.push_back({m_listeners[i], false});
    for (const auto& [socket, actor] : m_actors) ready.push_back({socket, actor->HasQueued()});
    if (const int32_t error = platform::PollReadiness(ready)) {
        Fail(kSelectFailed, error);
        return true;
    }
    bool any = false;
    for (const auto& entry : ready) any = any || entry.readable || entry.writable;
    if (!any) return true;

    for (size_t i = 0; i < listeners; ++i)
        if (ready[i].readable) Accept(ready[i].socket);
    // The entries after the listeners name the actors as they were before the accepts.
    for (size_t i = listeners; i < ready.size(); ++i) {
        if (!ready[i].readable) continue;
        const auto found = m_actors.find(ready[i].socket);
        if (found == m_actors.end()) continue;
        if (Receive(*found->second)) m_actors.erase(found);
    }
    for (size_t i = listeners; i < ready.size(); ++i) {
        if (!ready[i].writable) continue;
        const auto found = m_actors.find(ready[i].socket);
        if (found != m_actors.end() && found->second->FlushSend()) m_actors.erase(found);
    }
    return false;
}

}  // namespace velmora
