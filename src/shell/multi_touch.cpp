// The gesture recogniser and the game window's touch messages.
#include "shell/multi_touch.h"

#include <cstdlib>
#include <vector>

#include "platform/display.h"
#include "platform/touch.h"
#include "platform/window_placement.h"
#include "resources/clock.h"
#include "shell/window.h"

namespace velmora {

using namespace platform;

namespace {
// Touch is all the game wants: no press-and-hold, flicks or other system gestures.
constexpr LRESULT kNoSystemGestures = 0x01198311;
}  // namespace

CMultiTouchBase::CMultiTouchBase() : m_clock(GetTickMilliseconds) {}

CMultiTouchBase::~CMultiTouchBase() = default;

// A down is dropped while the current gesture already has m_maxTouches fingers; the finger never
// enters the table, so its later moves and up find no entry and are ignored.
void CMultiTouchBase::OnTouchDown(int id, const IntPoint& point, uint32_t time) {
    if (m_maxTouches != kNoLimit && m_gestureCount >= m_maxTouches) return;
    // OnFirstTouch fires only when this finger is the first in an empty table.
    if (m_touches.empty()) OnFirstTouch();
    // operator[] makes the entry or reuses one with the same id; the reset clears old samples, so
    // a reused id starts fresh.
    CTouch& touch = m_touches[id];
    touch = CTouch();
    touch.position = touch.downPosition = point;
    touch.positionTime = touch.downPositionTime = touch.downTime = time;
    if (m_longPressFired) return;  // the rest of the fingers wait for all to lift
    const int count = GetTouchCount();
    // Fingers join within kGestureWindow of the latest down, whether or not that down joined.
    // Example: downs at 1000 and 1300 give a two-finger gesture, since 300 < 500. A second down at
    // 1600 is too late, but a third down at 1700 is only 100 after it and starts a three-finger
    // gesture.
    if (count >= 2 && time - m_lastDownTime >= kGestureWindow) {
        m_lastDownTime = time;  // too late to join the gesture
        return;
    }
    m_gestureCount = count;
    // Only a one-finger gesture has a primary position; with several fingers it is (-1, -1), which
    // is what GetPosition reports.
    m_primary = count == 1 ? point : IntPoint(-1, -1);
    OnTouchStart(count);
    m_lastDownTime = time;
}

void CMultiTouchBase::OnTouchMove(int id, const IntPoint& point, uint32_t time) {
    const auto found = m_touches.find(id);
    if (found == m_touches.end()) return;
    CTouch& touch = found->second;
    // The position before this move becomes a sample. The deque is capped at kMaxSamples by
    // dropping the oldest, so a swipe is judged over at most the last 100 moves.
    touch.samples.push_back({touch.position, touch.positionTime});
    if (touch.samples.size() > kMaxSamples) touch.samples.pop_front();
    touch.position = point;
    touch.positionTime = time;
    // Only a lone finger that is not in a fired long press moves the primary.
    if (m_longPressFired || GetTouchCount() != 1) return;
    m_primary = point;
    OnPrimaryMove();
}

bool CMultiTouchBase::TestSwipe(const CTouch& touch, uint32_t time) {
    // A swipe needs a one-finger gesture, at least one move, and an up within kGestureWindow of
    // the down.
    if (m_longPressFired || m_swipeThreshold < 0 || m_gestureCount != 1 || touch.samples.empty() ||
        time - touch.downTime > kGestureWindow)
        return false;
    // The start is the oldest position kept: a long drag is judged by its last part.
    const CSample& oldest = touch.samples.front();
    if (oldest.point.GetX() < 0 || oldest.point.GetY() < 0) return false;
    const int dx = touch.position.GetX() - oldest.point.GetX();
    const int dy = touch.position.GetY() - oldest.point.GetY();
    // Horizontal wins only when strictly wider than tall. With threshold 40: dx=50, dy=30 gives
    // right; dx=50, dy=50 gives down; dy=-50 gives up.
    if (std::abs(dy) < std::abs(dx) && std::abs(dx) > m_swipeThreshold) {
        OnSwipe(dx > 0 ? kSwipeRight : kSwipeLeft, oldest);
        return true;
    }
    if (std::abs(dy) > m_swipeThreshold) {
        OnSwipe(dy <= 0 ? kSwipeUp : kSwipeDown, oldest);
        return true;
    }
    return false;
}

void CMultiTouchBase::OnTouchUp(int id, const IntPoint&, uint32_t time) {
    const auto found = m_touches.find(id);
    if (found == m_touches.end()) return;
    // The swipe test runs before the erase, because it reads the entry.
    const bool swiped = TestSwipe(found->second, time);
    m_touches.erase(found);
    if (!m_touches.empty()) return;
    // After a long press, no OnTouchEnd follows, and Update has already zeroed the count. A swipe
    // also suppresses OnTouchEnd. OnAllReleased fires in every case once the last finger lifts.
    if (m_longPressFired) {
        m_longPressFired = false;
    } else {
        if (!swiped) OnTouchEnd(m_gestureCount);
        m_gestureCount = 0;
    }
    OnAllReleased();
}

void CMultiTouchBase::ReleaseAll() {
    // The ids are copied first, because OnTouchUp erases from the map being walked.
    std::vector<int> ids;
    for (const auto& entry : m_touches) ids.push_back(entry.first);
    const uint32_t now = Now();
    for (int id : ids) OnTouchUp(id, IntPoint(-1, -1), now);
}

void CMultiTouchBase::Update() {
    if (m_longPressFired || !m_longPressEnabled || m_gestureCount != 1 || m_touches.empty()) return;
    // begin() is the touch with the lowest id.
    const CTouch& touch = m_touches.begin()->second;
    if (Now() - touch.downTime < kLongPressTime) return;
    // Any kept sample more than kLongPressSlack away from the down position on either axis cancels
    // the press.
    for (const CSample& sample : touch.samples) {
        if (std::abs(sample.point.GetX() - touch.downPosition.GetX()) > kLongPressSlack ||
            std::abs(sample.point.GetY() - touch.downPosition.GetY()) > kLongPressSlack)
            return;
    }
    OnLongPress();
    // Setting the flag stops Update from firing again, and the zero count stops a swipe on
    // release.
    m_longPressFired = true;
    m_gestureCount = 0;
}

CMultiTouch::CMultiTouch(CWindow* window) {
    // Without a window or a ready digitizer, the object stays unregistered and the destructor does
    // nothing.
    if (!window || !(GetSystemMetrics(SM_DIGITIZER) & NID_READY)) return;
    if (!RegisterTouchWindow(window->GetHandle(), TWF_FINETOUCH | TWF_WANTPALM)) return;
    m_window = window;
    m_registered = true;
    // The listener sets result and returns false for the two messages it handles, and returns true
    // for every other message.
    window->AddListener(this, [this](HWND handle, uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        if (message == WM_TABLET_QUERYSYSTEMGESTURESTATUS) {
            result = kNoSystemGestures;
            return false;
        }
        if (message != WM_TOUCH) return true;
        const auto input = reinterpret_cast<HTOUCHINPUT>(lParam);
        std::vector<TOUCHINPUT> records(LOWORD(wParam));
        if (!records.empty() &&
            GetTouchInputInfo(input, static_cast<uint32_t>(records.size()), records.data(), sizeof(TOUCHINPUT))) {
            const uint32_t now = Now();
            for (const TOUCHINPUT& record : records) {
                // TOUCHINPUT coordinates are hundredths of a screen pixel, so they are divided by
                // 100 and then mapped to client pixels.
                POINT point{record.x / 100, record.y / 100};
                ScreenToClient(handle, &point);
                const IntPoint position(point.x, point.y);
                const int id = static_cast<int>(record.dwID);
                if (record.dwFlags & TOUCHEVENTF_DOWN) OnTouchDown(id, position, now);
                else if (record.dwFlags & TOUCHEVENTF_MOVE) OnTouchMove(id, position, now);
                else if (record.dwFlags & TOUCHEVENTF_UP) OnTouchUp(id, position, now);
            }
        }
        // The touch handle is closed even when GetTouchInputInfo fails.
        CloseTouchInputHandle(input);
        result = 0;
        return false;
    });
}

CMultiTouch::~CMultiTouch() {
    if (!m_registered) return;
    m_window->RemoveListener(this);
    UnregisterTouchWindow(m_window->GetHandle());
}

}  // namespace velmora
