// Frame animation: a layer that shows one of its frame layers at a time,
// switching by wall-clock time, looping a given number of times or endlessly.
#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "display/layer.h"

namespace velmora {

// Holds the time that every animation shows, for as long as it lives: the
// stage holds one over a render pass, so that what the pass decides from the
// change bits and what it draws show the same frames. Main thread only.
class CAnimationClockHold {
public:
    explicit CAnimationClockHold(uint32_t now);
    ~CAnimationClockHold();
    CAnimationClockHold(const CAnimationClockHold&) = delete;
    CAnimationClockHold& operator=(const CAnimationClockHold&) = delete;

private:
    bool m_wasHeld;
    uint32_t m_previous;
};

class CAnimationLayer : public CLayer {
public:
    // Start time in ms within a loop → the frame; an empty frame marks the loop point.
    using FrameMap = std::map<uint32_t, std::shared_ptr<ILayer>>;

    CAnimationLayer();  // no renderer and no surface of its own: the frames carry the images
    ~CAnimationLayer() override;

    // Deep shares the frames and keeps the place in the animation.
    std::unique_ptr<IDisplayObject> Clone(bool deep) override;
    // Those of the first frame; without it 0, 0, x and y.
    float GetWidth() override;
    float GetHeight() override;
    float GetRight() override;
    float GetBottom() override;
    // Ticks first unless a frame change is already pending, so that whoever
    // asks sees it; a hidden animation reports only its hiding.
    uint32_t GetChangeFlags() override;
    void OnUpdate(const CMatrix2D& world, float alpha, uint32_t bits) override;
    void Draw(const CMatrix2D& world, float alpha, uint32_t bits) override;

    // Starts over with layer as the only frame, looping endlessly.
    virtual void SetFirstFrame(std::shared_ptr<ILayer> layer);
    // Stores or replaces the frame at time (ms, > 0); an empty layer ends the loop there.
    virtual void AddFrame(std::shared_ptr<ILayer> layer, uint32_t time);
    virtual bool HasNextFrame();  // false at the last frame and before an end marker
    virtual void SetLoopCount(int count) { m_loopCount = count; }  // -1 endless; 0 stops at the end marker
    virtual const FrameMap& GetFrames() { return m_frames; }
    virtual void Tick();  // by the millisecond clock, or the time held
    // Advances to the frame due at now; the clock starts at the first tick.
    void TickAt(uint32_t now);
    uint32_t GetCurrentFrameTime() const { return m_currentFrameTime; }

private:
    CAnimationLayer(const CAnimationLayer&) = default;  // Clone's: shares the frames
    ILayer* FirstFrame() const;
    ILayer* CurrentFrame() const;

    FrameMap m_frames;
    uint32_t m_startTime = 0;  // clock at the start of the current loop; 0 = not started
    uint32_t m_currentFrameTime = 0;  // the key of the frame shown
    int m_loopCount = -1;  // loops still allowed
};

}  // namespace velmora
