// CVideo: Open builds the movie graph for the renderer kind, the window's
// messages drive it, and Close takes it apart.
#include "graphics/video.h"

#include "platform/direct_show.h"
#include "platform/message_queue.h"
#include "platform/window_placement.h"
#include "resources/host_path.h"
#include "resources/string_helpers.h"

namespace velmora {

using namespace platform;

// Registers a listener that forwards each message of the game window to OnWindowMessage; the
// lambda holds this, so it must not outlive the object. With a null host no messages arrive, and
// Handle() returns null.
CVideo::CVideo(std::unique_ptr<IVideoHost> host) : m_host(std::move(host)) {
    if (m_host) {
        m_host->AddListener(this, [this](HWND handle, uint32_t message, WPARAM wParam, LPARAM lParam,
                                         LRESULT& result) {
            return OnWindowMessage(handle, message, wParam, lParam, result);
        });
    }
    // The monitor's power and the session's lock are not reported to
    // windows here, so there is nothing to register for.
}

CVideo::~CVideo() {
    // Close runs while the listener is still registered, and the listener is removed only after
    // it, so no message reaches the object once it is being destroyed.
    Close();
    if (m_host) m_host->RemoveListener(this);
}

HWND CVideo::Handle() const { return m_host ? m_host->GetHandle() : nullptr; }

bool CVideo::Open(const std::string& name, int volume, int kind) {
    Close();
    // The outcome flags are reset here, not in Close, so WasAborted, LackedMemory and
    // TakeSoundLoss still answer after a movie closes itself, until the next Open.
    m_aborted = false;
    m_lackedThread = false;
    m_lackedMemory = false;
    m_soundLoss = ESoundLoss::kNone;
    // A loose file of the game: '\' between folders, any case on disk.
    std::string path;
    // An empty name, or a nonzero result from ToHostPath, counts as failure without calling Build.
    const HRESULT built = name.empty() || ToHostPath(name, kCharsetUtf8, path) ? E_FAIL : Build(path, kind);
    if (FAILED(built)) {
        // Close takes down whatever Build managed to add, so IsOpen is false after any failed
        // Open.
        Close();
        return true;
    }
    // These codes are successes, yet part of the movie, usually its sound, found no renderer.
    if (built == VFW_S_AUDIO_NOT_RENDERED || built == VFW_S_PARTIAL_RENDER) m_soundLoss = ESoundLoss::kUndecoded;
    // VMR-7 and VMR-9 are placed before Run; the enhanced renderer is placed at EC_PAUSED.
    if (m_vmr7 || m_vmr9) UpdateVideoPosition();
    (void)m_graph->put_Volume(m_host ? m_host->VolumeToDecibels(volume) : 0);  // fails only for a silent movie
    // The graph's events then arrive as kGraphMessage and are handled in OnWindowMessage.
    if (FAILED(m_graph->SetNotifyWindow(Handle(), kGraphMessage, 0))) {
        Close();
        return true;
    }
    if (const HRESULT ran = m_graph->Run(); FAILED(ran)) {
        m_lackedThread = ran == E_OUTOFMEMORY;  // the graph found no thread (or memory) to play with
        Close();
        return true;
    }
    return false;
}

HRESULT CVideo::Build(const std::string& path, int kind) {
    // Example: kind 1 gives VMR-9, kind 2 the enhanced renderer, and kind 0 or 7 gives VMR-7.
    const FilterClass renderer = kind == 1   ? FilterClass::kVideoMixingRenderer9
                                 : kind == 2 ? FilterClass::kEnhancedVideoRenderer
                                             : FilterClass::kVideoMixingRenderer;
    if (FAILED(CoCreateFilterGraph(&m_graph)) || FAILED(CoCreateFilter(renderer, &m_renderer)) ||
        FAILED(m_graph->AddFilter(m_renderer, "Video Renderer")))
        return E_FAIL;
    if (renderer != FilterClass::kEnhancedVideoRenderer && FAILED(m_renderer->SetRenderingMode(VMRMode_Windowless)))
        return E_FAIL;
    IVMRWindowlessControl* control = m_renderer->GetWindowlessControl();
    if (!control || FAILED(control->SetVideoClippingWindow(Handle()))) return E_FAIL;
    // VMR-7 lets RenderFile build the rest of the graph, sound included. The other two add a
    // source and a DirectSound renderer themselves, and RenderEx may then connect only to
    // renderers already in the graph.
    if (renderer == FilterClass::kVideoMixingRenderer) {
        m_vmr7 = control;
        return m_graph->RenderFile(path);
    }
    if (FAILED(control->SetAspectRatioMode(renderer == FilterClass::kVideoMixingRenderer9
                                               ? VMR_ARMODE_LETTER_BOX
                                               : MFVideoARMode_PreservePicture)))
        return E_FAIL;
    (renderer == FilterClass::kVideoMixingRenderer9 ? m_vmr9 : m_evr) = control;
    std::shared_ptr<IBaseFilter> source, audio;
    if (const HRESULT added = m_graph->AddSourceFilter(path, path, &source); FAILED(added)) return added;
    if (FAILED(CoCreateFilter(FilterClass::kDSoundRender, &audio)) ||
        FAILED(m_graph->AddFilter(audio, "Audio Renderer")))
        return E_FAIL;
    const HRESULT rendered = m_graph->RenderEx(source.get(), AM_RENDEREX_RENDERTOEXISTINGRENDERERS);
    if (FAILED(rendered)) return E_FAIL;
    if (!audio->IsConnected()) (void)m_graph->RemoveFilter(audio.get());  // no sound, or none that decodes
    // The success code is passed on as it is, so Open can still see a partial render.
    return rendered;
}

void CVideo::Close() {
    // WM_PAINT stops repainting at once, before the renderer goes away.
    m_pictureReady = false;
    if (m_evr) {
        const RECT empty;
        (void)m_evr->SetVideoPosition(nullptr, &empty);
    }
    if (m_graph) (void)m_graph->Stop();
    // The control pointers are cleared before the graph that holds them is released.
    m_evr = m_vmr9 = m_vmr7 = nullptr;
    m_renderer.reset();
    m_graph.reset();
}

void CVideo::UpdateVideoPosition() {
    IVMRWindowlessControl* control = m_vmr9 ? m_vmr9 : m_vmr7;
    if (!control && !m_evr) return;
    RECT client;
    if (!GetClientRect(Handle(), &client)) return;
    int32_t w = 0, h = 0;
    // Only the enhanced renderer reaches here without a control; w and h then stay 0, and it is
    // given a null source.
    if (control && FAILED(control->GetNativeVideoSize(&w, &h))) return;
    const RECT source{0, 0, w, h};
    if (!m_vmr7) {  // VMR-9 and the enhanced renderer fit the picture themselves
        (void)(m_vmr9 ? m_vmr9 : m_evr)->SetVideoPosition(m_vmr9 ? &source : nullptr, &client);
        return;
    }
    if (w <= 0 || h <= 0) return;
    const int32_t W = client.right, H = client.bottom;
    const float a = static_cast<float>(w) / static_cast<float>(h);
    RECT picture;
    // Example: a 640x480 movie in a 1280x600 client area has a = 1.333, below 2.133, so width =
    // 800 and the picture is {240, 0, 1040, 600}. In an 800x800 area the height is 600 and the
    // picture is {0, 100, 800, 700}.
    if (a >= static_cast<float>(W) / static_cast<float>(H)) {
        const auto height = static_cast<int32_t>(static_cast<float>(W) / a);
        picture = RECT{0, (H - height) / 2, W, (H - height) / 2 + height};
    } else {
        const auto width = static_cast<int32_t>(static_cast<float>(H) * a);
        picture = RECT{(W - width) / 2, 0, (W - width) / 2 + width, H};
    }
    m_pictureRect = picture;
    (void)m_vmr7->SetVideoPosition(&source, &picture);
}

bool CVideo::OnWindowMessage(HWND window, uint32_t message, WPARAM, LPARAM, LRESULT&) {
    switch (message) {
    case WM_SIZE:
        UpdateVideoPosition();
        return true;
    case WM_PAINT:
        // The renderer paints what its picture leaves of the client area black.
        if (m_pictureReady) {
            if (IVMRWindowlessControl* control = m_vmr9 ? m_vmr9 : m_evr ? m_evr : m_vmr7) {
                (void)control->RepaintVideo(window, nullptr);
                m_windowPainted = true;
            }
        }
        return true;
    case WM_DISPLAYCHANGE:
        if (m_vmr7 || m_vmr9) (void)(m_vmr7 ? m_vmr7 : m_vmr9)->DisplayModeChanged();
        return true;
    case kGraphMessage: {
        int32_t code = 0;
        LPARAM one = 0, two = 0;
        // A zero timeout drains only the queued events. The Close at EC_COMPLETE or EC_ERRORABORT
        // clears m_graph, which ends the loop.
        while (m_graph && SUCCEEDED(m_graph->GetEvent(&code, &one, &two, 0))) {
            (void)m_graph->FreeEventParams(code, one, two);
            if (code == EC_COMPLETE || code == EC_ERRORABORT) {
                m_aborted = code == EC_ERRORABORT;
                // For an abort, the first event parameter holds the failing HRESULT.
                m_lackedMemory = m_aborted && static_cast<HRESULT>(one) == E_OUTOFMEMORY;  // the abort's reason
                Close();
            } else if (code == EC_SNDDEV_OUT_ERROR) {
                m_soundLoss = ESoundLoss::kRefused;
            } else if (code == EC_PAUSED) {
                // The first picture is ready, so painting may begin.
                m_pictureReady = true;
                if (m_evr) UpdateVideoPosition();
                (void)PostMessage(window, WM_PAINT, 0, 0);  // the first picture is drawn at once
            }
        }
        // The graph's own message is consumed; all others go on.
        return false;
    }
    default:
        return true;
    }
}

}  // namespace velmora
