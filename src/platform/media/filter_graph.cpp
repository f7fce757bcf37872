// The filter graph, its renderers and its events over CMovieDecoder.
#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/direct_show.h"
#include "platform/media/movie_decoder.h"
#include "platform/message_queue.h"
#include "platform/sdl/native_window.h"

namespace velmora::platform {
namespace {

// Owns the movie's decoder; m_connected is set only by the graph's RenderEx, and a source has no
// rendering mode to set.
class CSourceFilter : public IBaseFilter {
public:
    HRESULT SetRenderingMode(uint32_t) override { return E_NOTIMPL; }
    IVMRWindowlessControl* GetWindowlessControl() override { return nullptr; }
    bool IsConnected() const override { return m_connected; }
    CMovieDecoder m_decoder;
    bool m_connected = false;
};

// Holds no sound of its own: the graph turns the source decoder's sound on or off, and sets
// m_connected in RenderEx only when the movie has sound.
class CAudioRenderer : public IBaseFilter {
public:
    HRESULT SetRenderingMode(uint32_t) override { return E_NOTIMPL; }
    IVMRWindowlessControl* GetWindowlessControl() override { return nullptr; }
    bool IsConnected() const override { return m_connected; }
    bool m_connected = false;
};

// Serves as its own windowless control, which GetWindowlessControl hands out only once the
// renderer is windowless, either from construction or after SetRenderingMode.
class CVideoRenderer : public IBaseFilter, public IVMRWindowlessControl {
public:
    explicit CVideoRenderer(bool windowless) : m_windowless(windowless) {}
    // Only the windowless mode is accepted; any other mode returns E_INVALIDARG and leaves the
    // current mode as it was.
    HRESULT SetRenderingMode(uint32_t mode) override {
        if (mode != VMRMode_Windowless) return E_INVALIDARG;
        m_windowless = true;
        return S_OK;
    }
    IVMRWindowlessControl* GetWindowlessControl() override { return m_windowless ? this : nullptr; }
    // Connected once RenderEx has attached a source to it.
    bool IsConnected() const override { return m_source != nullptr; }

    HRESULT SetVideoClippingWindow(HWND window) override {
        if (!GetNativeWindow(window)) return E_INVALIDARG;
        m_window = window;
        return S_OK;
    }
    // Any mode other than letterbox stretches the picture over the whole target.
    HRESULT SetAspectRatioMode(uint32_t mode) override {
        m_letterbox = mode == VMR_ARMODE_LETTER_BOX;
        return S_OK;
    }
    // Reads the decoder's size, so it fails until RenderEx has connected a source.
    HRESULT GetNativeVideoSize(int32_t* width, int32_t* height) override {
        if (!m_source) return VFW_E_NOT_CONNECTED;
        if (width) *width = m_source->m_decoder.GetWidth();
        if (height) *height = m_source->m_decoder.GetHeight();
        return S_OK;
    }
    // The source rectangle is ignored: the whole picture is always drawn.
    HRESULT SetVideoPosition(const RECT*, const RECT* target) override {
        if (!target) return E_INVALIDARG;
        m_target = *target;
        return S_OK;
    }
    HRESULT RepaintVideo(HWND window, HDC) override;
    HRESULT DisplayModeChanged() override { return S_OK; }

    CSourceFilter* m_source = nullptr;  // the source rendered to this one, kept alive by the graph

private:
    RECT FittedTarget(int width, int height) const;

    bool m_windowless;
    HWND m_window = nullptr;
    bool m_letterbox = false;
    // The destination rectangle as last given to SetVideoPosition.
    RECT m_target;
    std::shared_ptr<const MoviePicture> m_picture;  // main thread: the last picture drawn
};

// Example: an 800x600 target and a 1920x1080 picture give 800*1080 = 864000 < 600*1920 = 1152000,
// so the else branch fits the height to 800*1080/1920 = 450 and moves the top down by (600-450)/2
// = 75. A target wider than the picture's shape narrows the width instead.
RECT CVideoRenderer::FittedTarget(int width, int height) const {
    const int32_t w = m_target.right - m_target.left, h = m_target.bottom - m_target.top;
    // Without letterboxing, or with an empty picture or target, the target is used unchanged and
    // the picture is stretched to it.
    if (!m_letterbox || width <= 0 || height <= 0 || w <= 0 || h <= 0) return m_target;
    // Fit the picture inside the target, keeping its shape.
    RECT out = m_target;
    // Compares the two aspect ratios by cross-multiplying in 64 bits, which avoids both division
    // and overflow.
    if (int64_t{w} * height >= int64_t{h} * width) {
        const auto fitted = static_cast<int32_t>(int64_t{h} * width / height);
        out.left += (w - fitted) / 2;
        out.right = out.left + fitted;
    } else {
        const auto fitted = static_cast<int32_t>(int64_t{w} * height / width);
        out.top += (h - fitted) / 2;
        out.bottom = out.top + fitted;
    }
    return out;
}

// A null window falls back to the clipping window. Before the first picture it succeeds without
// drawing anything, and PresentPicture returning true is reported as E_FAIL.
HRESULT CVideoRenderer::RepaintVideo(HWND window, HDC) {
    if (!window) window = m_window;
    if (!GetNativeWindow(window) || !m_source) return E_FAIL;
    // When the decoder hands over no new picture, the one drawn last is drawn again, so a repaint
    // between frames still shows the movie.
    if (std::shared_ptr<const MoviePicture> newest = m_source->m_decoder.GetPicture()) m_picture = std::move(newest);
    if (!m_picture) return S_OK;
    const SPicture picture{m_picture->pixels.data(), m_picture->width, m_picture->height};
    return PresentPicture(window, picture, FittedTarget(m_picture->width, m_picture->height)) ? E_FAIL : S_OK;
}

class CFilterGraph : public IGraphBuilder {
public:
    ~CFilterGraph() override { (void)Stop(); }

    HRESULT AddFilter(const std::shared_ptr<IBaseFilter>& filter, const std::string& name) override {
        if (!filter) return E_INVALIDARG;
        m_filters.push_back({filter, name});
        return S_OK;
    }
    // Removing the source stops decoding first, and removing the audio renderer turns the
    // decoder's sound off before the entry is erased.
    HRESULT RemoveFilter(IBaseFilter* filter) override {
        const auto found = std::find_if(m_filters.begin(), m_filters.end(),
                                        [filter](const auto& entry) { return entry.first.get() == filter; });
        if (found == m_filters.end()) return VFW_E_NOT_FOUND;
        if (filter == m_source) (void)Stop();
        if (filter == m_audio && m_source) m_source->m_decoder.EnableSound(false);
        if (filter == m_audio) m_audio = nullptr;
        m_filters.erase(found);
        return S_OK;
    }
    // A video renderer must already be in the graph, or RenderEx fails. The audio renderer is
    // added only for a movie with sound, and failing to create it is not an error: it just yields
    // the audio-not-rendered status.
    HRESULT RenderFile(const std::string& path) override {
        std::shared_ptr<IBaseFilter> source;
        HRESULT result = AddSourceFilter(path, path, &source);
        if (FAILED(result)) return result;
        if (static_cast<CSourceFilter*>(source.get())->m_decoder.HasSound()) {
            std::shared_ptr<IBaseFilter> audio;
            if (SUCCEEDED(CoCreateFilter(FilterClass::kDSoundRender, &audio))) (void)AddFilter(audio, "Audio Renderer");
        }
        const HRESULT rendered = RenderEx(source.get(), AM_RENDEREX_RENDERTOEXISTINGRENDERERS);
        return rendered == VFW_S_PARTIAL_RENDER ? VFW_S_AUDIO_NOT_RENDERED : rendered;
    }
    HRESULT AddSourceFilter(const std::string& path, const std::string& name,
                            std::shared_ptr<IBaseFilter>* source) override {
        if (!source) return E_INVALIDARG;
        auto filter = std::make_shared<CSourceFilter>();
        // Open returns true on failure.
        if (filter->m_decoder.Open(path)) return VFW_E_CANNOT_RENDER;
        *source = filter;
        return AddFilter(filter, name);
    }
    // The flags are ignored; the first video and first audio renderer in the order they were added
    // are the ones used.
    HRESULT RenderEx(IBaseFilter* source, uint32_t) override {
        auto* movie = dynamic_cast<CSourceFilter*>(source);
        if (!movie) return E_INVALIDARG;
        CVideoRenderer* video = nullptr;
        CAudioRenderer* audio = nullptr;
        for (const auto& [filter, name] : m_filters) {
            if (!video) video = dynamic_cast<CVideoRenderer*>(filter.get());
            if (!audio) audio = dynamic_cast<CAudioRenderer*>(filter.get());
        }
        if (!video) return VFW_E_CANNOT_RENDER;
        video->m_source = movie;
        movie->m_connected = true;
        if (audio && movie->m_decoder.HasSound()) audio->m_connected = true;
        movie->m_decoder.EnableSound(audio && audio->m_connected);
        m_source = movie;
        m_audio = audio && audio->m_connected ? audio : nullptr;
        // The render is partial when the movie has sound the decoder cannot decode, or has sound
        // but no audio renderer is connected.
        const bool soundLeft = movie->m_decoder.HasUndecodedSound() || (movie->m_decoder.HasSound() && !m_audio);
        return soundLeft ? VFW_S_PARTIAL_RENDER : S_OK;
    }
    HRESULT Run() override {
        if (!m_source) return VFW_E_NOT_CONNECTED;
        // The decoding thread ends before this graph goes (Stop in the destructor).
        const bool noThread = m_source->m_decoder.Start([this](CMovieDecoder::Event event) {
            if (event == CMovieDecoder::Event::kFirstPicture) Notify(EC_PAUSED);
            if (event == CMovieDecoder::Event::kEnd) Notify(EC_COMPLETE);
            // An abort's first parameter is its reason, as a graph gives it.
            if (event == CMovieDecoder::Event::kStalled) Notify(EC_ERRORABORT, E_FAIL);
            if (event == CMovieDecoder::Event::kNoMemory) Notify(EC_ERRORABORT, E_OUTOFMEMORY);
            if (event == CMovieDecoder::Event::kSoundRefused) Notify(EC_SNDDEV_OUT_ERROR);
            if (event == CMovieDecoder::Event::kFirstPicture || event == CMovieDecoder::Event::kPicture) Invalidate();
        });
        return noThread ? E_OUTOFMEMORY : S_OK;  // as a graph says that it could not make its thread
    }
    // Always succeeds, and does nothing before a source is connected.
    HRESULT Stop() override {
        if (m_source) m_source->m_decoder.Stop();
        return S_OK;
    }
    // Held under the lock because the decoding thread reads these three values in Notify and
    // Invalidate.
    HRESULT SetNotifyWindow(HWND window, uint32_t message, LPARAM instance) override {
        std::lock_guard<std::mutex> hold(m_eventLock);
        m_window = window;
        m_message = message;
        m_instance = instance;
        return S_OK;
    }
    // Never waits, whatever timeout is passed: an empty queue gives E_ABORT at once, and param2 is
    // always 0.
    HRESULT GetEvent(int32_t* code, LPARAM* param1, LPARAM* param2, int32_t) override {
        std::lock_guard<std::mutex> hold(m_eventLock);
        if (m_events.empty()) return E_ABORT;
        if (code) *code = m_events.front().first;
        if (param1) *param1 = m_events.front().second;
        if (param2) *param2 = 0;
        m_events.pop_front();
        return S_OK;
    }
    HRESULT FreeEventParams(int32_t, LPARAM, LPARAM) override { return S_OK; }
    // Needs a connected audio renderer and a volume from -10000 to 0 inclusive.
    HRESULT put_Volume(int32_t volume) override {
        if (!m_audio) return E_NOTIMPL;
        if (volume < -10000 || volume > 0) return E_INVALIDARG;
        m_source->m_decoder.SetVolume(volume);
        return S_OK;
    }

private:
    // Posts nothing until a notify window has been set.
    void Invalidate() {  // on the decoding thread: the main thread repaints on WM_PAINT
        std::lock_guard<std::mutex> hold(m_eventLock);
        if (m_window) (void)PostMessage(m_window, WM_PAINT, 0, 0);
    }
    // The event is queued even without a window, and each event posts exactly one message carrying
    // the instance value as lParam.
    void Notify(int32_t code, LPARAM param = 0) {  // on the decoding thread
        std::lock_guard<std::mutex> hold(m_eventLock);
        m_events.emplace_back(code, param);
        if (m_window) (void)PostMessage(m_window, m_message, 0, m_instance);
    }

    // The filters in the order they were added; these shared pointers keep alive the objects that
    // m_source and m_audio point into.
    std::vector<std::pair<std::shared_ptr<IBaseFilter>, std::string>> m_filters;
    CSourceFilter* m_source = nullptr;  // owned by m_filters
    CAudioRenderer* m_audio = nullptr;  // the connected audio renderer, owned by m_filters
    std::mutex m_eventLock;
    std::deque<std::pair<int32_t, LPARAM>> m_events;  // code, param1; guarded by m_eventLock, like the three below
    HWND m_window = nullptr;
    uint32_t m_message = 0;
    LPARAM m_instance = 0;
};

}  // namespace

HRESULT CoCreateFilterGraph(std::shared_ptr<IGraphBuilder>* graph) {
    if (!graph) return E_INVALIDARG;
    *graph = std::make_shared<CFilterGraph>();
    return S_OK;
}

// Any kind other than kDSoundRender yields a video renderer, which starts out windowless only for
// kEnhancedVideoRenderer.
HRESULT CoCreateFilter(FilterClass kind, std::shared_ptr<IBaseFilter>* filter) {
    if (!filter) return E_INVALIDARG;
    if (kind == FilterClass::kDSoundRender)
        *filter = std::make_shared<CAudioRenderer>();
    else  // the EVR has no rendering mode to set: it is windowless from the start
        *filter = std::make_shared<CVideoRenderer>(kind == FilterClass::kEnhancedVideoRenderer);
    return S_OK;
}

}  // namespace velmora::platform
