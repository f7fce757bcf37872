// One outgoing TCP connection with a queue of chunks to send.
#include "net/client_socket.h"

#include <algorithm>
#include <new>

#include "net/host_lookup.h"
#include "platform/clock.h"
#include "resources/clock.h"

namespace velmora {

using platform::WSAEWOULDBLOCK;

CClientSocket::CClientSocket(std::string host, uint16_t port) : m_host(std::move(host)), m_port(port) {}

CClientSocket::~CClientSocket() { Close(); }

// A lookup object exists only from the non-blocking flush that needed a host name until the flush
// that gets its answer; Close drops it too.
bool CClientSocket::IsResolving() const { return m_lookup != nullptr; }

// Overwrites any earlier site and error, and leaves the socket and the queue as they are: resolve
// and socket failures use it because nothing is open yet.
bool CClientSocket::Fail(int32_t site, int32_t winSockError) {
    m_failureSite = site;
    m_winSockError = winSockError;
    return true;
}

// Close runs first, so the addresses are dropped as well and the next flush resolves and connects
// anew.
bool CClientSocket::FailAndClose(int32_t site, int32_t winSockError) {
    Close();
    return Fail(site, winSockError);
}

void CClientSocket::SetTarget(std::string host, uint16_t port) {
    m_host = std::move(host);
    m_port = port;
}

void CClientSocket::SetTimeOuts(uint32_t stallMilliseconds, uint32_t deadlineMilliseconds) {
    m_stallLimit = stallMilliseconds;
    m_deadline = deadlineMilliseconds;
    // The next Flush restarts the stall clock and, unless CountDeadlineFrom gave a tick, the
    // deadline's start.
    m_clockStarted = false;
}

bool CClientSocket::IsTimedOut() {
    const uint32_t now = GetTickMilliseconds();
    // Unsigned subtraction survives the wrap of the 32-bit tick: a start of 0xFFFFFF00 and a now
    // of 0x100 give 512 ms. The deadline is tested first, so an exchange past both bounds reports
    // kSiteDeadline.
    if (m_deadline != 0 && now - m_startTick >= m_deadline) return FailAndClose(kSiteDeadline, platform::WSAETIMEDOUT);
    if (m_stallLimit != 0 && now - m_lastMoveTick >= m_stallLimit)
        return FailAndClose(kSiteStalled, platform::WSAETIMEDOUT);
    return false;
}

void CClientSocket::NoteMoved() { m_lastMoveTick = GetTickMilliseconds(); }

bool CClientSocket::Send(std::unique_ptr<char[]> bytes, size_t length) {
    // The chunk is queued before the flush, so it stays queued for a later Flush even when this
    // one fails.
    m_queue.push_back({std::move(bytes), length});
    return Flush();
}

bool CClientSocket::Flush() {
    if (!m_clockStarted) {
        m_clockStarted = true;
        m_lastMoveTick = GetTickMilliseconds();
        // A tick given by CountDeadlineFrom is kept, so several requests share one deadline.
        if (!m_startGiven) m_startTick = m_lastMoveTick;
    }
    if (IsTimedOut()) return true;
    // No addresses means unresolved: after construction or after any Close.
    if (!m_addresses) {
        int32_t error = 0;
        if (!m_nonBlocking || m_host.empty()) {
            error = platform::ResolveHost(m_host, m_port, m_addresses);
        } else if (platform::ResolveHost(m_host, m_port, m_addresses, true) != 0) {
            // A name, not a numeric address: it is looked up on a worker, and
            // the flushes of later frames look for its answer.
            if (!m_lookup) m_lookup = std::make_unique<CHostLookup>(m_host, m_port);
            // False while the worker has no answer yet: the flush returns without failing,
            // m_addresses stays empty and the next flush asks again; once answered, error holds
            // the result.
            if (!m_lookup->Look(error, m_addresses)) return false;
            m_lookup.reset();
        }
        if (error != 0) return Fail(kSiteResolve, error);
    }
    if (m_socket == platform::kInvalidSocket) {
        int32_t error = 0;
        // The socket is made in the mode of the moment, so SetNonBlocking before the first flush
        // needs no later switch.
        m_socket = platform::OpenSocket(*m_addresses, m_nonBlocking, &error);
        if (m_socket == platform::kInvalidSocket) return Fail(kSiteSocket, error);
    }
    if (m_connectionState == kNotConnected) {
        const int32_t error = platform::ConnectSocket(m_socket, *m_addresses);  // only the first address
        // WSAEWOULDBLOCK only means the connect is under way; the writable poll below tells when
        // it ends.
        if (error != 0 && error != WSAEWOULDBLOCK) return FailAndClose(kSiteConnect, error);
        m_connectionState = kConnecting;
        // A blocking socket goes on into the loop, which polls until the connect completes.
        if (error == WSAEWOULDBLOCK && m_nonBlocking) return false;
    }
    while (!m_queue.empty()) {
        bool writable = false;
        int32_t error = platform::PollSocket(m_socket, true, 0, &writable);
        if (error != 0) return FailAndClose(kSiteWaitWritable, error);
        if (m_connectionState == kConnecting) {
            // A refused connect also wakes the wait: its error says what happened.
            error = platform::GetSocketError(m_socket);
            if (error != 0) return FailAndClose(kSiteConnectRefused, error);
        }
        bool progress = false;
        if (writable) {
            // Writable means connected: the state ReceiveChunk requires.
            m_connectionState = kConnected;
            Chunk& front = m_queue.front();
            const int64_t sent =
                platform::SendOnSocket(m_socket, front.bytes.get() + m_sentCount, front.length - m_sentCount, &error);
            // A would-block send counts as no progress, not as a failure.
            if (sent < 0 && error != WSAEWOULDBLOCK) return FailAndClose(kSiteSend, error);
            if (sent > 0) {
                progress = true;
                NoteMoved();
                m_sentCount += static_cast<size_t>(sent);
                // A partial send keeps its offset: of a 1000-byte chunk with 600 sent, the next
                // send starts at byte 600 with 400 bytes.
                if (m_sentCount >= front.length) {
                    m_queue.pop_front();
                    m_sentCount = 0;
                }
            }
        }
        if (!progress) {
            // Non-blocking mode returns for the next frame's flush; blocking mode sleeps 1 ms and
            // checks the time-outs, its only exit besides failure and an empty queue.
            if (m_nonBlocking) return false;
            if (IsTimedOut()) return true;
            platform::Sleep(1);
        }
    }
    return false;
}

bool CClientSocket::ReceiveChunk(std::unique_ptr<char[]>& block, size_t& length) {
    // The state becomes kConnected only when a flush with something queued finds the socket
    // writable.
    if (m_connectionState != kConnected) return Fail(kSiteNotConnected, 0);
    if (IsTimedOut()) return true;
    for (;;) {
        if (!m_nonBlocking) {
            // Waits in 1 ms polls, checking the time-outs between them.
            for (bool readable = false; !readable;) {
                const int32_t error = platform::PollSocket(m_socket, false, 1, &readable);
                if (error != 0) {
                    block.reset();
                    return FailAndClose(kSiteWaitReadable, error);
                }
                if (!readable && IsTimedOut()) return true;
            }
        }
        // The size grows with the peer's pace: no memory for it fails the exchange, not the game.
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[m_receiveSize + size_t{1}]);
        if (!buffer) {
            block.reset();
            return FailAndClose(kSiteReceiveMemory, 0);
        }
        int32_t error = 0;
        const int64_t received = platform::ReceiveFromSocket(m_socket, buffer.get(), m_receiveSize, &error);
        // Close also sets kNotConnected, which callers read as the end of the answer.
        if (received == 0) {  // the peer closed
            block.reset();
            length = 0;
            Close();
            return false;
        }
        if (received < 0) {
            block.reset();
            if (error != WSAEWOULDBLOCK) return FailAndClose(kSiteReceive, error);
            if (m_nonBlocking) {
                Fail(kSiteNoDataYet, error);  // recorded, yet no failure
                return false;
            }
            if (IsTimedOut()) return true;
            platform::Sleep(1);
            continue;
        }
        const auto count = static_cast<size_t>(received);
        buffer[count] = '\0';
        NoteMoved();
        length = count;
        block = std::move(buffer);
        // Each full read doubles the size: 4095, 8190, 16380 and on; 4095 × 256 is 1048320, whose
        // doubling is capped at 1048576.
        if (count == m_receiveSize) m_receiveSize = std::min(m_receiveSize * 2, kMaximumReceiveSize);
        return false;
    }
}

void CClientSocket::Close() {
    m_addresses.reset();  // the next flush resolves again
    m_lookup.reset();     // a lookup under way ends on its own
    if (m_socket != platform::kInvalidSocket) {
        platform::CloseSocket(m_socket);
        m_socket = platform::kInvalidSocket;
    }
    // A later Flush sees kNotConnected and connects again.
    m_connectionState = kNotConnected;
}

size_t CClientSocket::GetQueuedByteCount() const {
    size_t count = 0;
    // Counts whole chunks, including bytes of the front chunk already sent.
    for (const Chunk& chunk : m_queue) count += chunk.length;
    return count;
}

void CClientSocket::SetNonBlocking() {
    m_nonBlocking = true;
    // A socket not opened yet gets the mode from m_nonBlocking when Flush opens it.
    if (m_socket != platform::kInvalidSocket) platform::SetSocketNonBlocking(m_socket);
}

}  // namespace velmora
