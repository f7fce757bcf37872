// Touch gestures from SDL finger events, through the window's touch messages,
// to input codes; the gesture recogniser's own rules on a recording subclass.
#include "shell/velmora_touch.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/key_state.h"
#include "platform/sdl/native_window.h"
#include "platform/sdl/window_events.h"
#include "platform/touch.h"
#include "shell/velmora_input.h"
#include "shell/window.h"
#include "window_style.h"

namespace velmora::testing {
namespace {

// The game window (at 100, 50 on the desktop), the engine's input and touch
// objects on it, and a clock the test moves.
class TouchFixture : public ::testing::Test {
protected:
    // Window size in pixels. Finger positions are sent as fractions of it.
    static constexpr int32_t kWidth = 640, kHeight = 480;

    void SetUp() override {
        // A touch device is forced on so the touch object registers. TearDown turns it off again
        // so it does not carry into TouchTest.
        platform::ForceTouchDevice(true);
        // Create returns false on success.
        ASSERT_FALSE(m_window.Create(100, 50, kWidth, kHeight, nullptr, "TouchTest", "", kFramedStyle,
                                     platform::SW_SHOWNORMAL, nullptr));
        platform::testing::PushWindowEvent(m_window.GetHandle(), SDL_WINDOWEVENT_FOCUS_GAINED);
        platform::testing::PumpAndDispatch();
        m_input = std::make_unique<CVelmoraInput>(m_window.GetHandle());
        m_touch = std::make_unique<CVelmoraTouch>(&m_window, m_input.get());
        // The touch takes its time from m_now, so each step's offset decides the gesture's timing.
        m_touch->SetClock([this] { return m_now; });
    }
    void TearDown() override {
        // The touch object is destroyed before the input object it was given.
        m_touch.reset();
        m_input.reset();
        platform::ForceTouchDevice(false);
    }

    void PushFinger(uint32_t type, SDL_FingerID finger, int32_t x, int32_t y) {
        // Pixels become fractions of the window, as SDL finger events carry them. For example, x
        // 320 on a width of 640 gives 0.5.
        platform::testing::PushFinger(m_window.GetHandle(), type, finger, static_cast<float>(x) / kWidth,
                                      static_cast<float>(y) / kHeight);
    }
    // One frame as the engine runs it: messages, then the touch's update, then the input's.
    void Frame() {
        platform::testing::PumpAndDispatch();
        m_touch->Update();
        m_input->Update(m_now);
    }

    CWindow m_window;
    std::unique_ptr<CVelmoraInput> m_input;
    std::unique_ptr<CVelmoraTouch> m_touch;
    // Run adds each step's offset to this starting time.
    uint32_t m_now = 10000;
};

// One step of a gesture: a finger event (or none) at a time, then a frame.
struct Step {
    char kind;  // 'd' down, 'm' move, 'u' up, 'f' a frame only
    int finger;
    int32_t x, y;
    uint32_t at;  // ms after the start
};

// What a gesture did to the codes over its frames.
struct Seen {
    std::multiset<int> clicked;  // one entry per frame in which the code clicked
    std::set<int> pressed;
    std::set<int> released;
};

class GestureTest : public TouchFixture {
protected:
    // Each step is applied at start plus its offset, with one frame per step. Four more frames, 16
    // ms apart, then let queued releases and clicks show. Seen gathers every state the watched
    // codes reached.
    Seen Run(const std::vector<Step>& steps) {
        Seen seen;
        const uint32_t start = m_now;
        auto look = [&] {
            // By the cases below, 138 is the one-finger touch, 139 two fingers, 143 a long press,
            // 151 a swipe up and 152 a swipe right. The other codes must stay untouched.
            for (int code : {138, 139, 140, 143, 151, 152, 153, 154}) {
                if (m_input->IsClicked(code)) seen.clicked.insert(code);
                if (m_input->IsPressed(code)) seen.pressed.insert(code);
                if (m_input->IsReleased(code)) seen.released.insert(code);
            }
        };
        for (const Step& step : steps) {
            m_now = start + step.at;
            // Any kind other than d or m maps to finger-up, but f steps push no event at all.
            const uint32_t type = step.kind == 'd' ? SDL_FINGERDOWN : step.kind == 'm' ? SDL_FINGERMOTION : SDL_FINGERUP;
            if (step.kind != 'f') PushFinger(type, step.finger, step.x, step.y);
            Frame();
            look();
        }
        for (int i = 0; i < 4; ++i) {  // the queued states play out
            m_now += 16;
            Frame();
            look();
        }
        return seen;
    }
};

TEST_F(GestureTest, GesturesBecomeTheirCodes) {
    // A finger is held still for 1.3 s, with frames at 0.5, 1, 1.2 and 1.25 s, and lifted at 1.3
    // s.
    const std::vector<Step> kHold = {{'d', 1, 100, 100, 0}, {'f', 0, 0, 0, 500}, {'f', 0, 0, 0, 1000},
                                     {'f', 0, 0, 0, 1200}, {'f', 0, 0, 0, 1250}, {'u', 1, 100, 100, 1300}};
    std::vector<Step> kWanderingHold = kHold;
    // Two moves follow touch-down: 11 pixels right, then back. The finger ends where it began, yet
    // the long press is lost.
    kWanderingHold.insert(kWanderingHold.begin() + 1, {{'m', 1, 111, 100, 100}, {'m', 1, 100, 100, 200}});
    const struct {
        const char* name;
        bool longPress;
        std::vector<Step> steps;
        std::multiset<int> clicked;
        std::set<int> pressed;
        std::set<int> released;
    } kCases[] = {
        {"tap", false, {{'d', 1, 100, 100, 0}, {'u', 1, 100, 100, 40}}, {138}, {138}, {138}},
        {"swipe right within 300 ms: no release of 138",
         false,
         {{'d', 1, 100, 100, 0}, {'m', 1, 130, 100, 150}, {'m', 1, 160, 100, 300}, {'u', 1, 160, 100, 300}},
         {152},
         {138, 152},
         {152}},
        {"the same over 600 ms: no swipe",
         false,
         {{'d', 1, 100, 100, 0}, {'m', 1, 130, 100, 300}, {'m', 1, 160, 100, 600}, {'u', 1, 160, 100, 600}},
         {138},
         {138},
         {138}},
        {"swipe up",
         false,
         {{'d', 1, 100, 200, 0}, {'m', 1, 100, 150, 100}, {'u', 1, 100, 150, 120}},
         {151},
         {138, 151},
         {151}},
        {"a second finger within 500 ms: a two-finger touch",
         false,
         {{'d', 1, 100, 100, 0}, {'d', 2, 300, 100, 100}, {'u', 2, 300, 100, 200}, {'u', 1, 100, 100, 250}},
         {139},
         {138, 139},
         {139}},
        {"a second finger after 600 ms: still one finger",
         false,
         {{'d', 1, 100, 100, 0}, {'d', 2, 300, 100, 600}, {'u', 2, 300, 100, 650}, {'u', 1, 100, 100, 700}},
         {138},
         {138},
         {138}},
        {"held still 1.2 s: one long press, nothing on lifting", true, kHold, {143}, {138, 143}, {143}},
        {"held while long press is off: a late tap", false, kHold, {138}, {138}, {138}},
        {"an 11 pixel move during the hold: no long press", true, kWanderingHold, {138}, {138}, {138}},
    };
    // One touch object serves every case, so each case must end with no finger down or the next
    // would start mid-gesture.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_touch->SetLongPressEnabled(c.longPress);
        const Seen seen = Run(c.steps);
        EXPECT_EQ(seen.clicked, c.clicked);
        EXPECT_EQ(seen.pressed, c.pressed);
        EXPECT_EQ(seen.released, c.released);
        EXPECT_EQ(m_touch->GetTouchCount(), 0);
    }
}

TEST_F(TouchFixture, ATapWithinOneFrameIsPressedThenReleasedAndClicksTheLeftButton) {
    // The touch registers because the fixture forced a touch device.
    EXPECT_TRUE(m_touch->IsRegistered());
    PushFinger(SDL_FINGERDOWN, 5, 320, 240);
    // Down and up arrive in the same frame. The press still shows in that frame, and the release
    // and click only in the next.
    PushFinger(SDL_FINGERUP, 5, 320, 240);
    Frame();
    EXPECT_TRUE(m_input->IsPressed(138));
    EXPECT_FALSE(m_input->IsClicked(1)) << "a touch clicks on its release";
    // The mouse position follows the touch, in window pixels.
    const FloatPoint position = m_input->GetMousePosition();
    EXPECT_EQ(position.GetX(), 320.0f);
    EXPECT_EQ(position.GetY(), 240.0f);
    m_now += 16;
    Frame();
    EXPECT_TRUE(m_input->IsReleased(138));
    EXPECT_TRUE(m_input->IsClicked(1)) << "the one-finger touch answers for the left button";
    // Bit 0x8000 of GetAsyncKeyState marks a key held down. Button 1 stays up, so the click comes
    // from the touch code alone.
    EXPECT_FALSE(platform::GetAsyncKeyState(1) & 0x8000) << "no mouse button went down";
}

TEST_F(TouchFixture, WhileSuspendedGesturesDoNothing) {
    m_touch->SetSuspended(true);
    PushFinger(SDL_FINGERDOWN, 5, 320, 240);
    Frame();
    PushFinger(SDL_FINGERUP, 5, 320, 240);
    for (int i = 0; i < 3; ++i) {
        m_now += 16;
        Frame();
        // While suspended, neither the press nor the release of 138 appears in any frame.
        EXPECT_FALSE(m_input->IsPressed(138));
        EXPECT_FALSE(m_input->IsReleased(138));
    }
    m_touch->SetSuspended(false);
}

// No touch device is forced here, and the second object has no window: neither registers.
TEST(TouchTest, WithoutATouchDeviceNothingIsRegistered) {
    CWindow window;
    ASSERT_FALSE(window.Create(0, 0, 320, 240, nullptr, "NoTouch", "", kFramedStyle, platform::SW_SHOWNORMAL, nullptr));
    CVelmoraInput input(window.GetHandle());
    CVelmoraTouch touch(&window, &input);
    EXPECT_FALSE(touch.IsRegistered());
    CVelmoraTouch windowless(nullptr, &input);
    EXPECT_FALSE(windowless.IsRegistered());
}

// The recogniser's hooks as a log.
class CRecordingTouch : public CMultiTouchBase {
public:
    std::vector<std::string> m_log;
    std::vector<CSample> m_swipeStarts;

protected:
    void OnFirstTouch() override { m_log.push_back("first"); }
    void OnTouchStart(int count) override { m_log.push_back("start " + std::to_string(count)); }
    void OnLongPress() override { m_log.push_back("long press"); }
    void OnTouchEnd(int count) override { m_log.push_back("end " + std::to_string(count)); }
    void OnSwipe(int direction, const CSample& oldest) override {
        m_log.push_back("swipe " + std::to_string(direction));
        m_swipeStarts.push_back(oldest);
    }
    void OnAllReleased() override { m_log.push_back("released"); }
};

TEST(MultiTouchTest, ALongSwipeStartsAtTheOldestOfTheLastHundredPositions) {
    CRecordingTouch touch;
    touch.OnTouchDown(1, IntPoint(100, 100), 0);
    // 150 moves one pixel apart, 1 ms each, exceed the sample limit.
    for (int move = 1; move <= 150; ++move) touch.OnTouchMove(1, IntPoint(100 + move, 100), static_cast<uint32_t>(move));
    // The samples stop growing at kMaxSamples, and older positions are dropped.
    EXPECT_EQ(touch.GetTouches().at(1).samples.size(), CMultiTouchBase::kMaxSamples);
    touch.OnTouchUp(1, IntPoint(250, 100), 200);
    ASSERT_EQ(touch.m_swipeStarts.size(), 1u);
    EXPECT_EQ(touch.m_swipeStarts[0].point.GetX(), 150) << "the position after move 50, not the touch-down point";
    // The finger moved 150 px in 200 ms, which gives one swipe in direction 1 before released.
    EXPECT_EQ(touch.m_log, (std::vector<std::string>{"first", "start 1", "swipe 1", "released"}));
}

TEST(MultiTouchTest, LimitsThresholdAndReleaseAll) {
    CRecordingTouch touch;
    touch.SetMaxTouches(1);
    touch.OnTouchDown(1, IntPoint(10, 10), 0);
    // The second finger is refused because the limit of one is already reached.
    touch.OnTouchDown(2, IntPoint(20, 10), 10);
    EXPECT_EQ(touch.GetTouchCount(), 1) << "one finger at most";
    // A negative threshold turns swipes off, so even a 190 px move logs none.
    touch.SetSwipeThreshold(-1);
    touch.OnTouchMove(1, IntPoint(200, 10), 20);
    touch.OnTouchMove(3, IntPoint(0, 0), 20);  // not down: nothing
    // GetPosition follows finger 1's last move.
    EXPECT_EQ(touch.GetPosition().GetX(), 200);
    touch.SetClock([] { return 30u; });
    // ReleaseAll ends the finger still down, logging end 1 and then released.
    touch.ReleaseAll();
    EXPECT_EQ(touch.GetTouchCount(), 0);
    EXPECT_EQ(touch.m_log, (std::vector<std::string>{"first", "start 1", "end 1", "released"}))
        << "no swipe with a negative threshold";

    // A long press ends the gesture; the other fingers are ignored until all lift.
    touch.m_log.clear();
    touch.SetMaxTouches(CMultiTouchBase::kNoLimit);
    touch.SetLongPressEnabled(true);
    touch.OnTouchDown(1, IntPoint(10, 10), 0);
    // 1001 ms after touch-down is enough for a long press. A second Update must not log it again.
    touch.SetClock([] { return 1001u; });
    touch.Update();
    touch.Update();
    // After the long press, the new finger and both lifts log no start or end, and released is
    // logged once all fingers are up.
    touch.OnTouchDown(2, IntPoint(20, 10), 1002);
    touch.OnTouchUp(1, IntPoint(10, 10), 1003);
    touch.OnTouchUp(2, IntPoint(20, 10), 1004);
    EXPECT_EQ(touch.m_log, (std::vector<std::string>{"first", "start 1", "long press", "released"}));
}

}  // namespace
}  // namespace velmora::testing
