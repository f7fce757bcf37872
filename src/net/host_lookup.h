// A host name resolved on a worker thread, so that a slow or silent name
// server never holds the frame: the per-frame update looks whether the
// answer is there. A lookup given up (its owner closed) ends on its own; the
// process never waits for it, at exit either.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/socket.h"

namespace velmora {

class CHostLookup {
public:
    // Lookups under way at once, given up ones included: more wait their turn
    // (a name server that never answers holds each for its whole time-out).
    static constexpr int32_t kMaximumRunning = 8;

    CHostLookup(std::string host, uint16_t port);  // starts at the first look
    ~CHostLookup();
    CHostLookup(const CHostLookup&) = delete;
    CHostLookup& operator=(const CHostLookup&) = delete;

    // Never waits. False while the answer is not there yet; true once it is,
    // with error 0 and the addresses, or the WinSock error of the lookup.
    [[nodiscard]] bool Look(int32_t& error, platform::AddressList& addresses);

    static int32_t CountRunning();  // lookups whose worker has not ended

private:
    struct State;
    std::string m_host;
    uint16_t m_port;
    std::shared_ptr<State> m_state;  // null until the worker is started
};

}  // namespace velmora
