// The game window and the sound players' volume scale, as the full-window
// movie player reaches them.
#pragma once
#include "graphics/video_host.h"

namespace velmora {

class CGameWindow;

class CGameVideoHost : public IVideoHost {
public:
    explicit CGameVideoHost(CGameWindow& window) : m_window(window) {}

    platform::HWND GetHandle() const override;
    void AddListener(const void* key, Listener listener) override;
    void RemoveListener(const void* key) override;
    int32_t VolumeToDecibels(int32_t volume) const override;

private:
    CGameWindow& m_window;  // outlives the stage and its movie player
};

}  // namespace velmora
