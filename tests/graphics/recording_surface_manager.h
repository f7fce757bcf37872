// A surface manager that hands out one test surface per name and counts, per
// surface, how often it was taken and given back. Its loader thread idles.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "display/recording_renderer.h"
#include "graphics/surface_manager.h"

namespace velmora {

class CRecordingSurfaceManager : public CSurfaceManager {
public:
    CRecordingSurfaceManager() : CSurfaceManager(nullptr, nullptr, 0) {}

    std::shared_ptr<ISurface> RequestSurface(const std::string& name, bool) override {
        auto& surface = m_surfaces[name];
        if (!surface) surface = std::make_shared<CTestSurface>(8, 8, name.rfind("mask", 0) == 0 ? kFormat8Bit : kFormatAlpha);
        ++m_taken[surface.get()];
        return surface;
    }
    std::shared_ptr<ISurface> GetMask(const std::string& name) override { return RequestSurface(name, false); }
    void Release(ISurface* surface) override { ++m_released[surface]; }

    int Taken(const std::shared_ptr<ISurface>& surface) const { return Count(m_taken, surface.get()); }
    int Released(const std::shared_ptr<ISurface>& surface) const { return Count(m_released, surface.get()); }
    // Every surface given back exactly as often as it was taken.
    bool Balanced() const { return m_taken == m_released; }

private:
    static int Count(const std::map<ISurface*, int>& counts, ISurface* surface) {
        const auto found = counts.find(surface);
        return found == counts.end() ? 0 : found->second;
    }

    std::map<std::string, std::shared_ptr<ISurface>> m_surfaces;
    std::map<ISurface*, int> m_taken, m_released;
};

}  // namespace velmora
