// Ogg Theora movies: a decoder thread per movie reads and decodes one frame
// ahead of what the layer asks for; Update converts the frame into the
// target surface, with alpha from an optional mask movie "<name>_m.<ext>",
// and asks for the next frame by the clock, jumping ahead when it has
// fallen behind by more than the delay margin.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "graphics/video_layer.h"
#include "resources/geometry.h"
#include "resources/sync_event.h"

namespace velmora {

class CPackFile;
class ISurface;

class CTheora : public IVideoLayer {
public:
    CTheora();
    ~CTheora() override;  // closes

    // Reads the headers, opens the mask movie when there is one and starts
    // decoding. True on failure: no Theora stream, one whose headers are not
    // completed because another stream begins after it, one whose frames lie
    // further apart than platform/movie_time.h allows, or no thread to decode
    // it or its mask (LackedThread), or no memory for its picture or
    // decoder (LackedMemory).
    [[nodiscard]] bool Open(std::shared_ptr<ISurface> surface, std::shared_ptr<CPackFile> file, bool loop) override;
    // The last Open failed because the system gave no thread to decode with.
    bool LackedThread() const { return m_lackedThread; }
    // The last Open failed because its picture or decoder could not get memory.
    bool LackedMemory() const { return m_lackedMemory; }
    void Update() override;  // UpdateAt the millisecond clock
    // Shows the frame asked for last, then asks for the one due at now; while
    // the decoder (or the mask's) has not made that frame yet, nothing
    // changes: the main thread never waits for it. Past the last frame:
    // closes, then calls the end callback. True when it found the decoder late.
    bool UpdateAt(uint32_t now);
    // From Open to the update that finds the end (or Close). Not the decoder
    // thread's stop, which comes a frame early, whenever that thread gets there.
    bool IsPlaying() override;
    // Jump ahead once the display is more than milliseconds behind; -1 never.
    void SetDelayMargin(int milliseconds) override { m_delayMargin = milliseconds; }
    void SetEndCallback(std::function<void()> callback) override { m_endCallback = std::move(callback); }
    // Told of a mask movie beside this one that is not used.
    void SetNoticeCallback(std::function<void(const SVideoNotice&)> callback) override {
        m_noticeCallback = std::move(callback);
    }
    // Stops and joins the decoder thread, then frees the decoder and the mask
    // movie. Nothing when closed.
    virtual void Close();

private:
    struct SCodec;  // the Ogg and Theora states

    // Opens the file's Theora stream (closing first) and creates the target
    // at the picture size. True on failure.
    [[nodiscard]] bool ReadHeaders();
    // Opens and starts the mask movie when there is one that fits; true when
    // there is, but no thread to decode it. One that does not fit, or is no
    // movie, is left out and said to the notice callback.
    [[nodiscard]] bool OpenMaskMovie();
    // Resets the frame numbers and starts the decoder thread; true when the
    // system gives none.
    [[nodiscard]] bool Start();
    void DecoderThread();
    void ShowPicture();  // converts the decoded picture (and the mask's) into the target
    void Request(uint32_t now);

    std::shared_ptr<ISurface> m_surface;  // empty for a mask movie
    std::shared_ptr<CPackFile> m_file;
    bool m_loop = false;
    bool m_lackedThread = false;
    bool m_lackedMemory = false;
    std::atomic<bool> m_stopped{false};  // out of data or closed; written under m_lock
    int m_delayMargin = -1;
    std::function<void()> m_endCallback;
    std::function<void(const SVideoNotice&)> m_noticeCallback;
    std::unique_ptr<SCodec> m_codec;
    IntPoint m_pictureOffset;  // of the picture region in the decoded frame
    float m_msPerFrame = 0;
    int m_jumpLimit = 0;  // the most frames one request skips: the frame rate rounded up
    std::thread m_decoderThread;
    bool m_newPicture = false;  // the last decoded packet made a new picture; under m_lock
    uint32_t m_startTime = 0;   // 0 = not started
    int m_decoded = -1;         // under m_lock
    int m_requested = 0;        // under m_lock
    std::recursive_mutex m_lock;
    CSyncEvent m_frameEvent;  // both sides wait on it for each other
    std::shared_ptr<CTheora> m_mask;
};

std::shared_ptr<CTheora> MakeTheora();

}  // namespace velmora
