// Stand-ins for the surface manager and registry tests: files that open
// under any name, a loader whose results and timing the test decides, and a
// renderer that makes surfaces in main memory.
#pragma once
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "display/graphics_renderer.h"
#include "graphics/image_loader.h"
#include "graphics/surface.h"
#include "resources/file.h"
#include "resources/file_factory.h"

namespace velmora {

// Opens under any name but those starting with "missing"; holds no bytes.
class CNamedFile : public CFile {
public:
    bool Open(const std::string& name) override {
        if (name.rfind("missing", 0) == 0) return true;
        SetName(name);
        return false;
    }
    uint64_t Read(void*, uint64_t) override { return 0; }
    int32_t GetSize() override { return 0; }
};

class CNamedFileFactory : public CFileFactory {
public:
    std::shared_ptr<CFile> Create() override { return std::make_shared<CNamedFile>(); }
};

// Loads names by rule: one starting with "bad" fails; "name#N" gives an
// N-byte opaque surface (N / 4 x 1), anything else 100 bytes. The next load of a
// held name waits in Load until Open; later loads of it do not.
class CFakeImageLoader : public IImageLoader {
public:
    explicit CFakeImageLoader(std::vector<std::string> extensions = {"img"}) : m_extensions(std::move(extensions)) {}

    void GetExtensions(std::vector<std::string>& extensions) override { extensions = m_extensions; }
    bool Load(const std::shared_ptr<ISurface>& surface, const std::shared_ptr<CFile>& file) override {
        const std::string name = file->GetName();
        std::unique_lock<std::mutex> lock(m_mutex);
        m_calls.push_back(name);
        ++m_started[name];
        m_changed.notify_all();
        if (m_toHold.erase(name) != 0) {
            m_holding.insert(name);
            m_changed.wait(lock, [&] { return m_holding.count(name) == 0; });
        }
        ++m_finished[name];
        m_changed.notify_all();
        if (name.rfind("bad", 0) == 0) return true;
        const size_t mark = name.find('#');
        const int bytes = mark == std::string::npos ? 100 : std::atoi(name.c_str() + mark + 1);
        return surface->Create(bytes / 4, 1, kFormatOpaque, 0);
    }

    void Hold(const std::string& name) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_toHold.insert(name);
    }
    void Open(const std::string& name) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_toHold.erase(name);
        m_holding.erase(name);
        m_changed.notify_all();
    }
    // Waits until Load has started (or finished) for name count times in all.
    void WaitStarted(const std::string& name, int count = 1) { WaitFor(m_started, name, count); }
    void WaitFinished(const std::string& name, int count = 1) { WaitFor(m_finished, name, count); }
    std::vector<std::string> Calls() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

private:
    void WaitFor(std::map<std::string, int>& counts, const std::string& name, int count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return counts[name] >= count; });
    }

    std::vector<std::string> m_extensions;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<std::string> m_toHold, m_holding;
    std::map<std::string, int> m_started, m_finished;
    std::vector<std::string> m_calls;
};

// Makes surfaces in main memory; draws nothing.
class CSurfaceRenderer : public IGraphicsRenderer {
public:
    bool Initialize(platform::HWND) override { return false; }
    bool BeginScene() override { return false; }
    void Present() override {}
    void Clear() override {}
    int GetWidth() override { return 0; }
    int GetHeight() override { return 0; }
    ISurface* GetRenderTarget() override { return nullptr; }
    void SetRenderTarget(ISurface*) override {}
    void CaptureBackBuffer(const std::shared_ptr<ISurface>&) override {}
    int GetRenderState() override { return 0; }
    void SetRenderState(int) override {}
    std::shared_ptr<ILayer> CreateLayer() override { return nullptr; }
    std::shared_ptr<ISurface> CreateSurface() override { return MakeSurface(); }
    std::string CompileShader(const std::string&, const std::string&) override { return ""; }
};

}  // namespace velmora
