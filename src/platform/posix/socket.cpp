// Outgoing TCP connections over POSIX sockets, with errors in WinSock numbers.
#include "platform/socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmora::platform {

// Owns the list that getaddrinfo returned and frees it once when destroyed, which is why copying
// is deleted. Only the first address is ever handed out, so later entries in the list are never
// tried here.
class CAddressList {
public:
    explicit CAddressList(addrinfo* first) : m_first(first) {}
    ~CAddressList() { freeaddrinfo(m_first); }
    CAddressList(const CAddressList&) = delete;
    CAddressList& operator=(const CAddressList&) = delete;
    const addrinfo& First() const { return *m_first; }

private:
    addrinfo* m_first;  // getaddrinfo never succeeds with an empty list
};

// Defined in this file, where CAddressList is a complete type, so that the AddressList holder can
// delete one.
void AddressListDeleter::operator()(CAddressList* list) const { delete list; }

namespace {

// Searched from the top, so several errno values can share one WinSock number; EPERM and EACCES,
// for example, both become WSAEACCES.
const struct {
    int error;
    int32_t winSock;
} kErrnoTable[] = {
    {EINTR, WSAEINTR},
    {EBADF, WSAEBADF},
    {EACCES, WSAEACCES},
    {EPERM, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {ENFILE, WSAEMFILE},
    {EAGAIN, WSAEWOULDBLOCK},
    {EWOULDBLOCK, WSAEWOULDBLOCK},
    {EINPROGRESS, WSAEWOULDBLOCK},  // a non-blocking connect under way, as WinSock reports it
    {EALREADY, WSAEALREADY},
    {ENOTSOCK, WSAENOTSOCK},
    {EMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, WSAEPROTOTYPE},
    {ENOPROTOOPT, WSAENOPROTOOPT},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    {EPIPE, WSAECONNRESET},  // sending after the peer reset the connection
    {ENOBUFS, WSAENOBUFS},
    {ENOMEM, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {EHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
};

const struct {
    int result;
    int32_t winSock;
} kResolverTable[] = {
    {EAI_NONAME, WSAHOST_NOT_FOUND},
    {EAI_NODATA, WSAHOST_NOT_FOUND},
    {EAI_ADDRFAMILY, WSAHOST_NOT_FOUND},
    {EAI_AGAIN, WSATRY_AGAIN},
    {EAI_FAIL, WSANO_RECOVERY},
    {EAI_MEMORY, WSA_NOT_ENOUGH_MEMORY},
    {EAI_SERVICE, WSATYPE_NOT_FOUND},
    {EAI_FAMILY, WSAEAFNOSUPPORT},
    {EAI_SOCKTYPE, WSAESOCKTNOSUPPORT},
    {EAI_BADFLAGS, WSAEINVAL},
};

}  // namespace

int32_t WinSockErrorOf(int error) {
    for (const auto& entry : kErrnoTable)
        if (entry.error == error) return entry.winSock;
    // Any errno not in the table, such as EIO, becomes WSASYSCALLFAILURE.
    return WSASYSCALLFAILURE;
}

int32_t WinSockErrorOfResolver(int result) {
    // EAI_SYSTEM means the cause is left in errno, so LastError reports it instead of the table.
    if (result == EAI_SYSTEM) return LastError();
    for (const auto& entry : kResolverTable)
        if (entry.result == result) return entry.winSock;
    // An unlisted resolver result is treated as a permanent failure.
    return WSANO_RECOVERY;
}

std::string DescribeWinSockError(int32_t error) {
    // The first entry of a number is the error it stands for: the tables
    // list the plain errno before its look-alikes (EMFILE before ENFILE).
    for (const auto& entry : kErrnoTable)
        if (entry.winSock == error) return std::strerror(entry.error);
    // Reached only when no errno entry shares the number. WSAEAFNOSUPPORT is listed for
    // EAFNOSUPPORT, so it gets strerror's text and never EAI_FAMILY's.
    for (const auto& entry : kResolverTable)
        if (entry.winSock == error) return gai_strerror(entry.result);
    // An empty string means the number is unknown to both tables.
    return {};
}

// Returns 0 and fills out on success. On failure it returns a WinSock number and leaves out
// untouched. The port travels as a decimal service string, so 443 becomes "443". numericOnly
// forbids any name lookup.
int32_t ResolveHost(const std::string& host, uint16_t port, AddressList& out, bool numericOnly) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = numericOnly ? AI_NUMERICHOST : 0;
    addrinfo* first = nullptr;
    const int result = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &first);
    if (result != 0) return WinSockErrorOfResolver(result);
    out.reset(new CAddressList(first));
    return 0;
}

SocketHandle OpenSocket(const CAddressList& addresses, bool nonBlocking, int32_t* error) {
    const addrinfo& address = addresses.First();
    // SOCK_CLOEXEC keeps the socket out of programs this process starts.
    const int type = address.ai_socktype | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0);
    const SocketHandle handle = socket(address.ai_family, type, address.ai_protocol);
    // On failure *error gets the cause; it is written only here.
    if (handle < 0) {
        *error = LastError();
        return kInvalidSocket;
    }
    // Linger disabled: close returns at once, and queued data is still sent afterwards.
    const linger off{0, 0};
    const int on = 1;
    setsockopt(handle, SOL_SOCKET, SO_LINGER, &off, sizeof off);
    // Nagle's delay is turned off, so small writes leave at once. Neither option's result is
    // checked.
    setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return handle;
}

// ORs O_NONBLOCK into the current status flags, so the flags already set stay.
void SetSocketNonBlocking(SocketHandle socket) { fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK); }

int32_t ConnectSocket(SocketHandle socket, const CAddressList& addresses) {
    const addrinfo& address = addresses.First();
    // Returns 0 for an immediate connect. EINPROGRESS maps to WSAEWOULDBLOCK; the caller then
    // polls for writing and reads GetSocketError for the outcome.
    if (connect(socket, address.ai_addr, address.ai_addrlen) == 0) return 0;
    // An interrupted connect goes on in the background, as one in progress does.
    return errno == EINTR ? WSAEWOULDBLOCK : LastError();
}

// timeoutMs goes straight to poll: a negative value waits without end and 0 only checks. *ready is
// written only on the paths that return 0.
int32_t PollSocket(SocketHandle socket, bool forWriting, int32_t timeoutMs, bool* ready) {
    pollfd entry{socket, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
    const int result = poll(&entry, 1, timeoutMs);
    if (result < 0) {
        if (errno == EINTR) {  // a signal is no failure: nothing was ready yet
            *ready = false;
            return 0;
        }
        return LastError();
    }
    // An error or a hang-up counts as ready: the next call reports it.
    *ready = result > 0;
    return 0;
}

int32_t GetSocketError(SocketHandle socket) {
    int error = 0;
    socklen_t size = sizeof error;
    // Reading SO_ERROR also clears the pending error, so a second call returns 0.
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return LastError();
    return error == 0 ? 0 : WinSockErrorOf(error);
}

int64_t SendOnSocket(SocketHandle socket, const void* bytes, size_t count, int32_t* error) {
    ssize_t sent;
    do {
        // MSG_NOSIGNAL turns a reset peer into EPIPE (WSAECONNRESET) instead of SIGPIPE. The count
        // sent may be less than count.
        sent = send(socket, bytes, count, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) *error = LastError();
    return sent;
}

int64_t ReceiveFromSocket(SocketHandle socket, void* buffer, size_t count, int32_t* error) {
    ssize_t received;
    do {
        // A return of 0 with count above 0 means the peer closed its side.
        received = recv(socket, buffer, count, 0);
    } while (received < 0 && errno == EINTR);
    if (received < 0) *error = LastError();
    return received;
}

void ShutdownSending(SocketHandle socket) { shutdown(socket, SHUT_WR); }

void CloseSocket(SocketHandle socket) {
    shutdown(socket, SHUT_RDWR);
    close(socket);
}

}  // namespace velmora::platform
