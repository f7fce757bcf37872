// The back-log from the player's keys: opening on the newest page in the
// back-log's message layer, paging through the recorded pages, closing.
#include "input_path_fixture.h"
#include "text/back_log.h"
#include "text/text_layer.h"

namespace velmora::test {
namespace {

// A print tag whose data is the text; the back-log replays such tags into its view.
CScriptBlock Print(const std::string& text) {
    CScriptBlock tag("print");
    tag.SetAttribute("data", text);
    return tag;
}

TEST_F(InputPathTest, TheBackLogKeyOpensTheNewestPageAndPagingTurnsIt) {
    ASSERT_TRUE(Open());
    Write("main.iet", "[backlog allow=1]\n@\n[stop]\n");
    ASSERT_FALSE(Engine().Boot(false));
    Frame();
    ASSERT_EQ(Engine().GetCaret().m_status, kStateClickWait);

    CLinkableTextLayer& message = *Engine().GetStage().GetCurrentTextLayer();
    CBackLog& backLog = Engine().GetBackLog();
    // These pages go straight into the back-log against the current message layer, and the second
    // one has an rt between its two prints.
    backLog.AddPage(message, {}, {Print("one")}, true, "");
    backLog.AddPage(message, {}, {Print("second"), CScriptBlock("rt"), Print("page")}, true, "");
    const std::shared_ptr<CLinkableTextLayer> view = Engine().GetStage().GetTextLayerSets().at("backlog").textLayer;

    Tap(SDL_SCANCODE_UP, SDLK_UP);  // the back-log key
    ASSERT_EQ(Engine().GetCaret().m_status, kStateBackLog);
    EXPECT_EQ(backLog.GetBoundLayer(), view);
    // 'second' and 'page' make 10 characters, set on two lines.
    EXPECT_EQ(view->GetCharCount(), 10) << "the newest page, replayed from its tags";
    EXPECT_EQ(view->GetLines().size(), 2u);

    Tap(SDL_SCANCODE_UP, SDLK_UP);  // one page older
    EXPECT_EQ(backLog.GetFirstShown(), 0);
    // The older page is 'one', 3 characters.
    EXPECT_EQ(view->GetCharCount(), 3);
    Tap(SDL_SCANCODE_DOWN, SDLK_DOWN);  // and back
    EXPECT_EQ(backLog.GetFirstShown(), 1);
    EXPECT_EQ(view->GetCharCount(), 10);

    Tap(SDL_SCANCODE_DOWN, SDLK_DOWN);  // past the newest page: closed
    EXPECT_EQ(Engine().GetCaret().m_status, kStateClickWait);
    EXPECT_EQ(backLog.GetBoundLayer(), nullptr);
    // Closing returns to the click wait, unbinds the view and empties it.
    EXPECT_EQ(view->GetCharCount(), 0);
}

TEST_F(InputPathTest, WithoutPagesTheBackLogKeyOpensNothing) {
    ASSERT_TRUE(Open());
    Write("main.iet", "[backlog allow=1]\n@\n[stop]\n");
    ASSERT_FALSE(Engine().Boot(false));
    Frame();
    Tap(SDL_SCANCODE_UP, SDLK_UP);
    // With no page recorded, the key leaves the script in its click wait.
    EXPECT_EQ(Engine().GetCaret().m_status, kStateClickWait);
}

}  // namespace
}  // namespace velmora::test
