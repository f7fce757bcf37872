// Touch gestures: CMultiTouchBase recognises one-, two- and three-finger
// touches, a long press and swipes over a table of touch points; CMultiTouch
// registers the game window for touch and feeds the table from its WM_TOUCH
// messages. The gesture hooks are empty here; CVelmoraTouch gives them meaning.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>

#include "resources/geometry.h"

namespace velmora {

class CWindow;

class CMultiTouchBase {
public:
    static constexpr uint32_t kGestureWindow = 500;    // ms in which fingers join one gesture, and a swipe ends
    static constexpr size_t kMaxSamples = 100;         // earlier positions kept per touch
    static constexpr uint32_t kLongPressTime = 1001;   // ms
    static constexpr int32_t kLongPressSlack = 10;     // pixels a held finger may wander
    static constexpr int32_t kNoLimit = -1;            // maximum touches
    enum : int { kSwipeUp = 0, kSwipeRight = 1, kSwipeDown = 2, kSwipeLeft = 3 };

    // An earlier position of a touch and its time.
    struct CSample {
        IntPoint point;
        uint32_t time = 0;
    };
    // One active touch point; positions in window client pixels.
    struct CTouch {
        IntPoint position;
        uint32_t positionTime = 0;
        IntPoint downPosition;
        uint32_t downPositionTime = 0;
        uint32_t downTime = 0;
        std::deque<CSample> samples;  // oldest first
    };
    using Touches = std::map<int, CTouch>;
    using Clock = std::function<uint32_t()>;

    CMultiTouchBase();
    virtual ~CMultiTouchBase();
    CMultiTouchBase(const CMultiTouchBase&) = delete;
    CMultiTouchBase& operator=(const CMultiTouchBase&) = delete;

    // Each frame: fires the long press of a finger held still long enough.
    virtual void Update();
    virtual IntPoint GetPosition() { return m_primary; }  // (-1, -1) while several fingers are down
    virtual int GetTouchCount() { return static_cast<int>(m_touches.size()); }
    virtual Touches GetTouches() { return m_touches; }
    virtual void SetMaxTouches(int count) { m_maxTouches = count; }
    virtual void SetLongPressEnabled(bool enabled) { m_longPressEnabled = enabled; }
    virtual void SetSwipeThreshold(int pixels) { m_swipeThreshold = pixels; }  // negative: no swipes
    virtual void OnTouchDown(int id, const IntPoint& point, uint32_t time);
    virtual void OnTouchMove(int id, const IntPoint& point, uint32_t time);
    virtual void ReleaseAll();  // every touch up at (-1, -1)
    virtual void OnTouchUp(int id, const IntPoint& point, uint32_t time);

    bool IsLongPressEnabled() const { return m_longPressEnabled; }
    // The millisecond clock of touch times; tests put their own in its place.
    void SetClock(Clock clock) { m_clock = std::move(clock); }

protected:
    // Gesture hooks.
    virtual void OnFirstTouch() {}
    virtual void OnTouchStart(int count) {}
    virtual void OnLongPress() {}
    virtual void OnPrimaryMove() {}
    virtual void OnTouchEnd(int count) {}
    virtual void OnSwipe(int direction, const CSample& oldest) {}
    virtual void OnAllReleased() {}

    uint32_t Now() const { return m_clock(); }

private:
    bool TestSwipe(const CTouch& touch, uint32_t time);  // true when a swipe was made

    Touches m_touches;
    IntPoint m_primary{0, 0};
    int m_gestureCount = 0;       // fingers of the current gesture; 0 none
    uint32_t m_lastDownTime = 0;
    bool m_longPressFired = false;
    int m_maxTouches = kNoLimit;
    bool m_longPressEnabled = false;
    int m_swipeThreshold = 40;
    Clock m_clock;
};

class CMultiTouch : public CMultiTouchBase {
public:
    // Registers the window for touch when a touch device is ready; window may be null.
    explicit CMultiTouch(CWindow* window);
    ~CMultiTouch() override;  // the window hears no more of this object

    virtual bool IsRegistered() { return m_registered; }

private:
    CWindow* m_window = nullptr;  // borrowed: the game window outlives the engine's touch
    bool m_registered = false;
};

}  // namespace velmora
