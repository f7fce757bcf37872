// The full-window movie player of the "video" tag. Movies over the whole
// window cannot be played yet: Open reports failure, so no movie is ever open
// and the stage always draws.
#pragma once
#include <string>

namespace velmora {

class CGameWindow;

class CVideo {
public:
    explicit CVideo(CGameWindow* window) : m_window(window) {}
    virtual ~CVideo() = default;

    // name in UTF-8, volume 0..1000, kind 1 or 2 chooses the video renderer.
    // True on failure: always, until movies can be played.
    [[nodiscard]] virtual bool Open(const std::string& name, int volume, int kind) { return true; }
    virtual void Close() {}
    virtual bool IsOpen() const { return false; }  // a movie is open and the stage must not draw

private:
    CGameWindow* m_window;  // borrowed
};

}  // namespace velmora
