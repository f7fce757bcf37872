// DirectShow as the movie player uses it, over FFmpeg's libraries: a filter
// graph that plays one local file, windowless video renderers that draw the
// newest picture on the window when asked on the main thread (through the
// GPU swap chain on a window it draws, else into the software surface), an
// audio renderer, volume, media events posted to a window, Run and
// Stop. Only plain local files are ever read.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/hresult.h"
#include "platform/window_types.h"

namespace velmora::platform {

constexpr HRESULT VFW_E_NOT_CONNECTED = static_cast<HRESULT>(0x80040209);
constexpr HRESULT VFW_E_CANNOT_RENDER = static_cast<HRESULT>(0x80040218);
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004);
// Successes in part: an output of the source (its sound) was not rendered.
constexpr HRESULT VFW_S_PARTIAL_RENDER = 0x00040242;      // RenderEx
constexpr HRESULT VFW_S_AUDIO_NOT_RENDERED = 0x00040258;  // RenderFile

constexpr int32_t EC_COMPLETE = 1;
constexpr int32_t EC_ERRORABORT = 3;  // the movie cannot go on
constexpr int32_t EC_PAUSED = 14;
constexpr int32_t EC_SNDDEV_OUT_ERROR = 0x200;  // the sound device did not take the sound: it plays on without
constexpr uint32_t AM_RENDEREX_RENDERTOEXISTINGRENDERERS = 1;
constexpr uint32_t VMRMode_Windowless = 2;
constexpr uint32_t VMR_ARMODE_LETTER_BOX = 1;
constexpr uint32_t MFVideoARMode_PreservePicture = 1;

// The filters that can be made (CoCreateInstance's class ids).
enum class FilterClass {
    kVideoMixingRenderer,   // VMR-7
    kVideoMixingRenderer9,  // VMR-9
    kEnhancedVideoRenderer,
    kDSoundRender,
};

class IVMRWindowlessControl;

class IBaseFilter {
public:
    virtual ~IBaseFilter() = default;
    // VMR-7 and VMR-9's IVMRFilterConfig::SetRenderingMode; only windowless mode exists.
    virtual HRESULT SetRenderingMode(uint32_t mode) = 0;
    // The windowless control of a video renderer (VMR-7, VMR-9 or the EVR's
    // display control); null for other filters or before windowless mode.
    virtual IVMRWindowlessControl* GetWindowlessControl() = 0;
    virtual bool IsConnected() const = 0;  // some pin of the filter is connected
};

// What the three renderers' windowless controls have in common.
class IVMRWindowlessControl {
public:
    virtual ~IVMRWindowlessControl() = default;
    virtual HRESULT SetVideoClippingWindow(HWND window) = 0;
    virtual HRESULT SetAspectRatioMode(uint32_t mode) = 0;  // letterbox / preserve picture: fit inside the target
    virtual HRESULT GetNativeVideoSize(int32_t* width, int32_t* height) = 0;
    virtual HRESULT SetVideoPosition(const RECT* source, const RECT* target) = 0;  // null source: the whole picture
    // Draws the newest picture into the target of the window given to
    // SetVideoClippingWindow, the rest of the client area black. Main thread.
    virtual HRESULT RepaintVideo(HWND window, HDC dc) = 0;
    virtual HRESULT DisplayModeChanged() = 0;
};

class IGraphBuilder {
public:
    virtual ~IGraphBuilder() = default;
    virtual HRESULT AddFilter(const std::shared_ptr<IBaseFilter>& filter, const std::string& name) = 0;
    virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
    // Builds the whole graph for a host path: the movie to the video renderer
    // in the graph, its sound to an audio renderer of its own when it has any.
    // VFW_S_AUDIO_NOT_RENDERED: it has sound that cannot be decoded.
    virtual HRESULT RenderFile(const std::string& path) = 0;
    // The source filter of a host path (opened and checked to have pictures).
    virtual HRESULT AddSourceFilter(const std::string& path, const std::string& name,
                                    std::shared_ptr<IBaseFilter>* source) = 0;
    // IFilterGraph2::RenderEx on every output of source, to the renderers in
    // the graph only. VFW_S_PARTIAL_RENDER: its sound is not rendered (it
    // cannot be decoded, or there is no audio renderer).
    virtual HRESULT RenderEx(IBaseFilter* source, uint32_t flags) = 0;
    // IMediaControl.
    virtual HRESULT Run() = 0;
    virtual HRESULT Stop() = 0;
    // IMediaEventEx: events are posted as message to window; GetEvent takes
    // one (timeout 0 only), E_ABORT when none waits.
    virtual HRESULT SetNotifyWindow(HWND window, uint32_t message, LPARAM instance) = 0;
    virtual HRESULT GetEvent(int32_t* code, LPARAM* param1, LPARAM* param2, int32_t timeout) = 0;
    virtual HRESULT FreeEventParams(int32_t code, LPARAM param1, LPARAM param2) = 0;
    // IBasicAudio: hundredths of a decibel, -10000..0. E_NOTIMPL without sound.
    virtual HRESULT put_Volume(int32_t volume) = 0;
};

HRESULT CoCreateFilterGraph(std::shared_ptr<IGraphBuilder>* graph);
HRESULT CoCreateFilter(FilterClass kind, std::shared_ptr<IBaseFilter>* filter);

}  // namespace velmora::platform
