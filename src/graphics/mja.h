// MJA movies: the engine's own format, JPEG frames (each with an optional
// greyscale JPEG mask as its alpha) back to back after an 8-byte header,
// decoded on the main thread one frame per update.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "graphics/video_layer.h"

namespace velmora {

class CJpg;
class CPackFile;
class ISurface;

class CMja : public IVideoLayer {
public:
    CMja();
    ~CMja() override;

    // Indexes the frames and shows frame 0. True on failure: no "MJA" header,
    // a frame rate of 0 or below, or no complete frame.
    [[nodiscard]] bool Open(std::shared_ptr<ISurface> surface, std::shared_ptr<CPackFile> file, bool loop) override;
    void Update() override;  // UpdateAt the millisecond clock
    // Starts the clock at the first call after Open, then decodes the frame
    // due at now (every call decodes). The last frame ends the movie or, with
    // loop, restarts the clock.
    void UpdateAt(uint32_t now);
    bool IsPlaying() override { return m_msPerFrame != 0; }
    void SetDelayMargin(int) override {}  // every frame is decoded in time or late, never skipped
    void SetEndCallback(std::function<void()> callback) override { m_endCallback = std::move(callback); }
    // Decodes one indexed frame into the surface; a decoding error leaves
    // what the decoder left.
    void DecodeFrame(uint32_t frame);

private:
    struct SEntry {
        uint32_t offset;    // of the frame's JPEG in the file
        uint32_t size;      // of the JPEG
        uint32_t maskSize;  // 0 without masks
    };

    std::shared_ptr<CJpg> m_decoder;
    std::shared_ptr<ISurface> m_surface;
    std::shared_ptr<CPackFile> m_file;
    uint8_t m_flags = 0;  // bit 0: every frame has a mask
    std::vector<SEntry> m_index;
    bool m_loop = false;
    std::function<void()> m_endCallback;
    uint32_t m_startTime = 0;  // 0 = not started
    float m_msPerFrame = 0;    // 0 = not playing
    std::vector<uint8_t> m_frameBuffer;  // as large as the largest frame
    std::vector<uint8_t> m_maskBuffer;   // as large as the largest mask
};

std::shared_ptr<CMja> MakeMja();

}  // namespace velmora
