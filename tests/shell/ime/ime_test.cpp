// Text entry through the input method: typing, compositions, candidates and
// Enter, from SDL events through the game window's listeners to a text layer.
#include "shell/ime/ime.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/imm.h"
#include "platform/message_queue.h"
#include "platform/sdl/native_window.h"
#include "platform/sdl/window_events.h"
#include "platform/window_manager.h"
#include "shell/window.h"
#include "text/text_layer.h"

namespace velmora {
namespace {

using namespace platform;

constexpr uint32_t kStyle = 0x00CA0000;  // framed, not sizeable

// A text layer that records what it is asked to draw: "|" for a restart,
// "/" for a new line, and printed text in braces when printed in the composition style.
class CRecordingTextLayer : public CTextLayer {
public:
    CRecordingTextLayer() : CTextLayer(nullptr, nullptr) {}
    int32_t Print(const char* text) override {
        m_drawn += (GetProperty().style & CIme::kCompositionStyle) ? "{" + std::string(text) + "}" : text;
        return CTextLayer::Print(text);
    }
    void NewLine(bool) override { m_drawn += "/"; }
    void StopAllTweens() override { m_drawn += "|"; CTextLayer::StopAllTweens(); }
    // 10 px right of the layer's origin per byte drawn so far, 3 px down, 20 px tall.
    FloatRect GetCaretRect() override {
        return FloatRect(10.0f * static_cast<float>(LastDrawing().size()), 3.0f, 0.0f, 20.0f);
    }
    // What the last redraw drew.
    std::string LastDrawing() const { return m_drawn.substr(m_drawn.rfind('|') + 1); }

    std::string m_drawn;
};

class ImeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_window.Create(0, 0, 320, 240, nullptr, "ImeTest", "", kStyle, SW_SHOWNORMAL, nullptr));
        testing::PushWindowEvent(m_window.GetHandle(), SDL_WINDOWEVENT_FOCUS_GAINED);
        testing::PumpAndDispatch();
        m_layer = std::make_shared<CRecordingTextLayer>();
        m_layer->GetProperty().style = 0x01;
        m_ime.SetOnChange([this](const std::string& text) { m_changes.push_back(text); });
        m_ime.SetOnEnter([this] { m_changes.push_back("<enter>"); });
    }

    // A key pressed and let go.
    void PushKey(SDL_Scancode scancode, SDL_Keycode keycode) {
        testing::PushKey(m_window.GetHandle(), true, scancode, keycode);
        testing::PushKey(m_window.GetHandle(), false, scancode, keycode);
    }
    void PushText(uint32_t type, const char* text) { testing::PushText(m_window.GetHandle(), type, text); }
    LRESULT Send(uint32_t message, WPARAM wParam, LPARAM lParam = 0) {
        return SendMessage(m_window.GetHandle(), message, wParam, lParam);
    }

    CWindow m_window;  // the front of the window list: the game window
    std::shared_ptr<CRecordingTextLayer> m_layer;
    CIme m_ime;
    std::vector<std::string> m_changes;
};

TEST_F(ImeTest, TypingBackspaceAndEnterFromKeyEvents) {
    ASSERT_FALSE(m_ime.Enable(m_layer, "x"));
    EXPECT_TRUE(SDL_IsTextInputActive()) << "text input is on while enabled";
    EXPECT_EQ(m_layer->LastDrawing(), "x{}_");
    PushText(SDL_TEXTINPUT, "ab");
    PushKey(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    PushText(SDL_TEXTINPUT, "漢");
    PushKey(SDL_SCANCODE_TAB, SDLK_TAB);  // a control character: nothing typed
    PushText(SDL_TEXTINPUT, "😀");          // a surrogate pair: one character
    testing::PumpAndDispatch();
    EXPECT_EQ(m_ime.GetText(), "xa漢😀");
    EXPECT_EQ(m_layer->LastDrawing(), "xa漢😀{}_");
    EXPECT_EQ(m_layer->GetProperty().style, 0x01u) << "the style comes back after the composition";

    PushKey(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    PushKey(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);  // a three-byte character goes whole
    testing::PumpAndDispatch();
    EXPECT_EQ(m_ime.GetText(), "xa");

    m_changes.clear();
    PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
    PushText(SDL_TEXTINPUT, "c");  // after Enter, keys pass on
    testing::PumpAndDispatch();
    EXPECT_EQ(m_changes, (std::vector<std::string>{"xa", "<enter>"}));
    EXPECT_EQ(m_ime.GetText(), "xa");

    m_ime.Disable();
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_EQ(m_ime.GetText(), "");
    PushText(SDL_TEXTINPUT, "d");
    testing::PumpAndDispatch();
    EXPECT_EQ(m_ime.GetText(), "") << "a disabled input hears nothing";
}

TEST_F(ImeTest, CharactersThatAreNoText) {
    ASSERT_FALSE(m_ime.Enable(m_layer, ""));
    const struct { WPARAM character; const char* text; } kCases[] = {
        {0, ""}, {127, ""}, {27, ""}, {1, ""},   // never typed
        {30, "\x1e"}, {'~', "~"}, {0xE9, "é"},  // printable, non-ASCII as UTF-8
        {0xDE00, ""},                          // half a surrogate pair alone
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.character);
        m_ime.Disable();
        ASSERT_FALSE(m_ime.Enable(m_layer, ""));
        EXPECT_EQ(Send(WM_CHAR, c.character), 0);
        EXPECT_EQ(m_ime.GetText(), c.text);
    }
    // Backspace on empty text, and on a character cut short, removes no more than is there.
    ASSERT_FALSE(m_ime.Enable(m_layer, std::string("a\xE3\x81", 3)));
    Send(WM_CHAR, 8);
    EXPECT_EQ(m_ime.GetText(), "a");
    Send(WM_CHAR, 8);
    Send(WM_CHAR, 8);
    EXPECT_EQ(m_ime.GetText(), "");
}

TEST_F(ImeTest, ACompositionIsDrawnInItsStyleThenCommittedOnce) {
    ASSERT_FALSE(m_ime.Enable(m_layer, "名前:"));
    PushText(SDL_TEXTEDITING, "か");
    testing::PumpAndDispatch();
    EXPECT_EQ(m_layer->LastDrawing(), "名前:{か}_");
    EXPECT_EQ(m_ime.GetText(), "名前:");
    PushText(SDL_TEXTEDITING, "かな");
    PushText(SDL_TEXTINPUT, "仮名");
    testing::PumpAndDispatch();
    EXPECT_EQ(m_ime.GetText(), "名前:仮名") << "committed once";
    EXPECT_EQ(m_layer->LastDrawing(), "名前:仮名{}_");
    EXPECT_EQ(m_layer->GetProperty().style, 0x01u);
}

TEST_F(ImeTest, CandidatesShowOnANewLineWithTheSelectedOneInBrackets) {
    ASSERT_FALSE(m_ime.Enable(m_layer, ""));
    CANDIDATELIST list;
    list.dwSelection = 1;
    list.candidates = {u"候補1", u"候補2", u"候補3"};
    SetCandidateList(&list);
    Send(WM_IME_NOTIFY, IMN_OPENCANDIDATE);
    EXPECT_EQ(m_layer->LastDrawing(), "{候補2}/候補1 [候補2] 候補3 ");
    list.dwSelection = 7;  // past the end: none selected
    SetCandidateList(&list);
    Send(WM_IME_NOTIFY, IMN_CHANGECANDIDATE);
    EXPECT_EQ(m_layer->LastDrawing(), "{}/候補1 候補2 候補3 ");
    SetCandidateList(nullptr);
    Send(WM_IME_NOTIFY, IMN_CLOSECANDIDATE);
    Send(WM_IME_ENDCOMPOSITION, 0);
    EXPECT_EQ(m_layer->LastDrawing(), "{}_");

    // With the input method open, characters are its results and pass on.
    Send(WM_IME_NOTIFY, IMN_SETOPENSTATUS);
    Send(WM_CHAR, 'k');
    EXPECT_EQ(m_ime.GetText(), "");
    Send(WM_IME_NOTIFY, IMN_SETOPENSTATUS);
    Send(WM_CHAR, 'k');
    EXPECT_EQ(m_ime.GetText(), "k");
}

TEST_F(ImeTest, TheInputMethodsWindowsOpenAtTheCaretAfterTheText) {
    CMatrix2D placement;  // the layer stands at (5, 7) of a window that shows it twice as large
    placement.Translate(5.0f, 7.0f);
    placement.Scale(2.0f, 2.0f);
    m_layer->Update(placement, 1.0f);
    ASSERT_FALSE(m_ime.Enable(m_layer, "名前:"));
    PushText(SDL_TEXTEDITING, "か");
    testing::PumpAndDispatch();
    ASSERT_EQ(m_layer->LastDrawing(), "名前:{か}_");
    const HIMC context = ImmGetContext(m_window.GetHandle());
    RECT area{};
    ASSERT_TRUE(ImmGetCompositionWindow(context, &area));
    ImmReleaseContext(m_window.GetHandle(), context);
    // The caret after "名前:" (7 bytes), not after the composition: (70, 3) to (70, 23) in the layer.
    EXPECT_EQ(area.left, 145);
    EXPECT_EQ(area.top, 13);
    EXPECT_EQ(area.right, 146);
    EXPECT_EQ(area.bottom, 54);
}

TEST_F(ImeTest, NothingIsEnabledWithoutALayer) {
    EXPECT_TRUE(m_ime.Enable(nullptr, "x"));
    EXPECT_FALSE(SDL_IsTextInputActive());
    Send(WM_CHAR, 'a');
    EXPECT_EQ(m_ime.GetText(), "");
}

}  // namespace
}  // namespace velmora
