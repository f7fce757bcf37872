// Outgoing TCP connections over POSIX sockets, reporting failures with the
// WinSock error numbers that scripts see. A peer that resets the connection
// never raises SIGPIPE, and sockets are closed across exec.
#pragma once
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace velmora::platform {

// The WinSock error numbers the engine reports (only those it can meet).
enum : int32_t {
    WSA_NOT_ENOUGH_MEMORY = 8,
    WSAEINTR = 10004,
    WSAEBADF = 10009,
    WSAEACCES = 10013,
    WSAEFAULT = 10014,
    WSAEINVAL = 10022,
    WSAEMFILE = 10024,
    WSAEWOULDBLOCK = 10035,
    WSAEALREADY = 10037,
    WSAENOTSOCK = 10038,
    WSAEMSGSIZE = 10040,
    WSAEPROTOTYPE = 10041,
    WSAENOPROTOOPT = 10042,
    WSAEPROTONOSUPPORT = 10043,
    WSAESOCKTNOSUPPORT = 10044,
    WSAEOPNOTSUPP = 10045,
    WSAEAFNOSUPPORT = 10047,
    WSAEADDRINUSE = 10048,
    WSAEADDRNOTAVAIL = 10049,
    WSAENETDOWN = 10050,
    WSAENETUNREACH = 10051,
    WSAENETRESET = 10052,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOBUFS = 10055,
    WSAEISCONN = 10056,
    WSAENOTCONN = 10057,
    WSAESHUTDOWN = 10058,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAEHOSTDOWN = 10064,
    WSAEHOSTUNREACH = 10065,
    WSASYSCALLFAILURE = 10107,  // for a host error that has no WinSock counterpart
    WSATYPE_NOT_FOUND = 10109,
    WSAHOST_NOT_FOUND = 11001,
    WSATRY_AGAIN = 11002,
    WSANO_RECOVERY = 11003,
};

using SocketHandle = int;
constexpr SocketHandle kInvalidSocket = -1;

// The result of resolving a host: a list of which only the first entry is used.
class CAddressList;
struct AddressListDeleter {
    void operator()(CAddressList* list) const;
};
using AddressList = std::unique_ptr<CAddressList, AddressListDeleter>;

// The WinSock number of errno's value, or of a resolver result (EAI_*).
int32_t WinSockErrorOf(int error);
int32_t WinSockErrorOfResolver(int result);
// The WinSock number of the calling thread's errno.
inline int32_t LastError() { return WinSockErrorOf(errno); }
// The system's own words for a WinSock number (what strerror or
// gai_strerror says of the error it stands for); empty for 0 and for a
// number that stands for no error of this system.
std::string DescribeWinSockError(int32_t error);

// Resolves host for a stream socket of any family; 0 or the WinSock error.
// numericOnly takes a numeric address alone and never asks a name server
// (WSAHOST_NOT_FOUND for a name), so that it never waits.
int32_t ResolveHost(const std::string& host, uint16_t port, AddressList& out, bool numericOnly = false);
// A new socket for the first address, in the given I/O mode, without linger
// and with TCP_NODELAY; kInvalidSocket with *error set on failure.
SocketHandle OpenSocket(const CAddressList& addresses, bool nonBlocking, int32_t* error);
void SetSocketNonBlocking(SocketHandle socket);
// Connects to the first address: 0, WSAEWOULDBLOCK while a non-blocking
// connect goes on, or the WinSock error.
int32_t ConnectSocket(SocketHandle socket, const CAddressList& addresses);
// Waits up to timeoutMs (0 = just looks) for the socket to become writable
// or readable; 0 or the WinSock error of the wait.
int32_t PollSocket(SocketHandle socket, bool forWriting, int32_t timeoutMs, bool* ready);
// The pending error of the socket (SO_ERROR) as a WinSock number; 0 for none.
int32_t GetSocketError(SocketHandle socket);
// Bytes sent or received, or -1 with *error set (WSAEWOULDBLOCK when the call
// would have waited). Receive returns 0 when the peer has closed.
int64_t SendOnSocket(SocketHandle socket, const void* bytes, size_t count, int32_t* error);
int64_t ReceiveFromSocket(SocketHandle socket, void* buffer, size_t count, int32_t* error);
// Ends the sending side: the peer reads to the end of what was sent, while
// what it still sends may be read.
void ShutdownSending(SocketHandle socket);
// Shuts the connection down both ways and closes the handle.
void CloseSocket(SocketHandle socket);

}  // namespace velmora::platform
