// A frame whose script never waits still ends when a close or quit waits,
// so the main loop can handle it; a script that waits is not affected.
#include <csignal>

#include "child_process.h"
#include "engine_fixture.h"
#include "platform/message_queue.h"
#include "platform/termination_signals.h"

namespace velmora::test {
namespace {

// Takes every waiting message, so that no test leaves one behind.
void DrainMessages() {
    platform::MSG message;
    while (platform::PeekMessage(&message, nullptr, 0, 0, platform::PM_REMOVE)) {}
}

class BusyFrameTest : public EngineTest {
protected:
    BusyFrameTest() { DrainMessages(); }
    ~BusyFrameTest() override { DrainMessages(); }
};

// Queued as the window system's close request or the loop's quit would be.
const struct {
    const char* name;
    void (*post)();
} kCloses[] = {
    {"WM_CLOSE", [] { (void)platform::PostMessage(nullptr, platform::WM_CLOSE, 0, 0); }},
    {"SC_CLOSE", [] { (void)platform::PostMessage(nullptr, platform::WM_SYSCOMMAND, platform::SC_CLOSE, 0); }},
    {"WM_QUIT", [] { platform::PostQuitMessage(0); }},
};

TEST_F(BusyFrameTest, AJumpLoopEndsItsFrameWhenACloseWaits) {
    for (const auto& close : kCloses) {
        SCOPED_TRACE(close.name);
        ResetEngine();
        ASSERT_TRUE(Boot("*a\n[jump label=a]\n"));
        Engine().SetDebug(0, 0);
        close.post();
        Engine().Update(0);  // returns after a second of tags instead of never
        EXPECT_EQ(Engine().GetCaret().m_status, kStateRun);
        EXPECT_EQ(Engine().GetCaret().m_file, "main.iet");
        DrainMessages();
    }
}

// A termination signal is looked for before every tag, not only at the looks
// for a close (after a second of tags): the frame ends before the next tag.
// In a child: the game is ending from the signal on.
TEST_F(BusyFrameTest, ATerminationSignalEndsTheFrameBeforeTheNextTag) {
    ASSERT_TRUE(Boot("*a\n[var name=n data=$n+1]\n[jump label=a]\n"));
    Engine().SetDebug(0, 0);
    const std::string end = RunInFreshChild([&] {
        platform::InstallTerminationSignals();
        if (std::raise(SIGTERM) != 0) return 1;
        Engine().Update(0);
        if (Variables().GetInt("n") != 0) return 2;  // tags ran after the signal
        if (!platform::TakeTerminationRequest()) return 3;  // it is left for the window to act on
        (void)platform::PostMessage(nullptr, platform::WM_CLOSE, 0, 0);
        Engine().Update(0);  // the loop itself runs, until the look for the close
        return Variables().GetInt("n") > 0 ? 0 : 4;
    });
    EXPECT_EQ(end, "exit 0");
}

// A script that takes the close button goes on in the next frame: here its
// event leaves the loop for a stop.
TEST_F(BusyFrameTest, AScriptThatTakesTheCloseGoesOnInTheNextFrame) {
    ASSERT_TRUE(Boot("*a\n[jump label=a]\n*out\n[trophy]\n[stop]\n"));
    Engine().SetDebug(0, 0);  // a second of trace would overflow the collected log
    CScriptBlock event("closebutton");
    event.SetAttribute("label", "out");
    Engine().GetWindowButtonEvents()[0] = event;
    (void)platform::PostMessage(nullptr, platform::WM_CLOSE, 0, 0);
    Engine().Update(0);
    DrainMessages();
    EXPECT_TRUE(Engine().OnWindowButton(0));  // what the main window asks on WM_CLOSE
    Engine().SetDebug(2, 3);
    Engine().Update(0);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped);
    EXPECT_NE(NewLog().find("main.iet(4): [trophy]"), std::string::npos);
}

// A close that waits does not cut short a frame whose script soon waits.
TEST_F(BusyFrameTest, AScriptThatWaitsRunsItsFrameAsBefore) {
    ASSERT_TRUE(Boot("[first]\n[second]\n[stop]\n"));
    (void)platform::PostMessage(nullptr, platform::WM_CLOSE, 0, 0);
    NewLog();
    Engine().Update(0);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped);
    const std::string log = NewLog();
    EXPECT_NE(log.find("[second]"), std::string::npos) << log;
}

}  // namespace
}  // namespace velmora::test
