// Finger events become WM_TOUCH records in screen hundredths, for registered windows only.
#include "platform/touch.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/display.h"
#include "platform/sdl/native_window.h"
#include "platform/window_manager.h"
#include "platform/sdl/window_recorder.h"

namespace velmora::platform {
namespace {

using testing::Log;
using testing::MakeWindow;
using testing::Messages;
using testing::PumpAndDispatch;
using testing::Recorded;

// The client area is 640x480 at (100, 50), so finger fractions become screen points offset by that
// corner. TearDown also drops the forced touch device, so the digitizer test does not affect later
// tests.
class TouchTest : public ::testing::Test {
protected:
    void SetUp() override { m_window = MakeWindow(100, 50, 640, 480); }
    void TearDown() override {
        DestroyWindow(m_window);
        Log().clear();
        ForceTouchDevice(false);
    }
    // Device 7 is an ordinary touch device, unlike SDL_MOUSE_TOUCHID.
    void PushFinger(uint32_t type, SDL_FingerID finger, float x, float y, SDL_TouchID device = 7) {
        testing::PushFinger(m_window, type, finger, x, y, device);
    }
    // The records of the WM_TOUCH messages logged, each handle closed after reading.
    std::vector<TOUCHINPUT> TakeRecords() {
        std::vector<TOUCHINPUT> records;
        for (const Recorded& r : Log()) {
            if (r.message != WM_TOUCH) continue;
            // Each message must carry exactly one record; the low word of wParam is the record
            // count.
            EXPECT_EQ(LOWORD(r.wParam), 1u);
            const auto handle = reinterpret_cast<HTOUCHINPUT>(r.lParam);
            TOUCHINPUT record;
            EXPECT_TRUE(GetTouchInputInfo(handle, 1, &record, sizeof record));
            EXPECT_TRUE(CloseTouchInputHandle(handle));
            EXPECT_FALSE(GetTouchInputInfo(handle, 1, &record, sizeof record)) << "a closed handle reads nothing";
            records.push_back(record);
        }
        Log().clear();
        return records;
    }

    HWND m_window = nullptr;
};

// GetSystemMetrics reports NID_READY only once ForceTouchDevice(true) claims a device.
TEST_F(TouchTest, TheDigitizerIsReadyOnlyWithATouchDevice) {
    EXPECT_EQ(GetSystemMetrics(SM_DIGITIZER) & NID_READY, 0) << "the offscreen driver has no touch device";
    ForceTouchDevice(true);
    EXPECT_EQ(GetSystemMetrics(SM_DIGITIZER) & NID_READY, NID_READY);
}

TEST_F(TouchTest, FingersBecomeRecordsWithScreenPositionsAndDistinctIds) {
    PushFinger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
    PumpAndDispatch();
    EXPECT_TRUE(TakeRecords().empty()) << "a window that did not register gets nothing";

    ASSERT_TRUE(RegisterTouchWindow(m_window, TWF_FINETOUCH | TWF_WANTPALM));
    const SDL_FingerID kLong = 0x123456789ABCDEF0;  // 64-bit ids that differ only above bit 32
    // kOther differs from kLong only at bit 40, so an id that kept just the low 32 bits would
    // merge the two fingers; records 0 and 1 must still get different dwIDs.
    const SDL_FingerID kOther = kLong + (SDL_FingerID{1} << 40);
    PushFinger(SDL_FINGERDOWN, kLong, 0.5f, 0.25f);
    PushFinger(SDL_FINGERDOWN, kOther, 0.0f, 1.0f);
    PushFinger(SDL_FINGERMOTION, kLong, 0.75f, 0.25f);
    PushFinger(SDL_FINGERUP, kLong, 0.75f, 0.25f);
    PushFinger(SDL_FINGERUP, kOther, 0.0f, 1.0f);
    PushFinger(SDL_FINGERDOWN, 3, 0.1f, 0.1f, SDL_MOUSE_TOUCHID);  // the mouse posing as a finger
    PumpAndDispatch();
    const std::vector<TOUCHINPUT> records = TakeRecords();
    // Six events give five records because the event from SDL_MOUSE_TOUCHID makes none.
    ASSERT_EQ(records.size(), 5u);
    // Each position is the fraction times the client size, plus the client origin, in hundredths
    // of a pixel. For x 0.5: 100+320 = 420, giving 42000; for y 0.25: 50+120 = 170, giving 17000.
    const struct { int32_t x, y; uint32_t flags; } kExpected[] = {
        {(100 + 320) * 100, (50 + 120) * 100, TOUCHEVENTF_DOWN},  // the client area starts at (100, 50)
        {100 * 100, (50 + 480) * 100, TOUCHEVENTF_DOWN},
        {(100 + 480) * 100, (50 + 120) * 100, TOUCHEVENTF_MOVE},
        {(100 + 480) * 100, (50 + 120) * 100, TOUCHEVENTF_UP},
        {100 * 100, (50 + 480) * 100, TOUCHEVENTF_UP},
    };
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].x, kExpected[i].x);
        EXPECT_EQ(records[i].y, kExpected[i].y);
        EXPECT_EQ(records[i].dwFlags, kExpected[i].flags);
    }
    // Ids follow fingers: the down, move and up of kLong share one id, and kOther keeps its own.
    EXPECT_NE(records[0].dwID, records[1].dwID);
    EXPECT_EQ(records[0].dwID, records[2].dwID);
    EXPECT_EQ(records[0].dwID, records[3].dwID);
    EXPECT_EQ(records[1].dwID, records[4].dwID);
    EXPECT_LE(records[1].dwID, 0x7FFFFFFFu) << "ids fit an int";

    ASSERT_TRUE(UnregisterTouchWindow(m_window));
    PushFinger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
    PumpAndDispatch();
    EXPECT_TRUE(TakeRecords().empty());
}

// Mouse events whose which is SDL_TOUCH_MOUSEID produce no message for the window.
TEST_F(TouchTest, MouseEventsMadeFromFingersAreDropped) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = SDL_GetWindowID(GetNativeWindow(m_window));
    e.button.which = SDL_TOUCH_MOUSEID;
    e.button.button = SDL_BUTTON_LEFT;
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEMOTION;
    e.motion.which = SDL_TOUCH_MOUSEID;
    SDL_PushEvent(&e);
    PumpAndDispatch();
    EXPECT_TRUE(Messages().empty());
}

// A null handle and an unknown handle both fail, and so does registering a null window.
TEST_F(TouchTest, BadHandlesAndSizesReadNothing) {
    TOUCHINPUT record;
    EXPECT_FALSE(GetTouchInputInfo(nullptr, 1, &record, sizeof record));
    EXPECT_FALSE(CloseTouchInputHandle(reinterpret_cast<HTOUCHINPUT>(uintptr_t{12345678})));
    ASSERT_TRUE(RegisterTouchWindow(m_window, 0));
    PushFinger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
    PumpAndDispatch();
    ASSERT_EQ(Messages(), std::vector<uint32_t>{WM_TOUCH});
    const auto handle = reinterpret_cast<HTOUCHINPUT>(Log()[0].lParam);
    // On a live handle, a record size one byte short or a count of zero still makes the read fail.
    // The handle stays open for the close that follows.
    EXPECT_FALSE(GetTouchInputInfo(handle, 1, &record, sizeof record - 1));
    EXPECT_FALSE(GetTouchInputInfo(handle, 0, &record, sizeof record));
    EXPECT_TRUE(CloseTouchInputHandle(handle));
    EXPECT_FALSE(RegisterTouchWindow(nullptr, 0));
}

}  // namespace
}  // namespace velmora::platform
