// A movie that plays into a surface shown by an ordinary image layer. The
// script layer node that holds it advances it from its render pass while its
// page is visible. Header-only: the movie formats implement it.
#pragma once
#include <functional>
#include <memory>

namespace velmora {

class CPackFile;
class ISurface;

class IVideoLayer {
public:
    virtual ~IVideoLayer() = default;
    // Plays file into surface from its first frame. True on failure (not a
    // movie of this format), which leaves the surface untouched.
    [[nodiscard]] virtual bool Open(std::shared_ptr<ISurface> surface, std::shared_ptr<CPackFile> file,
                                    bool loop) = 0;
    virtual void Update() = 0;  // advances by the clock and refreshes the surface
    virtual bool IsPlaying() = 0;
    virtual void SetDelayMargin(int milliseconds) = 0;
    // Called once when a movie that does not loop ends.
    virtual void SetEndCallback(std::function<void()> callback) = 0;
};

}  // namespace velmora
