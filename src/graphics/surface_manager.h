// Images shared by name: one surface per name with a use count, a cache of
// released surfaces within a byte budget, and a loader thread that decodes
// images asked for ahead of use.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>
#include <string>
#include <thread>
#include <unordered_map>

#include "graphics/image_loader.h"
#include "resources/sync_event.h"

namespace velmora {

class CImageLoaders;
class IGraphicsRenderer;
class ISurface;

class CSurfaceManager {
public:
    // A picture is held under its name; a mask (a grey picture kept as one
    // byte a pixel) under its name after a NUL byte, which no name holds.
    using SurfaceMap = std::unordered_map<std::string, std::shared_ptr<ISurface>>;
    struct SEntry {  // one background load
        std::string key;
        std::shared_ptr<ISurface> surface;
    };

    // budget: bytes that released surfaces may keep ("ini.SurfaceCacheSize";
    // a negative one counts as 0). Starts the loader thread.
    CSurfaceManager(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CImageLoaders> imageLoaders,
                    int budget);
    virtual ~CSurfaceManager();  // stops the thread
    CSurfaceManager(const CSurfaceManager&) = delete;
    CSurfaceManager& operator=(const CSurfaceManager&) = delete;

    // RequestSurface(name, false).
    virtual std::shared_ptr<ISurface> GetSurface(const std::string& name);
    // The picture of that name, loaded as a picture (image_loader.h: a grey
    // one as opaque colour). A live or cached surface is returned with one
    // more use. Otherwise, in the background, the name is queued once for the
    // loader thread and nothing is returned; in the foreground the image is
    // loaded at once (or, when the loader thread is working on it, waited
    // for) and returned with use count 1. Empty when no loader can read it,
    // or for a name holding a NUL byte.
    virtual std::shared_ptr<ISurface> RequestSurface(const std::string& name, bool background);
    // As GetSurface, but the image loaded as a mask (a grey one keeps one
    // byte a pixel): a surface apart from the picture of the same name,
    // released as any other.
    virtual std::shared_ptr<ISurface> GetMask(const std::string& name);
    // A queued request of that name is withdrawn; otherwise one use of the
    // live picture of that name is given back.
    virtual void ReleaseByName(const std::string& name);
    // One use given back; at none the surface is cached, or dropped when the
    // manager already holds more than the budget.
    virtual void Release(ISurface* surface);
    virtual void RemoveByName(const std::string& name);  // drops the cached picture and mask; live ones stay
    virtual void Remove(ISurface* surface);
    virtual void RemoveAll();  // every cached surface
    // Starts the loader thread when none runs; true when the system gives
    // none. Without it, images load when they are asked for in the
    // foreground; background requests wait for a later start.
    [[nodiscard]] virtual bool StartThread();
    virtual void StopThread();   // never from the loader thread; queued requests wait for the next start
    virtual void ClearRequests();  // a load in progress finishes but is dropped
    virtual bool IsRequested(const std::string& name);
    virtual bool HasRequests();
    virtual int GetUseCount(ISurface* surface);  // 0 for a surface not live
    // Unlocked views for inspection on the calling thread.
    virtual const SurfaceMap& GetLiveSurfaces() const { return m_live; }
    virtual const SurfaceMap& GetCachedSurfaces() const { return m_cache; }
    // Drops cached surfaces, oldest first, until the total fits the budget.
    virtual void TrimCache();

    uint64_t GetByteTotal();  // bytes of every surface held, live or cached
    // Each surface's name (a mask's with " (mask)" after it) and byte size,
    // in map order, taken under the lock (the loader thread changes the maps).
    using SurfaceSizes = std::vector<std::pair<std::string, int>>;
    void ListSurfaceSizes(SurfaceSizes& live, SurfaceSizes& cached);

private:
    using Lock = std::unique_lock<std::recursive_mutex>;

    void LoaderThread();
    // RequestSurface or GetMask: the surface of the name for that use.
    std::shared_ptr<ISurface> Request(const std::string& name, EImageUse use, bool background);
    // Loads on the calling thread and makes the surface live; empty on failure.
    std::shared_ptr<ISurface> LoadNow(const std::string& key);
    // The image of the key loaded into the surface; true on failure.
    bool Load(const std::string& key, const std::shared_ptr<ISurface>& surface);
    void MakeLive(const std::string& key, const std::shared_ptr<ISurface>& surface);
    void ReleaseLive(ISurface* surface);
    void DropCached(SurfaceMap::iterator cached);
    void Subtract(const ISurface& surface);
    std::deque<SEntry>::iterator FindRequest(const std::string& key);

    std::thread m_thread;  // not joinable when no loader thread runs
    // Guards everything below. Held once by each operation, so that a wait
    // on m_wake, which releases one level, releases it entirely.
    std::recursive_mutex m_mutex;
    CSyncEvent m_wake;  // requests queued, a load finished, stop
    bool m_stop = false;  // also true while no loader thread serves the queue
    std::shared_ptr<IGraphicsRenderer> m_renderer;
    std::shared_ptr<CImageLoaders> m_imageLoaders;
    uint64_t m_budget;
    uint64_t m_byteTotal = 0;
    SurfaceMap m_live;
    std::unordered_map<ISurface*, std::string> m_keys;   // of the live surfaces
    std::unordered_map<ISurface*, int> m_useCounts;      // of the live surfaces
    SurfaceMap m_cache;
    std::deque<std::string> m_cacheOrder;  // keys, oldest first
    std::deque<SEntry> m_requests;         // the loader thread works on the front
};

}  // namespace velmora
