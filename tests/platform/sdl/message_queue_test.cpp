// The posted-message queue: order, filters, quit and posts from other threads.
#include "platform/message_queue.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/window_manager.h"
#include "platform/sdl/window_recorder.h"

namespace velmora::platform {
namespace {

using testing::Log;
using testing::MakeWindow;

// The quit is posted first, yet the test expects it to come out only after the three posts. The
// other posts keep their order whatever window they name.
TEST(MessageQueueTest, MessagesComeInOrderAndQuitComesLast) {
    HWND window = MakeWindow();
    PostQuitMessage(3);
    ASSERT_TRUE(PostMessage(window, WM_USER, 1, 10));
    ASSERT_TRUE(PostMessage(nullptr, WM_USER + 1, 2, 20));
    ASSERT_TRUE(PostMessage(window, WM_USER + 2, 3, 30));

    MSG message;
    ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_USER);
    EXPECT_EQ(message.hwnd, window);
    // The range WM_USER+1..WM_USER+2 passes over the WM_USER post at the front and removes the
    // thread message, which has no window. Because PM_REMOVE takes it out, the next GetMessage
    // finds WM_USER.
    ASSERT_TRUE(PeekMessage(&message, nullptr, WM_USER + 1, WM_USER + 2, PM_REMOVE)) << "a range skips WM_USER";
    EXPECT_EQ(message.message, WM_USER + 1);
    EXPECT_EQ(message.hwnd, nullptr);
    EXPECT_EQ(DispatchMessage(&message), 0) << "a thread message has no procedure";

    // GetMessage returns 1 for anything but WM_QUIT. Here it takes the WM_USER post that the
    // filtered removal left at the front.
    ASSERT_EQ(GetMessage(&message, nullptr, 0, 0), 1);
    EXPECT_EQ(message.lParam, 10);
    // The recorder's log is cleared so that the size check below counts only this one dispatch.
    Log().clear();
    EXPECT_EQ(DispatchMessage(&message), 0);
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].message, WM_USER);
    EXPECT_EQ(Log()[0].wParam, 1u);

    // WM_USER+2 is the only window message left, so the window filter takes it. After that the
    // quit alone remains, and a window filter can never match it.
    ASSERT_EQ(GetMessage(&message, window, 0, 0), 1);
    EXPECT_EQ(message.message, WM_USER + 2);
    EXPECT_FALSE(PeekMessage(&message, window, 0, 0, PM_NOREMOVE)) << "WM_QUIT belongs to no window";
    // GetMessage returns 0 to mark WM_QUIT, and wParam carries the code given to PostQuitMessage
    // (3 here).
    EXPECT_EQ(GetMessage(&message, nullptr, 0, 0), 0);
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 3u);
    EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) << "one quit, taken once";
    DestroyWindow(window);
}

// A paint waits behind the quit, as on Windows: a window that another
// client exposes again and again cannot hold the end of the loop. A paint
// for a window still comes to a loop that asks for that window's messages.
TEST(MessageQueueTest, APaintWaitsBehindTheQuit) {
    HWND window = MakeWindow();
    ASSERT_TRUE(PostMessage(window, WM_PAINT, 0, 0));
    ASSERT_TRUE(PostMessage(window, WM_USER, 0, 0));
    PostQuitMessage(0);
    MSG message;
    ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_PAINT) << "other messages keep their order";
    ASSERT_TRUE(PeekMessage(&message, nullptr, WM_USER, WM_USER, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&message, window, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_PAINT);
    // With no filter the quit comes out ahead of the paint even though the paint was posted before
    // it. The paint follows on the next call.
    EXPECT_EQ(GetMessage(&message, nullptr, 0, 0), 0);
    EXPECT_EQ(message.message, WM_QUIT);
    ASSERT_EQ(GetMessage(&message, nullptr, 0, 0), 1);
    EXPECT_EQ(message.message, WM_PAINT);
    DestroyWindow(window);
}

// The message is only peeked, so it stays queued while its window is destroyed. Dispatching the
// copy then reaches no procedure (the log stays empty), and the queue no longer holds it.
TEST(MessageQueueTest, MessagesForAWindowDestroyedMeanwhileAreNotDelivered) {
    HWND window = MakeWindow();
    ASSERT_TRUE(PostMessage(window, WM_USER, 0, 0));
    MSG message;
    ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE));
    DestroyWindow(window);
    Log().clear();
    EXPECT_EQ(DispatchMessage(&message), 0);
    EXPECT_TRUE(Log().empty());
    EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
}

// The poster sleeps 30 ms so that GetMessage is waiting on an empty range when the post arrives;
// the test returns only if a post from another thread ends that wait. The thread is joined because
// a joinable std::thread must not be destroyed.
TEST(MessageQueueTest, APostFromAnotherThreadWakesTheWaitingLoop) {
    HWND window = MakeWindow();
    std::thread poster([window] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        PostMessage(window, WM_USER + 7, 0, 0);
    });
    MSG message;
    ASSERT_EQ(GetMessage(&message, nullptr, WM_USER + 7, WM_USER + 7), 1);
    EXPECT_EQ(message.hwnd, window);
    poster.join();
    DestroyWindow(window);
}

// Only the message field is set. Key downs and system key ups count as translated, and a WM_CHAR
// does not.
TEST(MessageQueueTest, OnlyKeyMessagesAreTranslated) {
    MSG message;
    message.message = WM_KEYDOWN;
    EXPECT_TRUE(TranslateMessage(&message));
    message.message = WM_SYSKEYUP;
    EXPECT_TRUE(TranslateMessage(&message));
    message.message = WM_CHAR;
    EXPECT_FALSE(TranslateMessage(&message));
}

}  // namespace
}  // namespace velmora::platform
