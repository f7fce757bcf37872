// Listening sockets and readiness passes over poll().
#include "platform/listen_socket.h"

#include <dirent.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace velmora::platform {

namespace {

// Binds and listens one address; kInvalidSocket with failure filled in.
SocketHandle Listen(const addrinfo& address, ListenFailure& failure) {
    const SocketHandle handle =
        socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (handle < 0) {
        failure = {kListenCreate, LastError()};
        return kInvalidSocket;
    }
    const int on = 1;
    const int off = 0;
    const linger noLinger{0, 0};
    // The IPv6 wildcard also takes IPv4 clients; a loopback ::1 stays IPv6 only
    // so that 127.0.0.1 can be bound beside it.
    const int v6only = address.ai_addr->sa_family == AF_INET6 &&
                       !IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<const sockaddr_in6*>(address.ai_addr)->sin6_addr);
    if (address.ai_family == AF_INET6) setsockopt(handle, IPPROTO_IPV6, IPV6_V6ONLY, v6only ? &on : &off, sizeof on);
    setsockopt(handle, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
    setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (bind(handle, address.ai_addr, address.ai_addrlen) != 0) {
        failure = {kListenBind, LastError()};
    } else if (listen(handle, 128) != 0) {
        failure = {kListenListen, LastError()};
    } else {
        return handle;
    }
    close(handle);
    return kInvalidSocket;
}

}  // namespace

bool OpenListeners(uint16_t port, bool anyAddress, std::vector<SocketHandle>& out, ListenFailure& failure) {
    failure = {};
    const std::string service = std::to_string(port);
    // Loopback: no host name and no AI_PASSIVE give the loopback addresses,
    // each of which gets a listener. Everywhere: the IPv6 wildcard, which
    // takes IPv4 clients too, or the IPv4 wildcard where IPv6 is off.
    const int families[] = {anyAddress ? AF_INET6 : AF_UNSPEC, AF_INET};
    for (const int family : families) {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_family = family;
        hints.ai_flags = anyAddress ? AI_PASSIVE | (family == AF_INET6 ? AI_V4MAPPED : 0) : 0;
        addrinfo* first = nullptr;
        const int result = getaddrinfo(nullptr, service.c_str(), &hints, &first);
        if (result != 0) {
            failure = {kListenResolve, WinSockErrorOfResolver(result)};
        } else {
            ListenFailure firstFailure, lost;
            for (const addrinfo* address = first; address; address = address->ai_next) {
                ListenFailure thisFailure;
                const SocketHandle handle = Listen(*address, thisFailure);
                if (handle != kInvalidSocket) {
                    out.push_back(handle);
                    continue;
                }
                if (firstFailure.step == 0) firstFailure = thisFailure;
                // A loopback address this machine lacks (no IPv6) is no loss; one
                // that another program holds is: its clients would reach that program.
                const bool missing = thisFailure.error == WSAEADDRNOTAVAIL || thisFailure.error == WSAEAFNOSUPPORT;
                if (lost.step == 0 && !missing) lost = thisFailure;
                if (anyAddress) break;  // one wildcard serves both families
            }
            freeaddrinfo(first);
            if (!out.empty() && lost.step == 0) {
                failure = {};
                return false;
            }
            for (const SocketHandle handle : out) close(handle);
            out.clear();
            failure = lost.step != 0 ? lost : firstFailure;
        }
        // A busy port stays busy in the other family; a missing family does not.
        if (!anyAddress || failure.step == kListenBind || failure.step == kListenListen) return true;
    }
    return true;
}

SocketHandle AcceptConnection(SocketHandle listener, std::string& peer, int32_t* error) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    SocketHandle handle;
    do {
        handle = accept4(listener, reinterpret_cast<sockaddr*>(&address), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0) {
        *error = LastError();
        return kInvalidSocket;
    }
    const int on = 1;
    setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    char host[NI_MAXHOST] = "";
    if (getnameinfo(reinterpret_cast<sockaddr*>(&address), size, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0)
        host[0] = '\0';
    peer = host;
    return handle;
}

int64_t CountFreeDescriptors() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    // The open ones are the entries of /proc/self/fd, the folder's own among them.
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) return 0;  // also when not even this one could be opened
    int64_t open = 0;
    while (const dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.') ++open;
    closedir(folder);
    const int64_t most = limit.rlim_cur == RLIM_INFINITY ? INT64_MAX : static_cast<int64_t>(limit.rlim_cur);
    return most > open - 1 ? most - (open - 1) : 0;
}

int32_t PollReadiness(std::vector<SocketReadiness>& entries) {
    std::vector<pollfd> fds;
    fds.reserve(entries.size());
    for (const SocketReadiness& entry : entries)
        fds.push_back({entry.socket, static_cast<short>(POLLIN | (entry.wantWrite ? POLLOUT : 0)), 0});
    int result;
    do {
        result = poll(fds.data(), fds.size(), 0);
    } while (result < 0 && errno == EINTR);
    if (result < 0) return LastError();
    for (size_t i = 0; i < entries.size(); ++i) {
        const short events = fds[i].revents;
        entries[i].readable = (events & (POLLIN | POLLERR | POLLHUP)) != 0;
        entries[i].writable = (events & POLLOUT) != 0;
    }
    return 0;
}

}  // namespace velmora::platform
