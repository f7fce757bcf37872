// The socket server's service pass over poll().
#include "net/server_socket.h"

#include <cstdio>

#include "platform/posix/listen_socket.h"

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
    if (!platform::OpenListeners(m_port, m_anyAddress, m_listeners, failure)) return false;
    Fail(failure.step, failure.error);
    // No address or no socket may come later; a port that will not bind stays so.
    if (failure.step == platform::kListenBind || failure.step == platform::kListenListen) {
        m_gaveUp = true;
        std::fprintf(stderr, "debug server: cannot listen on port %u (%s failed, error %d)\n", m_port,
                     failure.step == platform::kListenBind ? "bind" : "listen", failure.error);
    }
    return true;
}

bool CServerSocket::Poll() {
    if (Listen()) return true;
    for (auto actor = m_actors.begin(); actor != m_actors.end();)
        actor = actor->second->IsFinished() ? m_actors.erase(actor) : std::next(actor);
    // Every socket is looked at in every pass: poll has no set size to overflow.
    std::vector<platform::SocketReadiness> ready;
    ready.reserve(m_listeners.size() + m_actors.size());
    for (const platform::SocketHandle listener : m_listeners) ready.push_back({listener, false});
    for (const auto& [socket, actor] : m_actors) ready.push_back({socket, actor->HasQueued()});
    if (const int32_t error = platform::PollReadiness(ready)) {
        Fail(kSelectFailed, error);
        return true;
    }
    bool any = false;
    for (const auto& entry : ready) any = any || entry.readable || entry.writable;
    if (!any) return true;

    const size_t listeners = m_listeners.size();
    for (size_t i = 0; i < listeners; ++i) {
        if (!ready[i].readable) continue;
        std::string peer;
        int32_t error = 0;
        const platform::SocketHandle socket = platform::AcceptConnection(ready[i].socket, peer, &error);
        if (socket == platform::kInvalidSocket) {
            if (error == platform::WSAEWOULDBLOCK) continue;  // the client gave up already
            Fail(kAcceptFailed, error);
            return true;
        }
        m_actors[socket] = m_factory->CreateActor(socket, peer);
    }
    // The entries after the listeners name the actors as they were before the accepts.
    for (size_t i = listeners; i < ready.size(); ++i) {
        if (!ready[i].readable) continue;
        const auto found = m_actors.find(ready[i].socket);
        if (found == m_actors.end()) continue;
        CActor& actor = *found->second;
        int32_t error = 0;
        const int64_t count =
            platform::ReceiveFromSocket(actor.GetSocket(), actor.GetReceiveBuffer(), CActor::kReceiveSize - 1, &error);
        if (count < 0 && error == platform::WSAEWOULDBLOCK) continue;
        if (count < 0) actor.SetFailure(kReceiveFailed, error);
        if (count > 0) actor.GetReceiveBuffer()[count] = '\0';
        // An answer goes out at once where the socket takes it, not a frame
        // later: the frame may be the game's last.
        if (count <= 0 || actor.OnReceive(actor.GetReceiveBuffer(), static_cast<size_t>(count)) ||
            (actor.HasQueued() && actor.FlushSend()))
            m_actors.erase(found);
    }
    for (size_t i = listeners; i < ready.size(); ++i) {
        if (!ready[i].writable) continue;
        const auto found = m_actors.find(ready[i].socket);
        if (found != m_actors.end() && found->second->FlushSend()) m_actors.erase(found);
    }
    return false;
}

}  // namespace velmora
