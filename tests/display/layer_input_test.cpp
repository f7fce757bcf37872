// Layers under the pointer: hit tests, click, rollover and rollout, dragging,
// and handlers that change the tree while the update pass walks it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/layer.h"
#include "display/layer_set.h"
#include "display/fake_input.h"
#include "display/recording_renderer.h"

namespace velmora {
namespace {

const CMatrix2D kNoTransform;

// A 32-bit surface whose pixels can be read: every alpha 255 but the ones set.
class CPixelSurface : public CTestSurface {
public:
    CPixelSurface(int width, int height) : CTestSurface(width, height, kFormatAlpha), m_pixels(width * height, ~0u) {}
    uint32_t GetPixel(const IntPoint& p) override { return m_pixels.at(p.GetY() * GetWidth() + p.GetX()); }
    void SetAlpha(int x, int y, uint8_t alpha) {
        m_pixels.at(y * GetWidth() + x) = (static_cast<uint32_t>(alpha) << 24) | 0x00FFFFFF;
    }

private:
    std::vector<uint32_t> m_pixels;
};

class LayerInputTest : public ::testing::Test {
protected:
    // A layer at (x, y) with a surface of width x height, after one update pass.
    std::shared_ptr<CLayer> MakeLayer(float x, float y, int width = 20, int height = 10) {
        auto layer = std::make_shared<CLayer>(nullptr);
        m_surface = std::make_shared<CPixelSurface>(width, height);
        layer->SetSurface(m_surface);
        layer->SetX(x);
        layer->SetY(y);
        layer->Update(kNoTransform, 1.0f);
        return layer;
    }
    // Records each handler's kind as it runs.
    void Record(CLayer& layer, std::initializer_list<int> kinds) {
        for (int kind : kinds) layer.SetHandler(kind, [this, kind] { m_events.push_back(kEventNames[kind]); });
    }
    std::vector<std::string> TakeEvents() { return std::exchange(m_events, {}); }
    // One frame: the pointer and button, then the update pass.
    void Frame(CLayer& layer, float x, float y, CFakeInput::Button button = CFakeInput::kUp) {
        m_input.Set(x, y, button);
        layer.Update(kNoTransform, 1.0f);
    }

    static constexpr const char* kEventNames[] = {"click", "rollover", "rollout", "dragin", "drag", "dragout"};
    CFakeInput m_input;
    std::shared_ptr<CPixelSurface> m_surface;
    std::vector<std::string> m_events;
};

TEST_F(LayerInputTest, HitTestFollowsTheClickableThreshold) {
    auto layer = MakeLayer(100.0f, 50.0f);
    m_surface->SetAlpha(3, 2, 127);
    m_surface->SetAlpha(4, 2, 0);
    const struct { float x, y; int threshold; bool hit; } kCases[] = {
        {103.9f, 52.1f, 128, false},  // the pixel (3, 2): alpha 127
        {103.0f, 52.0f, 127, true},
        {104.5f, 52.5f, 1, false},    // alpha 0
        {104.5f, 52.5f, 0, true},     // threshold 0: the whole rectangle
        {119.9f, 59.9f, 0, true},     // the last pixel
        {120.0f, 55.0f, 0, false},    // just right of it
        {99.9f, 55.0f, 0, false},     // the pixel left of the layer
        {-1.0f, -1.0f, 0, false},     // no pointer
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.x);
        layer->SetClickableThreshold(c.threshold);
        m_input.Set(c.x, c.y);
        EXPECT_EQ(layer->HitTest(), c.hit);
    }
}

TEST_F(LayerInputTest, HitTestRunsThroughTheRotation) {
    auto layer = MakeLayer(100.0f, 100.0f);  // 20 x 10
    layer->SetRotate(90.0f);                // clockwise: the image hangs below the origin, to the left
    layer->Update(kNoTransform, 1.0f);
    m_input.Set(97.5f, 105.5f);  // the image's pixel (5, 2)
    EXPECT_TRUE(layer->HitTest());
    m_input.Set(105.0f, 102.0f);  // where the unrotated image would be
    EXPECT_FALSE(layer->HitTest());
}

TEST_F(LayerInputTest, ClipAndSurfaceBoundTheHit) {
    auto layer = MakeLayer(0.0f, 0.0f, 20, 10);
    layer->SetClipRect(FloatRect(15.0f, 0.0f, 10.0f, 10.0f));  // reaches 5 pixels past the surface
    layer->Update(kNoTransform, 1.0f);
    m_input.Set(2.0f, 2.0f);
    EXPECT_TRUE(layer->HitTest());   // surface pixel 17
    m_input.Set(7.0f, 2.0f);
    EXPECT_FALSE(layer->HitTest());  // surface pixel 22 does not exist

    CLayer empty(nullptr);  // no surface: never hit
    m_input.Set(0.0f, 0.0f);
    EXPECT_FALSE(empty.HitTest());
}

TEST_F(LayerInputTest, ClickRolloverAndRolloutOnceEach) {
    auto layer = MakeLayer(0.0f, 0.0f);
    Record(*layer, {ILayer::kEventClick, ILayer::kEventRollover, ILayer::kEventRollout});
    Frame(*layer, 50.0f, 5.0f);
    Frame(*layer, 5.0f, 5.0f);  // enters
    Frame(*layer, 6.0f, 5.0f);  // stays
    Frame(*layer, 6.0f, 5.0f, CFakeInput::kPressed);
    Frame(*layer, 6.0f, 5.0f, CFakeInput::kHeld);
    Frame(*layer, 60.0f, 5.0f, CFakeInput::kPressed);  // a press outside
    Frame(*layer, 61.0f, 5.0f);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"rollover", "click", "rollout"}));

    layer->SetHandlerEnabled(ILayer::kEventRollover, false);
    Frame(*layer, 5.0f, 5.0f);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(LayerInputTest, ShowingALayerUnderARestingPointer) {
    // With a rollout handler, the pointer is recorded as the layer is shown: nothing fires.
    auto layer = MakeLayer(0.0f, 0.0f);
    Record(*layer, {ILayer::kEventRollover, ILayer::kEventRollout});
    layer->SetVisible(false);
    Frame(*layer, 5.0f, 5.0f);
    layer->SetVisible(true);
    Frame(*layer, 5.0f, 5.0f);
    Frame(*layer, 6.0f, 6.0f);
    EXPECT_TRUE(TakeEvents().empty());
    Frame(*layer, 50.0f, 6.0f);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"rollout"});

    // With only a rollover handler, the first pass under the pointer is an entry.
    auto other = MakeLayer(0.0f, 0.0f);
    Record(*other, {ILayer::kEventRollover});
    other->SetVisible(false);
    m_input.Set(5.0f, 5.0f);
    other->SetVisible(true);
    Frame(*other, 5.0f, 5.0f);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"rollover"});
}

TEST_F(LayerInputTest, AFirstRolloutHandlerRecordsThePointer) {
    auto layer = MakeLayer(0.0f, 0.0f);
    m_input.Set(5.0f, 5.0f);
    layer->SetRolloutHandler([this] { m_events.push_back("rollout"); });
    Frame(*layer, 5.0f, 5.0f);
    EXPECT_TRUE(TakeEvents().empty());
    Frame(*layer, 50.0f, 5.0f);
    Frame(*layer, 51.0f, 5.0f);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"rollout"});
}

TEST_F(LayerInputTest, DragInsideTheDragArea) {
    auto layer = MakeLayer(0.0f, 0.0f);
    layer->SetDraggable(true);
    layer->SetDragArea(FloatRect(0.0f, 0.0f, 501.0f, 1.0f));  // right 500, bottom 0
    Record(*layer, {ILayer::kEventClick, ILayer::kEventDragIn, ILayer::kEventDrag, ILayer::kEventDragOut});
    Frame(*layer, 10.0f, 5.0f, CFakeInput::kPressed);  // starts
    Frame(*layer, 110.0f, 45.0f, CFakeInput::kHeld);
    EXPECT_EQ(layer->GetX(), 100.0f);
    EXPECT_EQ(layer->GetY(), 0.0f);  // y is held at 0
    m_input.Set(112.0f, 5.0f);
    EXPECT_TRUE(layer->HitTest());  // this frame already has the layer at its new place
    Frame(*layer, 900.0f, -70.0f, CFakeInput::kHeld);
    EXPECT_EQ(layer->GetX(), 500.0f);
    EXPECT_EQ(layer->GetY(), 0.0f);
    Frame(*layer, 905.0f, 0.0f, CFakeInput::kReleased);  // ends, where the pointer let go
    EXPECT_EQ(layer->GetX(), 500.0f);
    Frame(*layer, 0.0f, 0.0f);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"dragin", "drag", "drag", "dragout"}));  // never a click

    Frame(*layer, 505.0f, 5.0f, CFakeInput::kPressed);  // a new press over the layer: a new drag
    Frame(*layer, 495.0f, 5.0f, CFakeInput::kHeld);
    EXPECT_EQ(layer->GetX(), 490.0f);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"dragin", "drag"}));
}

TEST_F(LayerInputTest, APointerThatLeavesTheGameEndsTheDragInPlace) {
    auto layer = MakeLayer(0.0f, 0.0f);
    layer->SetDraggable(true);
    Record(*layer, {ILayer::kEventDragOut});
    Frame(*layer, 10.0f, 5.0f, CFakeInput::kPressed);
    Frame(*layer, 30.0f, 25.0f, CFakeInput::kHeld);
    Frame(*layer, -1.0f, -1.0f, CFakeInput::kUp);  // the window lost the focus
    EXPECT_EQ(layer->GetX(), 20.0f);
    EXPECT_EQ(layer->GetY(), 20.0f);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"dragout"});
}

TEST_F(LayerInputTest, WithoutAnInputNothingHappens) {
    auto layer = MakeLayer(0.0f, 0.0f);
    SetCurrentInput(nullptr);
    Record(*layer, {ILayer::kEventClick, ILayer::kEventRollover, ILayer::kEventDragIn});
    layer->SetDraggable(true);
    layer->BeginDrag();  // no pointer to start from
    layer->Update(kNoTransform, 1.0f);
    EXPECT_FALSE(layer->HitTest());
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"dragin"});
    SetCurrentInput(&m_input);
}

// Handlers run scripts (and Lua's event filter) inside the update pass: they
// may remove or replace layers, flip the tree and replace themselves while
// the pass walks the children (run under AddressSanitizer).
TEST_F(LayerInputTest, HandlersMayChangeTheTreeDuringTheWalk) {
    auto renderer = std::make_shared<CRecordingRenderer>();
    auto root = renderer->MakeContainer();
    std::vector<std::shared_ptr<CLayer>> pages;
    for (const char* name : {"0", "1", "2"}) {
        auto page = std::make_shared<CLayer>(renderer);
        page->SetSurface(std::make_shared<CTestSurface>(10, 10, kFormatAlpha));
        page->SetHandler(ILayer::kEventClick, [this, name] { m_events.push_back(std::string("click ") + name); });
        root->SetChild(name, std::make_shared<CLayerSet>(renderer, page));
        pages.push_back(page);
    }
    root->Flip();
    CLayer* top = pages[2].get();
    pages.clear();  // the tree holds the layers alone
    top->SetHandler(ILayer::kEventClick, [&, top] {
        m_events.push_back("click 2");
        top->SetHandler(ILayer::kEventClick, nullptr);  // the running handler replaces itself
        root->SetChild("2", nullptr);
        root->SetChild("1", nullptr);
        root->SetChild("0", renderer->MakeImage("new"));
        root->Flip();  // the old children and their pages go while they run
    });
    m_input.Set(5.0f, 5.0f, CFakeInput::kPressed);
    root->Update(kNoTransform, 1.0f);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"click 2", "click 1", "click 0"}));
    ASSERT_EQ(root->GetChildren().size(), 1u);
    root->Update(kNoTransform, 1.0f);
    EXPECT_TRUE(TakeEvents().empty());
}

}  // namespace
}  // namespace velmora
