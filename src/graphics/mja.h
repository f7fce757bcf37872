// MJA movies: the engine's own format, JPEG frames (each with an optional
// greyscale JPEG mask as its alpha) back to back after an 8-byte header,
// decoded on the main thread when the clock reaches them, each once: an
// update whose frame is the one shown decodes nothing. The frames are found
// as the clock reaches them, never indexed ahead: a file of millions of
// empty frames costs no memory and no more than a few thousand steps an
// update.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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

    // Shows frame 0. True on failure: no "MJA" header, a frame rate of 0 or
    // below, no complete frame 0, or no memory for frame 0 (LackedMemory).
    [[nodiscard]] bool Open(std::shared_ptr<ISurface> surface, std::shared_ptr<CPackFile> file, bool loop) override;
    // The last Open failed because frame 0's bytes or picture could not get memory.
    bool LackedMemory() const { return m_lackedMemory; }
    void Update() override;  // UpdateAt the millisecond clock
    // Starts the clock at the first call after Open, then decodes the frame
    // due at now, or the furthest one kStepsPerUpdate frames on when it lies
    // further, unless that frame is the one decoded last. The last frame ends
    // the movie or, with loop, restarts the clock. A frame that cannot get
    // its memory is not shown (the one before stays, said on standard error),
    // nor one that does not decode (said to the notice callback, the first
    // time); the clock goes on.
    void UpdateAt(uint32_t now);
    bool IsPlaying() override { return m_msPerFrame != 0; }
    void SetDelayMargin(int) override {}  // every frame is decoded in time or late, never skipped
    void SetEndCallback(std::function<void()> callback) override { m_endCallback = std::move(callback); }
    void SetNoticeCallback(std::function<void(const SVideoNotice&)> callback) override {
        m_noticeCallback = std::move(callback);
    }

    static constexpr uint32_t kStepsPerUpdate = 4096;  // frames passed over in one update, at most
    // A JPEG (or mask) of one frame, at most: a hundred times a real movie's.
    static constexpr uint32_t kMaxFrameBytes = 16u << 20;

private:
    struct SEntry {
        int64_t offset = 0;     // of the frame's JPEG in the file
        uint32_t size = 0;      // of the JPEG
        uint32_t maskSize = 0;  // 0 without masks
        int64_t end = 0;        // where the next frame starts
    };

    // The whole frame starting at position into entry; true when the file
    // holds none there (it ends, or the frame is larger than kMaxFrameBytes).
    [[nodiscard]] bool ReadEntry(int64_t position, SEntry& entry);
    void Rewind();  // back to frame 0
    void Step();    // on to the next frame, which must exist
    // The current frame, unless it is the one decoded last; a decoding
    // error leaves what the decoder left, and the first one is said. True
    // when the frame's bytes or picture could not get memory.
    [[nodiscard]] bool DecodeFrame();
    void SayNotice();  // to the notice callback, when there is one to say

    std::shared_ptr<CJpg> m_decoder;
    std::shared_ptr<ISurface> m_surface;
    std::shared_ptr<CPackFile> m_file;
    int64_t m_fileSize = 0;
    uint8_t m_flags = 0;  // bit 0: every frame has a mask
    bool m_loop = false;
    bool m_lackedMemory = false;
    std::function<void()> m_endCallback;
    std::function<void(const SVideoNotice&)> m_noticeCallback;
    bool m_noticed = false;                 // a frame that does not decode was found
    std::optional<SVideoNotice> m_notice;  // what the update says last
    uint32_t m_startTime = 0;  // 0 = not started
    float m_msPerFrame = 0;    // 0 = not playing
    uint32_t m_frame = 0;      // the current frame's number
    int64_t m_decodedFrame = -1;  // the number of the frame decoded last; -1 none
    SEntry m_first;
    SEntry m_current;
    SEntry m_next;             // the following frame's, when m_hasNext
    bool m_hasNext = false;
    std::vector<uint8_t> m_frameBuffer;  // as large as the largest frame met
    std::vector<uint8_t> m_maskBuffer;   // as large as the largest mask met
};

std::shared_ptr<CMja> MakeMja();

}  // namespace velmora
