// Host names resolved on detached worker threads.
#include "net/host_lookup.h"

#include <atomic>
#include <mutex>

#include "platform/thread_start.h"

namespace velmora {
namespace {

std::atomic<int32_t> g_running{0};

}  // namespace

// What the worker and the owner share; it lives as long as either holds it.
struct CHostLookup::State {
    std::mutex mutex;
    bool done = false;
    int32_t error = 0;
    platform::AddressList addresses;
};

CHostLookup::CHostLookup(std::string host, uint16_t port) : m_host(std::move(host)), m_port(port) {}

CHostLookup::~CHostLookup() = default;  // a worker still running keeps its state alive

int32_t CHostLookup::CountRunning() { return g_running.load(); }

bool CHostLookup::Look(int32_t& error, platform::AddressList& addresses) {
    if (!m_state) {
        // A slot is taken before the worker starts, so that the bound holds
        // however many lookups start at once.
        if (g_running.fetch_add(1) >= kMaximumRunning) {
            g_running.fetch_sub(1);
            return false;
        }
        auto state = std::make_shared<State>();
        const bool noThread = platform::StartDetachedThread([state, host = m_host, port = m_port] {
            platform::AddressList found;
            const int32_t result = platform::ResolveHost(host, port, found);
            {
                const std::lock_guard<std::mutex> lock(state->mutex);
                state->error = result;
                state->addresses = std::move(found);
                state->done = true;
            }
            g_running.fetch_sub(1);
        });
        if (noThread) {  // no thread to be had: the lookup fails as a resolver would
            g_running.fetch_sub(1);
            error = platform::WSATRY_AGAIN;
            return true;
        }
        m_state = std::move(state);
    }
    const std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->done) return false;
    error = m_state->error;
    addresses = std::move(m_state->addresses);
    return true;
}

}  // namespace velmora
