// A movie that plays into a surface shown by an ordinary image layer. The
// script layer node that holds it advances it from its render pass while its
// page is visible. Header-only: the movie formats implement it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace velmora {

class CPackFile;
class ISurface;

// What a movie cannot show of its file, said so that the game's log can:
// the movie plays on without it.
struct SVideoNotice {
    enum class EKind {
        kFrameNotShown,  // a frame that does not decode; said for the first such frame only
        kMaskNotUsed,    // a mask movie beside the movie that cannot give its alpha
    };
    EKind kind = EKind::kFrameNotShown;
    uint32_t frame = 0;  // kFrameNotShown: its number
    std::string name;    // kMaskNotUsed: the mask movie's file
    const char* why = "";  // the cause, in words that follow "since"
};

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
    // Called with what the movie cannot show, from Open on: set it first.
    virtual void SetNoticeCallback(std::function<void(const SVideoNotice&)> callback) = 0;
};

}  // namespace velmora
