// One outgoing TCP connection: resolves, connects, sends a queue of chunks and
// receives blocks, either blocking (looping with 1 ms sleeps) or non-blocking
// (doing what it can at once, for the per-frame update to call again; the
// host name is then looked up on a worker thread).
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/socket.h"

namespace velmora {

class CHostLookup;

class CClientSocket {
public:
    // Connection states.
    enum : int32_t { kNotConnected = 0, kConnecting = 1, kConnected = 2 };
    // Where the last failure happened; scripts see these numbers, so they are fixed.
    enum : int32_t {
        kSiteResolve = 125,
        kSiteSocket = 170,
        kSiteConnect = 221,
        kSiteWaitWritable = 289,
        kSiteConnectRefused = 310,
        kSiteSend = 338,
        kSiteNotConnected = 379,
        kSiteWaitReadable = 431,
        kSiteNoDataYet = 462,
        kSiteReceive = 473,
        kSiteReceiveMemory = 474,  // no memory for the block to read into
        // The time-outs of SetTimeOuts, with the WinSock error WSAETIMEDOUT.
        kSiteStalled = 480,
        kSiteDeadline = 481,
    };
    static constexpr uint32_t kInitialReceiveSize = 4095;
    // One read never asks for more: the size doubles on each full read up to here.
    static constexpr uint32_t kMaximumReceiveSize = 1u << 20;

    CClientSocket(std::string host, uint16_t port);  // nothing touches the network yet
    CClientSocket(const CClientSocket&) = delete;
    CClientSocket& operator=(const CClientSocket&) = delete;
    virtual ~CClientSocket();

    // Queues the chunk (taking it), then flushes. True on failure.
    [[nodiscard]] bool Send(std::unique_ptr<char[]> bytes, size_t length);
    // Resolves, creates the socket, connects and sends queued chunks as far as
    // the mode allows. True on failure; the queue survives every failure.
    [[nodiscard]] bool Flush();
    bool IsResolving() const;  // a non-blocking flush waits for the host's addresses
    // One block of at most the receive size. False with a block (NUL after its
    // length bytes), or with none: the peer closed (the state is then
    // kNotConnected and length 0) or nothing has arrived yet (non-blocking).
    // True on failure, also when the block cannot get its memory.
    [[nodiscard]] bool ReceiveChunk(std::unique_ptr<char[]>& block, size_t& length);
    void Close();                      // ends the connection; the queue stays
    size_t GetQueuedByteCount() const;  // non-zero while a request is going out
    void SetNonBlocking();             // there is no way back
    // Bounds the exchange from the next flush on: a flush or receive that
    // finds no byte moved for stallMilliseconds, or the whole exchange
    // (connection, reconnections and redirects included) past
    // deadlineMilliseconds, fails with kSiteStalled or kSiteDeadline and
    // closes. 0 leaves that bound off; both are off after construction.
    void SetTimeOuts(uint32_t stallMilliseconds, uint32_t deadlineMilliseconds);
    // The deadline counts from this tick instead: an exchange of several
    // requests shares one.
    void CountDeadlineFrom(uint32_t tick) {
        m_startTick = tick;
        m_startGiven = true;
    }
    uint32_t GetStallLimit() const { return m_stallLimit; }
    uint32_t GetDeadline() const { return m_deadline; }

    int32_t GetFailureSite() const { return m_failureSite; }
    int32_t GetWinSockError() const { return m_winSockError; }
    int32_t GetConnectionState() const { return m_connectionState; }
    uint32_t GetReceiveSize() const { return m_receiveSize; }
    const std::string& GetHost() const { return m_host; }
    uint16_t GetPort() const { return m_port; }
    // Records a failure; always true, so callers can return it. Public for
    // the failures of what a caller builds for the exchange or takes of it.
    bool Fail(int32_t site, int32_t winSockError);

protected:
    void SetTarget(std::string host, uint16_t port);  // for a redirect; call after Close

private:
    struct Chunk {
        std::unique_ptr<char[]> bytes;
        size_t length;
    };
    bool FailAndClose(int32_t site, int32_t winSockError);
    // True (failed and closed) once a bound of SetTimeOuts is past.
    bool IsTimedOut();
    void NoteMoved();  // a byte went out or came in: the stall limit counts from now

    std::string m_host;
    uint16_t m_port;
    int32_t m_failureSite = 0;
    int32_t m_winSockError = 0;
    platform::AddressList m_addresses;
    std::unique_ptr<CHostLookup> m_lookup;  // under way in non-blocking mode
    platform::SocketHandle m_socket = platform::kInvalidSocket;
    int32_t m_connectionState = kNotConnected;
    bool m_nonBlocking = false;
    size_t m_sentCount = 0;  // bytes of the front chunk already sent
    std::deque<Chunk> m_queue;
    uint32_t m_receiveSize = kInitialReceiveSize;
    uint32_t m_stallLimit = 0;  // milliseconds; 0 = none
    uint32_t m_deadline = 0;
    bool m_clockStarted = false;  // at the first flush after SetTimeOuts
    bool m_startGiven = false;    // by CountDeadlineFrom
    uint32_t m_startTick = 0;
    uint32_t m_lastMoveTick = 0;
};

}  // namespace velmora
