// Frame animation: which frame shows when, loops, end markers and late ticks.
#include "display/animation_layer.h"

#include <gtest/gtest.h>

#include "display/recording_renderer.h"
#include "resources/clock.h"

namespace velmora {
namespace {

constexpr uint32_t kStart = 5000;  // the clock at the first tick

// Frames a (0 ms), b (100 ms) and c (200 ms), and the loop point at 300 ms.
std::shared_ptr<CAnimationLayer> MakeAnimation(CRecordingRenderer& renderer, bool endMarker = true,
                                               uint32_t start = kStart) {
    auto animation = std::make_shared<CAnimationLayer>();
    animation->SetFirstFrame(renderer.MakeLayer("a"));
    animation->AddFrame(renderer.MakeLayer("b"), 100);
    animation->AddFrame(renderer.MakeLayer("c"), 200);
    if (endMarker) animation->AddFrame(nullptr, 300);
    animation->TickAt(start);
    return animation;
}

TEST(AnimationLayer, FramesFollowTheClockAndLoop) {
    const struct {
        int loops;          // -1 endless
        bool endMarker;
        uint32_t elapsed[4];  // ms after the start, ticked in order
        uint32_t shown[4];    // the frame time shown after each tick
    } kCases[] = {
        {-1, true, {99, 250, 310, 420}, {0, 200, 0, 100}},  // the second loop starts at 300
        {-1, true, {1000, 1000, 1050, 1099}, {100, 100, 100, 100}},  // a late tick runs through three loops
        {1, true, {250, 310, 650, 900}, {200, 0, 200, 200}},  // the second pass through the marker stops
        {0, true, {299, 300, 5000, 5000}, {200, 200, 200, 200}},
        {-1, false, {150, 250, 400, 9000}, {100, 200, 200, 200}},  // without a marker the last frame stays
    };
    auto renderer = std::make_shared<CRecordingRenderer>();
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "loops " << c.loops << ", marker " << c.endMarker);
        auto animation = MakeAnimation(*renderer, c.endMarker);
        animation->SetLoopCount(c.loops);
        for (int i = 0; i < 4; ++i) {
            animation->TickAt(kStart + c.elapsed[i]);
            EXPECT_EQ(animation->GetCurrentFrameTime(), c.shown[i]) << "at " << c.elapsed[i] << " ms";
        }
    }
}

TEST(AnimationLayer, FramesAndTheirOrder) {
    auto renderer = std::make_shared<CRecordingRenderer>();
    // Started by the real clock: the passes below tick by it, and may come late.
    const uint32_t start = GetTickMilliseconds() | 1;
    auto animation = MakeAnimation(*renderer, true, start);
    animation->SetLoopCount(0);
    auto first = animation->GetFrames().at(0);
    animation->AddFrame(renderer->MakeLayer("x"), 0);  // ignored
    EXPECT_EQ(animation->GetFrames().at(0), first);
    EXPECT_TRUE(animation->HasNextFrame());
    animation->TickAt(start + 200);
    EXPECT_FALSE(animation->HasNextFrame());  // only the end marker follows

    // The passes show the current frame with the animation's own matrix and alpha.
    renderer->TakeLog();
    animation->Update(CMatrix2D(), 1.0f);
    animation->Render(CMatrix2D(), 1.0f);
    const PassLog log = renderer->TakeLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "c");

    auto copy = std::dynamic_pointer_cast<CAnimationLayer>(std::shared_ptr<IDisplayObject>(animation->Clone(true)));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetFrames(), animation->GetFrames());  // the same frame layers
    EXPECT_EQ(copy->GetCurrentFrameTime(), 200u);
}

TEST(AnimationLayer, SizeIsThatOfTheFirstFrame) {
    auto renderer = std::make_shared<CRecordingRenderer>();
    auto animation = std::make_shared<CAnimationLayer>();
    animation->SetX(7);
    animation->SetY(9);
    EXPECT_EQ(animation->GetWidth(), 0);
    EXPECT_EQ(animation->GetRight(), 7);
    EXPECT_EQ(animation->GetBottom(), 9);
    animation->Render(CMatrix2D(), 1.0f);  // no frame: nothing to show, nothing fails
    auto frame = renderer->MakeLayer("a");
    frame->SetSurface(std::make_shared<CTestSurface>(30, 20, kFormatAlpha));
    animation->SetFirstFrame(frame);
    EXPECT_EQ(animation->GetWidth(), 30);
    EXPECT_EQ(animation->GetHeight(), 20);
    EXPECT_EQ(animation->GetRight(), 29);
}

}  // namespace
}  // namespace velmora
