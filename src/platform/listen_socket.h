// Listening TCP sockets and a zero-wait readiness pass over many sockets, for
// the debug web server. Errors are WinSock numbers (platform/socket.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/socket.h"

namespace velmora::platform {

// Where a listener setup failed, as the server records it.
enum ListenStep : int32_t {
    kListenResolve = 199,  // no address to listen on (worth another try)
    kListenCreate = 209,   // no socket (worth another try)
    kListenBind = 246,
    kListenListen = 252,
};

struct ListenFailure {
    int32_t step = 0;   // a ListenStep; 0 when every address listens
    int32_t error = 0;  // the WinSock error
};

// Opens non-blocking, close-on-exec listeners on port with SO_REUSEADDR,
// TCP_NODELAY and a backlog of 128. Loopback only (127.0.0.1, and ::1 where
// IPv6 is on) unless anyAddress; then the IPv6 wildcard that takes IPv4
// clients too (the IPv4 wildcard where IPv6 is off). The sockets that listen
// go into out; failure describes the first address that failed. True when
// none listens, and also when a loopback address could not be had for a
// reason other than its absence from this machine (another program holds
// the port there): then none is kept open.
[[nodiscard]] bool OpenListeners(uint16_t port, bool anyAddress, std::vector<SocketHandle>& out,
                                 ListenFailure& failure);

// Takes one waiting connection (non-blocking, close-on-exec, TCP_NODELAY)
// and its peer's numeric address; kInvalidSocket with *error set
// (WSAEWOULDBLOCK when none waits).
SocketHandle AcceptConnection(SocketHandle listener, std::string& peer, int32_t* error);

// How many more descriptors the process may open before it reaches its
// limit (RLIMIT_NOFILE); 0 when it cannot tell.
int64_t CountFreeDescriptors();

// One entry of a readiness pass: fill socket and wantWrite, read the rest.
struct SocketReadiness {
    SocketHandle socket = kInvalidSocket;
    bool wantWrite = false;
    bool readable = false;  // also on an error or a hang-up: the next call reports it
    bool writable = false;
};
// Looks at every entry once without waiting; 0 or the WinSock error.
int32_t PollReadiness(std::vector<SocketReadiness>& entries);

}  // namespace velmora::platform
