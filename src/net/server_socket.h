// A small non-blocking TCP server polled once per frame: each poll accepts
// new connections, hands received bytes to one actor per connection and
// sends what the actors have queued, never waiting. It listens on loopback
// unless the game's settings open it to the network. It holds a bounded
// number of connections, keeps some of them for clients on this machine or
// with the token, closes those that stay quiet, and never takes the last
// descriptors of the process: the game needs them for its saves.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/actor.h"
#include "platform/socket.h"

namespace velmora {

class CServerSocket {
public:
    // Failure sites besides those of the listener setup (199 resolve,
    // 209 socket, 246 bind, 252 listen).
    enum : int32_t { kSelectFailed = 290, kAcceptFailed = 307, kReceiveFailed = 80 };
    // Connections held at once; later clients wait in the listener's queue
    // until one of these ends.
    static constexpr size_t kMaximumConnections = 32;
    // Connections that neither come from this machine nor have shown the
    // token may hold no more than this: a new one beyond it ends the oldest
    // of them, and the rest stay for trusted clients.
    static constexpr size_t kMaximumUntrusted = 24;
    // Bytes read from one connection in one pass at most, so that a large
    // body arrives in a few frames and many clients cannot hold a frame long.
    static constexpr size_t kReceiveBudget = 1024 * 1024;
    // Descriptors a new connection never takes: saves, images and sounds
    // open files while clients come and go.
    static constexpr int64_t kReservedDescriptors = 16;
    // Milliseconds without a byte in or out after which a connection is closed.
    static constexpr uint32_t kIdleTimeout = 15000;
    // Milliseconds an ended connection waits, after its answer, for the client
    // to close it (the idle time-out when that is shorter).
    static constexpr uint32_t kLingerTime = 2000;

    // Nothing is opened until the first poll. anyAddress listens on every
    // interface; otherwise on 127.0.0.1 and ::1 only.
    CServerSocket(std::shared_ptr<CActorFactory> factory, uint16_t port, bool anyAddress);
    CServerSocket(const CServerSocket&) = delete;
    CServerSocket& operator=(const CServerSocket&) = delete;
    virtual ~CServerSocket();  // closes the listeners and every connection

    // One service pass. False after a pass in which sockets were ready; true
    // when nothing was ready or something failed (callers may ignore it).
    bool Poll();
    void Close();  // the listeners and every actor
    // Opens the listeners now rather than at the first poll, so that a port
    // that will not serve is known where the server is made; true while no
    // listener is up. A port that will not bind or listen (another program
    // holds it) is said on standard error once and never tried again.
    [[nodiscard]] bool Listen();
    bool HasGivenUp() const { return m_gaveUp; }
    // The failed step and the system's words for its error ("bind failed: Address already in use").
    std::string DescribeFailure() const;

    int32_t GetFailureSite() const { return m_site; }
    int32_t GetError() const { return m_error; }
    size_t GetActorCount() const { return m_actors.size(); }
    void SetIdleTimeout(uint32_t milliseconds) { m_idleTimeout = milliseconds; }
    const std::vector<platform::SocketHandle>& GetListeners() const { return m_listeners; }

private:
    bool HasRoom() const;  // for one more connection
    void Accept(platform::SocketHandle listener);
    // Drops finished actors, those quiet for longer than the idle time-out
    // and ended ones whose client has not closed within the linger time.
    void DropEnded();
    // Ends the oldest untrusted connection while more than their bound are held.
    void DropUntrustedBeyondBound();
    // Lets each actor whose queue has room go on with what it holds.
    void Resume();
    // Reads from a readable actor while it takes input and the pass's budget
    // lasts, handing it the bytes; true when the connection is gone and the
    // actor must be dropped.
    [[nodiscard]] bool Receive(CActor& actor);
    void Fail(int32_t site, int32_t error) {
        m_site = site;
        m_error = error;
    }

    std::shared_ptr<CActorFactory> m_factory;
    uint16_t m_port;
    bool m_anyAddress;
    bool m_gaveUp = false;  // a bind or listen failed: never tried again
    uint32_t m_idleTimeout = kIdleTimeout;
    std::vector<platform::SocketHandle> m_listeners;
    int32_t m_site = 0;
    int32_t m_error = 0;
    std::map<platform::SocketHandle, std::unique_ptr<CActor>> m_actors;
};

std::shared_ptr<CServerSocket> MakeServerSocket(std::shared_ptr<CActorFactory> factory, uint16_t port,
                                                bool anyAddress);

}  // namespace velmora
