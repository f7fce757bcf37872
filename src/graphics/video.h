// The full-window movie player of the "video" tag: a movie graph whose
// windowless video renderer draws on the game window itself, chosen by the
// tag's "mode". While a movie is open the stage draws nothing.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "graphics/video_host.h"
#include "platform/hresult.h"
#include "platform/window_types.h"

namespace velmora {

namespace platform {
class IGraphBuilder;
class IBaseFilter;
class IVMRWindowlessControl;
}  // namespace platform

class CVideo {
public:
    static constexpr uint32_t kGraphMessage = platform::WM_USER + 1;  // the graph's events wait

    explicit CVideo(std::unique_ptr<IVideoHost> host);  // listens to the window's messages; null: none
    CVideo(const CVideo&) = delete;
    CVideo& operator=(const CVideo&) = delete;
    virtual ~CVideo();  // Close, then stops listening

    // name in UTF-8 (a loose file of the game), volume 0..1000, kind 1 (VMR-9),
    // 2 (the enhanced renderer) or any other (VMR-7) chooses the video renderer.
    // True on failure, with nothing left open.
    [[nodiscard]] virtual bool Open(const std::string& name, int volume, int kind);
    virtual void Close();
    virtual bool IsOpen() const { return m_graph != nullptr; }  // a movie is open and the stage must not draw
    // The last movie was closed because it could not go on (its graph's
    // EC_ERRORABORT), not at its end or by Close; until the next Open.
    bool WasAborted() const { return m_aborted; }
    // The last Open failed because the system gave no thread (or memory) to play the movie with.
    bool LackedThread() const { return m_lackedThread; }
    // The movie was aborted because a picture or the sound decoded could not get its memory.
    bool LackedMemory() const { return m_lackedMemory; }
    // Why the open movie plays without its sound: its track cannot be
    // decoded, or the sound device refused it. Said once: the next call
    // answers kNone until another movie opens.
    enum class ESoundLoss { kNone, kUndecoded, kRefused };
    ESoundLoss TakeSoundLoss() { return std::exchange(m_soundLoss, ESoundLoss::kNone); }

    // Fits the picture into the window's client area.
    void UpdateVideoPosition();
    // The listener on the game window; false ends the message.
    bool OnWindowMessage(platform::HWND window, uint32_t message, platform::WPARAM wParam, platform::LPARAM lParam,
                         platform::LRESULT& result);
    // Where the VMR-7 picture goes; the rest of the client area is painted black.
    const platform::RECT& GetPictureRect() const { return m_pictureRect; }
    bool IsPictureReady() const { return m_pictureReady; }
    // Whether the movie painted the window since the last call: what the
    // stage showed there is gone, open movie or not.
    bool TakeWindowPainted() { return std::exchange(m_windowPainted, false); }

private:
    [[nodiscard]] platform::HRESULT Build(const std::string& path, int kind);  // Open's graph
    platform::HWND Handle() const;

    std::unique_ptr<IVideoHost> m_host;
    std::shared_ptr<platform::IGraphBuilder> m_graph;  // also the media control, events and audio
    std::shared_ptr<platform::IBaseFilter> m_renderer;
    platform::IVMRWindowlessControl* m_vmr7 = nullptr;  // at most one of the three is set
    platform::IVMRWindowlessControl* m_vmr9 = nullptr;
    platform::IVMRWindowlessControl* m_evr = nullptr;
    platform::RECT m_pictureRect;  // VMR-7: the client area outside it is the black border
    bool m_pictureReady = false;
    bool m_windowPainted = false;
    bool m_aborted = false;
    bool m_lackedThread = false;
    bool m_lackedMemory = false;
    ESoundLoss m_soundLoss = ESoundLoss::kNone;
};

}  // namespace velmora
