// The dialog: the input panel's layout, keys, clicks and 500 ms guard, the
// callback of a Show that fails, and a message through a fake message box.
#include "shell/widgets/dialog.h"

#include <string>
#include <vector>

#include "widget_fixture.h"

namespace velmora::test {
namespace {

using namespace platform;

// One call of the dialog's callback: the button (1 for OK and 0 for Cancel in these tests) and the
// text it carried; operator== lets whole vectors of answers be compared in one EXPECT_EQ.
struct Answer {
    int32_t button;
    std::string text;
    bool operator==(const Answer& other) const { return button == other.button && text == other.text; }
};
// Prints an answer as "(button, text)", so a failed comparison shows which answer differed.
std::ostream& operator<<(std::ostream& out, const Answer& a) { return out << "(" << a.button << ", " << a.text << ")"; }

class DialogTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // The dialog reads the fixture's clock, so a test steps past the guard by moving m_now
        // rather than by waiting.
        m_dialog.SetClock([this] { return Now(); });
    }
    CDialog::Callback Record() {
        // Each answer is appended, so a test can check both how many answers came and which ones.
        return [this](int32_t button, const std::string& text) { m_answers.push_back({button, text}); };
    }
    [[nodiscard]] bool OpenInput(const std::string& text, bool twoButtons) {
        // The fifth argument true asks for the input panel, while the message test passes false.
        // Show returns false when it opens, which is why callers ASSERT_FALSE it.
        return m_dialog.Show(&m_window, "題名", text, twoButtons, true, Record());
    }
    // The centre of a control, in window pixels.
    void ClickOn(int32_t id) {
        const IntRect rect = m_dialog.GetControlRect(id);
        // The click lands on the centre: a rect at left 50 and width 100 gives x 50 + 100 / 2 =
        // 100.
        Click(rect.GetLeft() + rect.GetWidth() / 2, rect.GetTop() + rect.GetHeight() / 2);
    }
    // Moves the clock by exactly kGuard; the Enter test shows that kGuard - 1 is still too soon
    // and kGuard is not.
    void PastGuard() { m_now += CDialog::kGuard; }

    CDialog m_dialog{nullptr};
    std::vector<Answer> m_answers;
};

TEST_F(DialogTest, TheInputPanelIsCentredWithItsButtonsWhereTheyBelong) {
    const struct {
        const char* text;
        bool twoButtons;
        int32_t clientTop, clientHeight, okX, cancelX;  // button x from the client's left; -1: none
    } kCases[] = {
        {"one line", false, 80, 80, 70, -1},
        {"one line", true, 80, 80, 10, 130},
        {"a\nb\nc", true, 60, 120, 10, 130},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12", false, 0, 240, 70, -1},  // clamped to the window
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        ASSERT_FALSE(OpenInput(c.text, c.twoButtons));
        const IntRect client = m_dialog.GetClientRect();
        EXPECT_EQ(client.GetLeft(), 40);
        EXPECT_EQ(client.GetWidth(), 240);
        EXPECT_EQ(client.GetTop(), c.clientTop);
        EXPECT_EQ(client.GetHeight(), c.clientHeight);
        const IntRect edit = m_dialog.GetControlRect(CDialog::kEditId);
        EXPECT_EQ(edit.GetLeft() - client.GetLeft(), 10);
        EXPECT_EQ(edit.GetTop() - client.GetTop(), 10);
        EXPECT_EQ(edit.GetWidth(), 220);
        EXPECT_EQ(edit.GetHeight(), c.clientHeight - 60);
        const IntRect ok = m_dialog.GetControlRect(CDialog::kOkId);
        EXPECT_EQ(ok.GetLeft() - client.GetLeft(), c.okX);
        EXPECT_EQ(ok.GetTop() - client.GetTop(), c.clientHeight - 40);
        EXPECT_EQ(ok.GetWidth(), 100);
        EXPECT_EQ(ok.GetHeight(), 30);
        const IntRect cancel = m_dialog.GetControlRect(CDialog::kCancelId);
        // Without a Cancel button the panel reports a zero-width rect for it.
        if (c.cancelX < 0)
            EXPECT_EQ(cancel.GetWidth(), 0);
        else
            EXPECT_EQ(cancel.GetLeft() - client.GetLeft(), c.cancelX);
        // Destroy between cases lets each Show open afresh and, as the check after the loop shows,
        // calls the callback with nothing.
        m_dialog.Destroy();
    }
    EXPECT_TRUE(m_answers.empty()) << "Destroy answers nothing";
}

TEST_F(DialogTest, EnterWithinHalfASecondIsIgnoredThenAnswersOkWithTheText) {
    ASSERT_FALSE(OpenInput("名前", true));
    EXPECT_TRUE(SDL_IsTextInputActive());
    Type("x");
    // The x is typed and then erased, so only を joins the opening text.
    Key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    Type("を");
    // One millisecond short of the guard, Enter is ignored and the dialog stays open.
    m_now += CDialog::kGuard - 1;
    Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
    EXPECT_TRUE(m_answers.empty());
    EXPECT_TRUE(m_dialog.IsOpen());
    m_now += 1;
    // Exactly kGuard after the open, Enter answers OK with the edited text.
    Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
    EXPECT_EQ(m_answers, (std::vector<Answer>{{1, "名前を"}}));
    EXPECT_FALSE(m_dialog.IsOpen());
    EXPECT_FALSE(SDL_IsTextInputActive());
    // Once the dialog is closed, neither text input nor keys reach it.
    Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    EXPECT_EQ(m_answers.size(), 1u) << "a closed dialog hears no more keys";
}

TEST_F(DialogTest, EscapeAnswersCancelWithTheText) {
    ASSERT_FALSE(OpenInput("abc", false));
    PastGuard();
    // Escape answers Cancel and still passes the text, even when the panel has only an OK button.
    Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    EXPECT_EQ(m_answers, (std::vector<Answer>{{0, "abc"}}));
}

TEST_F(DialogTest, TabCyclesTheFocusAndSpacePressesAFocusedButton) {
    ASSERT_FALSE(OpenInput("", true));
    std::vector<int32_t> focus{m_dialog.GetFocus()};
    for (int i = 0; i < 3; ++i) {
        Key(SDL_SCANCODE_TAB, SDLK_TAB);
        focus.push_back(m_dialog.GetFocus());
    }
    // The focus cycles from the edit to OK, then to Cancel, and back to the edit.
    EXPECT_EQ(focus, (std::vector<int32_t>{CDialog::kEditId, CDialog::kOkId, CDialog::kCancelId, CDialog::kEditId}));
    Key(SDL_SCANCODE_TAB, SDLK_TAB);
    // Focus is now on OK, so the typed q is dropped.
    Type("q");
    EXPECT_EQ(m_dialog.GetText(), "") << "typing reaches the edit only while it has the focus";
    Key(SDL_SCANCODE_TAB, SDLK_TAB);
    PastGuard();
    // Two Tabs put the focus on Cancel, and Space presses it once the guard has passed.
    Key(SDL_SCANCODE_SPACE, SDLK_SPACE);
    EXPECT_EQ(m_answers, (std::vector<Answer>{{0, ""}}));

    ASSERT_FALSE(OpenInput("", false));
    Key(SDL_SCANCODE_TAB, SDLK_TAB);
    // With no Cancel button, the second Tab goes from OK back to the edit.
    Key(SDL_SCANCODE_TAB, SDLK_TAB);
    EXPECT_EQ(m_dialog.GetFocus(), CDialog::kEditId) << "without Cancel, OK goes back to the edit";
}

TEST_F(DialogTest, ClicksAnswerOnTheirButtonAndKeepTheGuard) {
    ASSERT_FALSE(OpenInput("t", true));
    // This click comes before the guard has passed, so it is ignored.
    ClickOn(CDialog::kCancelId);
    EXPECT_TRUE(m_answers.empty()) << "too soon";
    PastGuard();
    const IntRect cancel = m_dialog.GetControlRect(CDialog::kCancelId);
    Button(true, cancel.GetLeft() + 5, cancel.GetTop() + 5);
    // The press began on Cancel but was released at (5, 5), off the button; a button answers only
    // when both the press and the release fall on it.
    Button(false, 5, 5);  // let go elsewhere: no press
    EXPECT_TRUE(m_answers.empty());
    ClickOn(CDialog::kCancelId);
    EXPECT_EQ(m_answers, (std::vector<Answer>{{0, "t"}}));

    ASSERT_FALSE(OpenInput("t", true));
    PastGuard();
    Key(SDL_SCANCODE_TAB, SDLK_TAB);
    // Tab had moved the focus to OK; clicking the edit takes it back.
    ClickOn(CDialog::kEditId);
    EXPECT_EQ(m_dialog.GetFocus(), CDialog::kEditId);
    ClickOn(CDialog::kOkId);
    EXPECT_EQ(m_answers.back(), (Answer{1, "t"}));
}

TEST_F(DialogTest, AShowThatFailsAnswersCancelAtOnce) {
    // With no owner window, Show returns true and calls back at once with Cancel and empty text.
    EXPECT_TRUE(m_dialog.Show(nullptr, "", "no owner", false, true, Record()));
    EXPECT_EQ(m_answers, (std::vector<Answer>{{0, ""}}));
    ASSERT_FALSE(OpenInput("first", false));
    // A second Show while a dialog is open fails in the same way, and the first dialog keeps its
    // text.
    EXPECT_TRUE(OpenInput("second", false));
    EXPECT_EQ(m_answers.size(), 2u);
    EXPECT_EQ(m_answers.back(), (Answer{0, ""}));
    EXPECT_TRUE(m_dialog.IsOpen()) << "the open dialog stays";
    EXPECT_EQ(m_dialog.GetText(), "first");
}

TEST_F(DialogTest, AMessageGoesThroughTheMessageBoxAndAnAnswerTooSoonShowsItAgain) {
    struct Call {
        std::string text, caption;
        uint32_t type;
    };
    const struct {
        const char* name;
        bool twoButtons;
        // The fake box returns answers[i] and adds delays[i] to its clock. A 100 ms answer falls
        // inside the guard, so the box is shown again; answers at 600 or 900 ms are accepted.
        std::vector<int32_t> answers;   // what the box gives, one per showing
        std::vector<uint32_t> delays;   // how long the player takes each time
        size_t showings;
        int32_t button;
    } kCases[] = {
        {"ok", false, {IDOK}, {600}, 1, 1},
        {"cancel", true, {IDCANCEL}, {600}, 1, 0},
        {"too soon, then ok", true, {IDCANCEL, IDOK}, {100, 900}, 2, 1},
        {"no box: a question is cancelled at once", true, {0}, {0}, 1, 0},
        {"no box: a message is ok at once", false, {0}, {0}, 1, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<Call> calls;
        uint32_t clock = 0;
        m_dialog.SetMessageBox(
            [&](HWND owner, const std::string& text, const std::string& caption, uint32_t type) {
                // The box is owned by the game window's handle.
                EXPECT_EQ(owner, Window());
                const size_t at = calls.size();
                calls.push_back({text, caption, type});
                clock += c.delays[at];
                return c.answers[at];
            },
            [&] { return clock; });
        m_answers.clear();
        // With false as the fifth argument, Show takes the message-box path and has already called
        // back by the time it returns.
        ASSERT_FALSE(m_dialog.Show(&m_window, "題名", "一行目\n二行目", c.twoButtons, false, Record()));
        ASSERT_EQ(calls.size(), c.showings);
        EXPECT_EQ(calls[0].text, "一行目\n二行目");
        EXPECT_EQ(calls[0].caption, "題名");
        EXPECT_EQ(calls[0].type, c.twoButtons ? MB_OKCANCEL : MB_OK);
        // Each line of the text comes back ended with CRLF, the last line too: "一行目\n二行目" becomes
        // "一行目\r\n二行目\r\n".
        EXPECT_EQ(m_answers, (std::vector<Answer>{{c.button, "一行目\r\n二行目\r\n"}}));
        EXPECT_FALSE(m_dialog.IsOpen());
    }
}

}  // namespace
}  // namespace velmora::test
