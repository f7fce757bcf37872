// One accepted connection of the socket server and the factory that makes
// one for each new connection. The server reads into the actor, hands it the
// bytes, and sends what it has queued when the socket takes it. It reads no
// more while the answers queued exceed a bound, or while the actor holds
// input or an answer it has not finished with: a client that sends and never
// reads costs a bounded amount of memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/socket.h"

namespace velmora {

class CActor {
public:
    static constexpr size_t kReceiveSize = 64 * 1024;  // at most this less 1 bytes a read, and a NUL
    // Queued answers beyond this stop the reading of further requests until
    // the client has taken them.
    static constexpr size_t kMaximumQueuedBytes = 2 * 1024 * 1024;

    // Takes over the connected socket; peer is the client's numeric address.
    CActor(platform::SocketHandle socket, std::string peer);
    CActor(const CActor&) = delete;
    CActor& operator=(const CActor&) = delete;
    virtual ~CActor();  // closes the socket

    // One received block (NUL-terminated after length bytes); true asks the
    // server to end the connection once what is queued has been sent
    // (EndAfterSending). This one echoes the bytes.
    [[nodiscard]] virtual bool OnReceive(const char* bytes, size_t length);
    virtual bool IsFinished() const { return false; }  // true: dropped at the next poll
    // True while the actor has input or an answer it has not finished with
    // (a request held back, a body sent in pieces): nothing more is read.
    virtual bool IsHoldingInput() const { return false; }
    // Called at each poll while the queue is under its bound: the actor goes
    // on with what it holds. True as from OnReceive.
    [[nodiscard]] virtual bool Resume() { return false; }
    bool IsBackedUp() const { return m_queuedBytes >= kMaximumQueuedBytes; }
    // Whether the server takes more bytes from the client now.
    bool WantsInput() const { return !IsBackedUp() && !IsHoldingInput(); }
    size_t GetQueuedBytes() const { return m_queuedBytes; }

    // A client on this machine, or one that has shown the server's token: the
    // server keeps room for such clients however many others connect.
    bool IsTrusted() const { return m_trusted; }
    void Trust() { m_trusted = true; }
    uint32_t GetAcceptTick() const { return m_acceptTick; }

    // No more is received for the actor: once its queue is sent, the sending
    // side is shut, so that the client reads the whole answer and then the
    // end; what the client still sends is read and dropped until it closes.
    void EndAfterSending() { m_ending = true; }
    bool IsEnding() const { return m_ending; }
    bool HasShutSending() const { return m_shutSending; }

    void QueueSend(std::string chunk);  // sent when the socket is writable
    // The time of the last byte in or out (or of the accept): the server
    // closes a connection that stays quiet too long.
    void NoteActivity();
    uint32_t GetLastActivity() const { return m_lastActivity; }
    bool HasQueued() const { return !m_queue.empty(); }
    // Sends queued chunks until the socket would block, and shuts the sending
    // side once an ending actor's queue is empty; true when the connection
    // failed (it is then closed).
    [[nodiscard]] bool FlushSend();
    void Close();  // shuts the socket down both ways and closes it; once

    platform::SocketHandle GetSocket() const { return m_socket; }
    const std::string& GetPeer() const { return m_peer; }
    char* GetReceiveBuffer() { return m_receive.get(); }
    void SetFailure(int32_t site, int32_t error) {
        m_site = site;
        m_error = error;
    }
    int32_t GetFailureSite() const { return m_site; }
    int32_t GetError() const { return m_error; }

private:
    std::string m_peer;
    int32_t m_site = 0;   // where the connection failed: 80 receive, 108 send
    int32_t m_error = 0;  // the WinSock error there
    platform::SocketHandle m_socket;
    std::unique_ptr<char[]> m_receive;
    size_t m_sendOffset = 0;  // bytes of the front chunk already sent
    size_t m_queuedBytes = 0;  // in the queue, less what of its front chunk is sent
    uint32_t m_acceptTick;
    uint32_t m_lastActivity;  // milliseconds of the tick clock
    bool m_trusted;
    bool m_ending = false;
    bool m_shutSending = false;
    std::deque<std::string> m_queue;
};

class CActorFactory {
public:
    virtual ~CActorFactory() = default;
    // A new actor for an accepted connection; the server owns it.
    virtual std::unique_ptr<CActor> CreateActor(platform::SocketHandle socket, const std::string& peer) = 0;
};

}  // namespace velmora
