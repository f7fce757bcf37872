// The surface manager and its loader thread.
#include "graphics/surface_manager.h"

#include <algorithm>
#include <cassert>

#include "display/graphics_renderer.h"
#include "graphics/image_loaders.h"
#include "graphics/surface.h"
#include "platform/thread_start.h"

namespace velmora {
namespace {

// A name that Request accepts holds no NUL byte, so the prefix keeps mask keys apart from picture
// keys: the mask "fog" becomes "\0fog" and the picture "fog" stays "fog".
constexpr char kMaskMark = '\0';  // before a mask's name in its key

std::string KeyOf(const std::string& name, EImageUse use) {
    return use == EImageUse::kMask ? kMaskMark + name : name;
}
// An empty key counts as a picture.
EImageUse UseOf(const std::string& key) {
    return !key.empty() && key[0] == kMaskMark ? EImageUse::kMask : EImageUse::kPicture;
}
std::string NameOf(const std::string& key) { return UseOf(key) == EImageUse::kMask ? key.substr(1) : key; }

}  // namespace

// A negative budget becomes 0, under which a released surface with any bytes is never cached.
CSurfaceManager::CSurfaceManager(std::shared_ptr<IGraphicsRenderer> renderer,
                                 std::shared_ptr<CImageLoaders> imageLoaders, int budget)
    : m_renderer(std::move(renderer)),
      m_imageLoaders(std::move(imageLoaders)),
      m_budget(static_cast<uint64_t>(std::max(budget, 0))) {
    (void)StartThread();  // without one, images load when they are asked for
}

CSurfaceManager::~CSurfaceManager() { StopThread(); }

std::shared_ptr<ISurface> CSurfaceManager::GetSurface(const std::string& name) { return RequestSurface(name, false); }

std::shared_ptr<ISurface> CSurfaceManager::RequestSurface(const std::string& name, bool background) {
    return Request(name, EImageUse::kPicture, background);
}

std::shared_ptr<ISurface> CSurfaceManager::GetMask(const std::string& name) {
    return Request(name, EImageUse::kMask, false);
}

std::shared_ptr<ISurface> CSurfaceManager::Request(const std::string& name, EImageUse use, bool background) {
    // Such a name opens no file, and could stand for a mask's key.
    if (name.find(kMaskMark) != std::string::npos) return nullptr;
    const std::string key = KeyOf(name, use);
    // The loop repeats only after a wait on m_wake. Each pass looks again at the live map, the
    // cache and the queue, because meanwhile the loader thread may have made the key live, failed,
    // or lost the request.
    Lock lock(m_mutex);
    for (;;) {
        if (const auto live = m_live.find(key); live != m_live.end()) {
            ++m_useCounts[live->second.get()];
            return live->second;
        }
        // A cached surface returns to live with a count of 1. Its bytes stay counted, since
        // m_byteTotal covers both maps.
        if (const auto cached = m_cache.find(key); cached != m_cache.end()) {
            const std::shared_ptr<ISurface> surface = cached->second;
            m_cache.erase(cached);
            m_cacheOrder.erase(std::find(m_cacheOrder.begin(), m_cacheOrder.end(), key));
            m_live[key] = surface;
            m_keys[surface.get()] = key;
            m_useCounts[surface.get()] = 1;
            return surface;
        }
        // Cached surfaces over the budget are dropped before anything new is loaded or queued.
        TrimCache();
        const auto request = FindRequest(key);
        if (request == m_requests.end()) {
            if (!background) return LoadNow(key);
            // The surface is created here on the calling thread and travels with the request; the
            // loader thread only fills it.
            std::shared_ptr<ISurface> surface = m_renderer->CreateSurface();
            if (surface) {
                m_requests.push_back({key, std::move(surface)});
                m_wake.NotifyAll();
            }
            return nullptr;
        }
        if (background) return nullptr;  // already asked for
        // Further back, or with no thread to serve the queue (which would
        // leave us waiting for ever): load it here instead.
        if (request != m_requests.begin() || m_stop) {
            // Removing the request here keeps the loader thread from loading the same key a second
            // time later.
            m_requests.erase(request);
            return LoadNow(key);
        }
        // The loader thread is on it: wait until it is done, whatever the outcome, then look again.
        m_wake.Wait(lock);
    }
}

void CSurfaceManager::ReleaseByName(const std::string& name) {
    const Lock lock(m_mutex);
    if (const auto request = FindRequest(name); request != m_requests.end()) {  // a picture's key is its name
        m_requests.erase(request);
        // A caller may wait for it before the loader thread has taken it: no load would wake it.
        m_wake.NotifyAll();
        return;
    }
    if (const auto live = m_live.find(name); live != m_live.end()) ReleaseLive(live->second.get());
}

void CSurfaceManager::Release(ISurface* surface) {
    const Lock lock(m_mutex);
    // A surface that is not live has no use count, and ReleaseLive then changes nothing.
    ReleaseLive(surface);
}

void CSurfaceManager::RemoveByName(const std::string& name) {
    const Lock lock(m_mutex);
    for (const EImageUse use : {EImageUse::kPicture, EImageUse::kMask}) {
        if (const auto cached = m_cache.find(KeyOf(name, use)); cached != m_cache.end()) DropCached(cached);
    }
}

void CSurfaceManager::Remove(ISurface* surface) {
    const Lock lock(m_mutex);
    // This is a linear search by raw pointer over the cache only, so a live surface is never
    // matched.
    const auto cached = std::find_if(m_cache.begin(), m_cache.end(),
                                     [surface](const auto& entry) { return entry.second.get() == surface; });
    if (cached != m_cache.end()) DropCached(cached);
}

void CSurfaceManager::RemoveAll() {
    // DropCached erases the entry, so begin() is fresh on each pass.
    const Lock lock(m_mutex);
    while (!m_cache.empty()) DropCached(m_cache.begin());
}

bool CSurfaceManager::StartThread() {
    const Lock lock(m_mutex);
    // A running thread is left alone and counts as success.
    if (m_thread.joinable()) return false;
    // Cleared so the new thread's loop runs; it is set again below if no thread starts.
    m_stop = false;
    if (platform::StartThread(m_thread, &CSurfaceManager::LoaderThread, this)) {
        m_stop = true;  // no thread serves the queue: a foreground request loads at once
        return true;
    }
    if (!m_requests.empty()) m_wake.NotifyAll();
    return false;
}

void CSurfaceManager::StopThread() {
    {
        const Lock lock(m_mutex);
        // Set under the same lock that the loader thread holds while it tests m_stop.
        m_stop = true;
    }
    // This also wakes foreground callers waiting on a load; they then find m_stop set and load the
    // image themselves.
    m_wake.NotifyAll();
    if (!m_thread.joinable()) return;
    assert(m_thread.get_id() != std::this_thread::get_id());
    // Joined without the lock, which the loader thread needs to finish its current pass.
    m_thread.join();
    m_thread = std::thread();
}

void CSurfaceManager::ClearRequests() {
    const Lock lock(m_mutex);
    // A load the loader thread has already taken is no longer at the front when it returns, so
    // LoaderThread discards its result.
    m_requests.clear();
    m_wake.NotifyAll();  // as in ReleaseByName
}

bool CSurfaceManager::IsRequested(const std::string& name) {
    const Lock lock(m_mutex);
    // Only queued requests count; a live or cached name is not requested.
    return FindRequest(name) != m_requests.end();
}

bool CSurfaceManager::HasRequests() {
    const Lock lock(m_mutex);
    return !m_requests.empty();
}

int CSurfaceManager::GetUseCount(ISurface* surface) {
    const Lock lock(m_mutex);
    const auto count = m_useCounts.find(surface);
    return count != m_useCounts.end() ? count->second : 0;
}

void CSurfaceManager::TrimCache() {
    // The recursive mutex lets Request call this while holding the lock. The extra level is
    // released on return, before Request can wait.
    const Lock lock(m_mutex);
    // Only cached surfaces are dropped. Live ones keep their bytes, so the total can stay over
    // budget once the cache is empty.
    while (m_byteTotal > m_budget && !m_cacheOrder.empty()) {
        const auto cached = m_cache.find(m_cacheOrder.front());
        m_cacheOrder.pop_front();
        // An order entry whose key has already left the cache is skipped.
        if (cached == m_cache.end()) continue;
        Subtract(*cached->second);
        m_cache.erase(cached);
    }
}

uint64_t CSurfaceManager::GetByteTotal() {
    const Lock lock(m_mutex);
    return m_byteTotal;
}

void CSurfaceManager::ListSurfaceSizes(SurfaceSizes& live, SurfaceSizes& cached) {
    const Lock lock(m_mutex);
    const auto shown = [](const std::string& key) {
        return UseOf(key) == EImageUse::kMask ? NameOf(key) + " (mask)" : key;
    };
    for (const auto& [key, surface] : m_live) live.emplace_back(shown(key), surface->GetByteSize());
    for (const auto& [key, surface] : m_cache) cached.emplace_back(shown(key), surface->GetByteSize());
}

void CSurfaceManager::LoaderThread() {
    // The lock is held except while decoding, so requests can be queued, withdrawn or served in
    // the foreground during a load.
    Lock lock(m_mutex);
    while (!m_stop) {
        if (m_requests.empty()) {
            m_wake.Wait(lock);
            continue;
        }
        // Copied because the queue entry may be erased while the lock is released.
        const SEntry entry = m_requests.front();  // stays queued while it loads
        lock.unlock();
        const bool failed = Load(entry.key, entry.surface);
        lock.lock();
        // Unless the request was withdrawn, cleared or taken over meanwhile.
        if (!m_requests.empty() && m_requests.front().surface == entry.surface) {
            m_requests.pop_front();
            // A failed load's surface is dropped. A foreground caller waiting on it then finds no
            // request and calls LoadNow itself.
            if (!failed) MakeLive(entry.key, entry.surface);
        }
        // Also after a failure or a drop: a caller waiting for this name must look again.
        m_wake.NotifyAll();
    }
}

std::shared_ptr<ISurface> CSurfaceManager::LoadNow(const std::string& key) {
    std::shared_ptr<ISurface> surface = m_renderer->CreateSurface();
    // Callers hold the manager's lock, so other requests wait while this image decodes.
    if (!surface || Load(key, surface)) return nullptr;
    MakeLive(key, surface);
    return surface;
}

bool CSurfaceManager::Load(const std::string& key, const std::shared_ptr<ISurface>& surface) {
    // The key is split back into the name and the use that the loaders need.
    return m_imageLoaders->LoadFile(surface, NameOf(key), UseOf(key));
}

void CSurfaceManager::MakeLive(const std::string& key, const std::shared_ptr<ISurface>& surface) {
    m_live[key] = surface;
    m_keys[surface.get()] = key;
    m_useCounts[surface.get()] = 1;
    // A negative byte size counts as 0.
    m_byteTotal += static_cast<uint64_t>(std::max(surface->GetByteSize(), 0));
}

void CSurfaceManager::ReleaseLive(ISurface* surface) {
    const auto count = m_useCounts.find(surface);
    // Only the release of the last use continues; an unknown surface returns here.
    if (count == m_useCounts.end() || --count->second > 0) return;
    m_useCounts.erase(count);
    const auto found = m_keys.find(surface);
    const std::string key = found->second;
    m_keys.erase(found);
    const auto live = m_live.find(key);
    // Held in a local so the surface outlives its erasure from m_live.
    const std::shared_ptr<ISurface> kept = live->second;
    m_live.erase(live);
    // The total still includes this surface. With a budget of 100, a total of 120 drops it and
    // takes its bytes out, while a total of 100 caches it.
    if (m_budget < m_byteTotal) {
        Subtract(*kept);
        return;
    }
    // The newest key goes at the back, so TrimCache drops the oldest first.
    m_cache[key] = kept;
    m_cacheOrder.push_back(key);
}

void CSurfaceManager::DropCached(SurfaceMap::iterator cached) {
    Subtract(*cached->second);
    // The order deque is searched linearly by key.
    const auto order = std::find(m_cacheOrder.begin(), m_cacheOrder.end(), cached->first);
    if (order != m_cacheOrder.end()) m_cacheOrder.erase(order);
    m_cache.erase(cached);
}

// A surface changed in place after it was counted must not make the total wrap.
void CSurfaceManager::Subtract(const ISurface& surface) {
    // Clamped at the current total: a total of 50 minus a surface now of 80 bytes gives 0.
    m_byteTotal -= std::min(m_byteTotal, static_cast<uint64_t>(std::max(surface.GetByteSize(), 0)));
}

std::deque<CSurfaceManager::SEntry>::iterator CSurfaceManager::FindRequest(const std::string& key) {
    return std::find_if(m_requests.begin(), m_requests.end(), [&key](const SEntry& entry) { return entry.key == key; });
}

}  // namespace velmora
