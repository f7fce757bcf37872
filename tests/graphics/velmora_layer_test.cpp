// Script layer nodes: back pages for property changes, video, tweens, name
// collection, dragging suspension, handler switches and giving images back.
#include "graphics/velmora_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "display/animation_layer.h"
#include "display/fake_tween.h"
#include "display/recording_renderer.h"
#include "display/tween_registry.h"
#include "graphics/recording_surface_manager.h"
#include "graphics/video_layer.h"

namespace velmora {
namespace {

// Counts each Update call and reports IsPlaying from a field the test can flip, so a test can tell
// how many passes advanced the video and can stop it playing.
class CFakeVideo : public IVideoLayer {
public:
    // Returns false without reading anything; the tests build nodes around this object directly,
    // and Open is never called in the code shown.
    bool Open(std::shared_ptr<ISurface>, std::shared_ptr<CPackFile>, bool) override { return false; }
    void Update() override { ++updates; }
    bool IsPlaying() override { return playing; }
    void SetDelayMargin(int) override {}
    void SetEndCallback(std::function<void()>) override {}
    void SetNoticeCallback(std::function<void(const SVideoNotice&)>) override {}
    // The tests read the change in this count to see whether a Render or RenderBackPage pass
    // advanced the video.
    int updates = 0;
    // Starts true; IsVideoPlaying on the node follows this field, as the end of the video test
    // shows.
    bool playing = true;
};

// Each test gets a recording renderer and a recording surface manager, so it can count how often
// each image was taken and given back.
class VelmoraLayerTest : public testing::Test {
protected:
    // ClearGlobalTweens runs in the destructor body, before any member is destroyed, so tweens
    // that write to m_tweenLog while being deleted still find it alive.
    ~VelmoraLayerTest() override { ClearGlobalTweens(); }

    // A page showing the manager's image of that name, with an optional mask.
    std::shared_ptr<CLayer> MakePage(const std::string& image, const std::string& mask = "") {
        // Calls GetSurface, and GetMask when a mask is named, so each page counts as one take of
        // its image and mask in the manager's records.
        auto page = m_renderer->MakeLayer(image);
        page->SetSurface(m_manager->GetSurface(image));
        // An empty mask name means no mask, so no mask is taken.
        if (!mask.empty()) page->SetMask(m_manager->GetMask(mask));
        return page;
    }
    // Builds a node with both pages; passing true as a fourth argument, as in the single-page
    // test, makes a node with one page instead.
    std::shared_ptr<CVelmoraLayer> MakeNode(const std::string& image) {
        return std::make_shared<CVelmoraLayer>(m_renderer, m_manager, MakePage(image));
    }
    // A node with no page of its own; Clone(false) also yields this kind, as kContainer.
    std::shared_ptr<CVelmoraLayer> MakeContainer() { return std::make_shared<CVelmoraLayer>(m_renderer, m_manager); }

    std::vector<std::string> m_tweenLog;  // outlives the tweens, which the destructor deletes
    std::shared_ptr<CRecordingRenderer> m_renderer = std::make_shared<CRecordingRenderer>();
    std::shared_ptr<CRecordingSurfaceManager> m_manager = std::make_shared<CRecordingSurfaceManager>();
};

TEST_F(VelmoraLayerTest, PropertiesGoToTheBackPageUntilTheFlip) {
    auto root = MakeContainer();
    auto node = MakeNode("bg");
    root->SetChild("bg", node);
    // The first flip makes the child part of the shown state, so the changes that follow go to a
    // back page.
    root->Flip();
    node->SetProperties({{"left", "30"}, {"alpha", "0"}});
    // GetX reads the current page, which stays at 0 until the next flip.
    EXPECT_EQ(node->GetX(), 0);
    EXPECT_EQ(node->GetBackPage()->GetX(), 30);
    const auto back = node->GetBackPage();
    node->SetProperties({{"top", "5"}});
    EXPECT_EQ(node->GetBackPage(), back);  // one back page per flip
    // The second flip shows left, top and alpha together, from both SetProperties calls.
    root->Flip();
    EXPECT_EQ(node->GetX(), 30);
    EXPECT_EQ(node->GetY(), 5);
    EXPECT_EQ(node->GetAlpha(), 0);
}

TEST_F(VelmoraLayerTest, ASinglePageNodeShowsChangesAtOnce) {
    auto page = MakePage("message");
    // With the trailing true the node keeps a single page: the back page is that page, so a change
    // shows at once and PrepareBackPage returns it unchanged.
    auto node = std::make_shared<CVelmoraLayer>(m_renderer, m_manager, page, true);
    node->SetProperties({{"left", "12"}});
    EXPECT_EQ(node->GetX(), 12);
    EXPECT_EQ(node->GetBackPage(), page);
    EXPECT_EQ(node->PrepareBackPage(), page);
}

TEST_F(VelmoraLayerTest, AVideoAdvancesOnlyWhileItsPageIsShown) {
    auto video = std::make_shared<CFakeVideo>();
    auto node = std::make_shared<CVelmoraLayer>(m_renderer, m_manager, MakePage("movie"), video);
    auto still = MakeNode("still");
    EXPECT_EQ(node->GetVideo(), video);
    // A node with a video reports changes for both the current and the back state, while a plain
    // node reports none until something is set.
    EXPECT_TRUE(node->HasChanges(false));
    EXPECT_TRUE(node->HasChanges(true));
    EXPECT_FALSE(still->HasChanges(false));

    const CMatrix2D identity;
    node->Render(identity, 1.0f);
    EXPECT_EQ(video->updates, 1);
    // Clearing the flags does not stop the next Render from advancing the video and marking the
    // content as changed again.
    node->ClearChangeFlags();
    node->Render(identity, 1.0f);
    EXPECT_EQ(video->updates, 2);
    EXPECT_NE(node->GetChangeFlags() & kChangeContent, 0u);  // redrawn every frame

    // Three ways a page can hide the movie: made invisible, squashed to zero width, or given a
    // negative height scale.
    const struct { const char* what; void (*change)(ILayer&); } kHidden[] = {
        {"hidden", [](ILayer& page) { page.SetVisible(false); }},
        {"x scale 0", [](ILayer& page) { page.SetScaleX(0); }},
        {"y scale negative", [](ILayer& page) { page.SetScaleY(-1); }},
    };
    for (const auto& c : kHidden) {
        SCOPED_TRACE(c.what);
        auto shown = std::make_shared<CFakeVideo>();
        auto movie = std::make_shared<CVelmoraLayer>(m_renderer, m_manager, MakePage("movie"), shown);
        c.change(*movie->PrepareBackPage());  // the current page still shows
        movie->Render(identity, 1.0f);
        EXPECT_EQ(shown->updates, 1);
        // The back page is hidden, so drawing it leaves the count at 1.
        movie->RenderBackPage(identity, 1.0f);
        EXPECT_EQ(shown->updates, 1);
        // After the flip the hidden page is the current one, so Render no longer advances the
        // video either.
        movie->Flip();
        movie->Render(identity, 1.0f);
        EXPECT_EQ(shown->updates, 1);
    }

    // IsVideoPlaying asks the video; a node without one answers false.
    EXPECT_TRUE(node->IsVideoPlaying());
    video->playing = false;
    EXPECT_FALSE(node->IsVideoPlaying());
    EXPECT_FALSE(still->IsVideoPlaying());
}

// A pass advances a movie exactly where Reaches says that it reaches the
// movie's node: a wait for the movie's end asks the one and relies on the
// other, and would otherwise end while the movie plays or wait for one that
// never does.
TEST_F(VelmoraLayerTest, AMovieAdvancesExactlyWhereAPassReachesIt) {
    using Reach = CLayerSet::Reach;
    using Scene = void (*)(CVelmoraLayer& root, CLayerSet& group);  // after the node is set at path
    // Each scene gives the path of the movie node, a setup run after it is placed, whether the
    // root flips before the setup, and the Reach expected for the current and the back state.
    const struct {
        const char* what;
        const char* path;
        Scene scene;
        bool flipped;
        Reach current, back;
    } kScenes[] = {
        {"shown", "g.m", [](CVelmoraLayer&, CLayerSet&) {}, true, Reach::kReached, Reach::kReached},
        {"not flipped yet", "g.m", [](CVelmoraLayer&, CLayerSet&) {}, false, Reach::kNotInState, Reach::kReached},
        {"hidden", "g.m", [](CVelmoraLayer& r, CLayerSet&) { r.FindLayer("g.m")->SetVisible(false); }, true,
         Reach::kHidden, Reach::kHidden},
        {"collapsed", "g.m", [](CVelmoraLayer& r, CLayerSet&) { r.FindLayer("g.m")->SetScaleX(0); }, true,
         Reach::kHidden, Reach::kHidden},
        {"itself transparent", "g.m", [](CVelmoraLayer& r, CLayerSet&) { r.FindLayer("g.m")->SetAlpha(0); }, true,
         Reach::kReached, Reach::kReached},
        {"in a hidden group", "g.m", [](CVelmoraLayer&, CLayerSet& g) { g.SetVisible(false); }, true,
         Reach::kHidden, Reach::kHidden},
        {"in a collapsed group", "g.m", [](CVelmoraLayer&, CLayerSet& g) { g.SetScaleY(-1); }, true,
         Reach::kHidden, Reach::kHidden},
        {"in a transparent group", "g.m", [](CVelmoraLayer&, CLayerSet& g) { g.SetAlpha(0); }, true,
         Reach::kHidden, Reach::kHidden},
        {"in a group that the alphas above make transparent", "g.m",
         [](CVelmoraLayer& r, CLayerSet& g) { r.SetAlpha(1e-4f), g.SetAlpha(1e-4f); }, true, Reach::kHidden,
         Reach::kHidden},
        {"below a composed group, drawn into its image at full alpha", "g.s.m",
         [](CVelmoraLayer& r, CLayerSet& g) {
             // The root's 1e-4 lies above g, which draws into its own image, so the test expects
             // the movie below g.s to be reached at g.s's alpha of 1e-3.
             r.SetAlpha(1e-4f);
             g.SetIntermediateRender(true);
             r.FindLayer("g.s")->SetAlpha(1e-3f);
         },
         true, Reach::kReached, Reach::kReached},
        {"hidden on the back page", "g.m",
         [](CVelmoraLayer& r, CLayerSet&) { r.FindLayer("g.m")->PrepareBackPage()->SetVisible(false); }, true,
         Reach::kReached, Reach::kHidden},
        {"in a group shown on the back page", "g.m",
         [](CVelmoraLayer& r, CLayerSet& g) {
             // Hiding g and then flipping makes the hidden group the current state; making its
             // back page visible again leaves only the back state reaching the movie.
             g.SetVisible(false);
             r.Flip();
             g.PrepareBackPage()->SetVisible(true);
         },
         true, Reach::kHidden, Reach::kReached},
    };
    const CMatrix2D identity;
    for (const auto& scene : kScenes) {
        SCOPED_TRACE(scene.what);
        auto root = MakeContainer();
        auto video = std::make_shared<CFakeVideo>();
        // A dotted path creates the groups between the root and the node, here g and, for g.s.m,
        // also g.s.
        root->SetChild(scene.path, std::make_shared<CVelmoraLayer>(m_renderer, m_manager, MakePage("movie"), video));
        if (scene.flipped) root->Flip();
        scene.scene(*root, *root->FindLayer("g"));
        // For the current state and then the back state, the matching pass must advance the video
        // once when Reaches answers kReached, and not at all for any other answer.
        for (const bool back : {false, true}) {
            const Reach expected = back ? scene.back : scene.current;
            EXPECT_EQ(root->Reaches(scene.path, back), expected) << "back " << back;
            const int before = video->updates;
            if (back) {
                root->RenderBackPage(identity, 1.0f);
            } else {
                root->Render(identity, 1.0f);
            }
            EXPECT_EQ(video->updates - before, expected == Reach::kReached ? 1 : 0) << "back " << back;
        }
    }
    auto root = MakeContainer();
    // A path with no node behind it answers kNotInState.
    EXPECT_EQ(root->Reaches("none", false), CLayerSet::Reach::kNotInState);
}

TEST_F(VelmoraLayerTest, TweensAreStoppedInOrderAndForgotten) {
    std::vector<std::string>& log = m_tweenLog;
    auto node = MakeNode("bg");
    // RegisterTween hands the tween to the global registry and returns the id that the node
    // stores.
    const uint32_t first = RegisterTween(std::make_unique<test::FakeTween>(log, "a"));
    const uint32_t second = RegisterTween(std::make_unique<test::FakeTween>(log, "b"));
    // Added b before a, yet the expected log below stops a first.
    node->AddTween(second);
    node->AddTween(first);
    // An unknown id is kept without error and stops nothing.
    node->AddTween(first + 1000);  // an id the registry never issued
    node->StopTweens();
    EXPECT_EQ(log, (std::vector<std::string>{"a stop", "b stop"}));
    log.clear();
    node->StopTweens();  // the set is empty now
    // Finishing an empty set logs nothing.
    node->FinishTweens();
    EXPECT_TRUE(log.empty());

    // A finish action that stops the node's tweens again sees a consistent set.
    auto finishing = std::make_unique<test::FakeTween>(log, "c");
    // This stop runs in the middle of FinishTweens: the expected log shows it stopping both c and
    // d, and FinishTweens still going on to finish d afterwards.
    finishing->onFinish = [&node] { node->StopTweens(); };
    node->AddTween(RegisterTween(std::move(finishing)));
    node->AddTween(RegisterTween(std::make_unique<test::FakeTween>(log, "d")));
    node->FinishTweens();
    EXPECT_EQ(log, (std::vector<std::string>{"c finish", "c stop", "d stop", "d finish"}));

    log.clear();
    node->AddTween(RegisterTween(std::make_unique<test::FakeTween>(log, "e")));
    // Destroying the node stops the tweens it still holds.
    node.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"e stop"}));
}

TEST_F(VelmoraLayerTest, CollectsEveryNodeBelowAPathUnderItsDottedName) {
    auto root = MakeContainer();
    auto b = MakeNode("b"), c = MakeNode("c"), d = MakeNode("d"), other = MakeNode("o");
    // The dotted paths create group a, and a.g for a.g.d, as nodes of the same class.
    root->SetChild("a.b", b);
    root->SetChild("a.c", c);
    root->SetChild("a.g.d", d);
    root->SetChild("other", other);

    CVelmoraLayer::NameMap names;
    // The result includes the node at the path itself and every group between it and the leaves,
    // each under its full dotted name.
    root->CollectNamedLayers("a", names);
    std::vector<std::string> keys;
    for (const auto& entry : names) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "a.b", "a.c", "a.g", "a.g.d"}));
    EXPECT_EQ(names["a.b"], b);
    EXPECT_EQ(names["a.g.d"], d);
    EXPECT_NE(std::dynamic_pointer_cast<CVelmoraLayer>(root->FindLayer("a")), nullptr);  // made of the node's class

    CVelmoraLayer::NameMap single;
    root->CollectNamedLayers("a.b", single);
    EXPECT_EQ(single.size(), 1u);
    CVelmoraLayer::NameMap none;
    // A missing child, or a path that continues below a leaf, collects nothing.
    root->CollectNamedLayers("a.x", none);
    root->CollectNamedLayers("other.x", none);
    EXPECT_TRUE(none.empty());

    CVelmoraLayer::NameMap all;
    // Everything under the root: a, a.b, a.c, a.g, a.g.d and other, six in all.
    root->CollectChildren(all);
    EXPECT_EQ(all.size(), 6u);
    EXPECT_EQ(all["other"], other);
}

TEST_F(VelmoraLayerTest, SuspendedDraggingComesBackOnlyWhereItWas) {
    auto root = MakeContainer();
    auto dragged = MakeNode("a"), still = MakeNode("b");
    dragged->SetDraggable(true);
    root->SetChild("g.a", dragged);
    root->SetChild("b", still);
    root->Flip();
    dragged->PrepareBackPage();  // both pages are draggable

    // Suspending twice and then resuming once restores dragging, so suspensions are not counted.
    root->SuspendDragging(true);
    root->SuspendDragging(true);
    EXPECT_FALSE(dragged->GetDraggable());
    EXPECT_FALSE(dragged->GetBackPage()->GetDraggable());
    root->SuspendDragging(false);
    EXPECT_TRUE(dragged->GetDraggable());
    EXPECT_TRUE(dragged->GetBackPage()->GetDraggable());
    // Resuming does not make a node draggable that never was.
    EXPECT_FALSE(still->GetDraggable());
    // A resume with nothing suspended leaves dragging as it is.
    root->SuspendDragging(false);
    EXPECT_TRUE(dragged->GetDraggable());
}

TEST_F(VelmoraLayerTest, AContainerSwitchesHandlersOfItsDescendantsOnly) {
    auto root = MakeContainer();
    auto a = MakeNode("a"), b = MakeNode("b");
    root->SetChild("g.a", a);
    root->Flip();
    root->SetChild("b", b);  // only in the back children
    // The switch reaches every node below the root, including b, which exists only among the back
    // children.
    root->SetHandlerEnabled(ILayer::kEventClick, false);
    EXPECT_FALSE(a->IsHandlerEnabled(ILayer::kEventClick));
    EXPECT_FALSE(b->IsHandlerEnabled(ILayer::kEventClick));
    // The root and the group g keep their own handlers enabled.
    EXPECT_TRUE(root->IsHandlerEnabled(ILayer::kEventClick));
    EXPECT_TRUE(root->FindLayer("g")->IsHandlerEnabled(ILayer::kEventClick));
    // Events of any other kind stay as they were.
    EXPECT_TRUE(a->IsHandlerEnabled(ILayer::kEventRollover));
}

TEST_F(VelmoraLayerTest, ADeepCloneSharesPagesVideoAndTweens) {
    auto video = std::make_shared<CFakeVideo>();
    auto node = std::make_shared<CVelmoraLayer>(m_renderer, m_manager, MakePage("movie"), video);
    node->SetPropertyAlpha(0.25f);
    // A deep clone keeps the video and the property alpha, and shares the same back page object.
    std::shared_ptr<IDisplayObject> clone = node->Clone(true);
    auto copy = std::dynamic_pointer_cast<CVelmoraLayer>(clone);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetVideo(), video);
    EXPECT_EQ(copy->GetPropertyAlpha(), 0.25f);
    EXPECT_EQ(copy->GetBackPage(), node->GetBackPage());
    // A shallow clone is an empty container with no video.
    std::shared_ptr<IDisplayObject> empty = node->Clone(false);
    auto blank = std::dynamic_pointer_cast<CVelmoraLayer>(empty);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->GetKind(), CLayerSet::kContainer);
    EXPECT_EQ(blank->GetVideo(), nullptr);
}

// Each image a node holds was taken once, so it goes back once: a back page
// cloned from the current one shares its image and mask.
TEST_F(VelmoraLayerTest, ImagesGoBackOnceEachWhenTheNodeDies) {
    auto node = std::make_shared<CVelmoraLayer>(m_renderer, m_manager, MakePage("bg", "mask"));
    // These look-ups count as takes too, so the test gives them back at once, leaving only the
    // node's own takes to be balanced.
    const auto image = m_manager->GetSurface("bg");
    const auto mask = m_manager->GetSurface("mask");
    m_manager->Release(image.get());  // the test's own look-ups
    m_manager->Release(mask.get());
    node->SetProperties({{"left", "1"}});  // clones the page: both pages show bg with its mask
    ASSERT_NE(node->GetBackPage(), nullptr);
    node.reset();
    // Two takes, one by MakePage and one by this test, and two releases, one by the test and one
    // by the node: the shared back page gives nothing back a second time.
    EXPECT_EQ(m_manager->Taken(image), 2);
    EXPECT_EQ(m_manager->Released(image), 2);
    EXPECT_EQ(m_manager->Released(mask), 2);
    EXPECT_TRUE(m_manager->Balanced());
}

// Every frame took its own image, also when two frames show the same one; a
// cloned back page shares the frames, and a frame added to it alone is its own.
TEST_F(VelmoraLayerTest, AnimationFramesGiveBackTheirImagesOnceEach) {
    auto animation = std::make_shared<CAnimationLayer>();
    // walk0 is taken twice, by the first frame and by the third, and each frame holds its own
    // take.
    animation->SetFirstFrame(MakePage("walk0", "mask0"));
    animation->AddFrame(MakePage("walk1"), 100);
    animation->AddFrame(MakePage("walk0"), 200);
    auto node = std::make_shared<CVelmoraLayer>(m_renderer, m_manager, animation);
    // A property change clones the animation into a separate back page whose frames are shared
    // with the current one.
    node->SetProperties({{"visible", "0"}});
    auto back = std::dynamic_pointer_cast<CAnimationLayer>(node->GetBackPage());
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back, animation);
    // These frames exist only on the back page; the null frame holds no image and so releases
    // none.
    back->AddFrame(MakePage("walk2"), 300);
    back->AddFrame(nullptr, 400);
    node.reset();
    EXPECT_TRUE(m_manager->Balanced());
    // walk0 goes back twice, once for each frame that took it; every other image goes back once.
    const struct { const char* name; int uses; } kCounts[] = {{"walk0", 2}, {"walk1", 1}, {"mask0", 1}, {"walk2", 1}};
    for (const auto& c : kCounts) {
        SCOPED_TRACE(c.name);
        const auto surface = m_manager->GetSurface(c.name);
        EXPECT_EQ(m_manager->Released(surface), c.uses);
    }
}

TEST_F(VelmoraLayerTest, EachPageGivesBackItsOwnImage) {
    auto node = MakeNode("old");
    // The back page shows new while the current page keeps old, so each page releases only its own
    // image.
    node->PrepareBackPage()->SetSurface(m_manager->GetSurface("new"));
    node.reset();
    // These GetSurface calls take again, but only the release counts are checked.
    EXPECT_EQ(m_manager->Released(m_manager->GetSurface("old")), 1);
    EXPECT_EQ(m_manager->Released(m_manager->GetSurface("new")), 1);

    // A container gives back only its own mask; its children give back theirs.
    auto container = MakeContainer();
    const auto mask = m_manager->GetSurface("mask of group");
    // The container's mask is released only when the container itself dies.
    container->SetMask(mask);
    auto child = MakeNode("child");
    container->SetChild("c", child);
    // Dropping the test's handle releases nothing, because the container still holds the child.
    child.reset();
    EXPECT_EQ(m_manager->Released(mask), 0);
    container.reset();
    EXPECT_EQ(m_manager->Released(mask), 1);
    EXPECT_EQ(m_manager->Released(m_manager->GetSurface("child")), 1);

    // A node without a manager gives nothing back.
    auto loose = std::make_shared<CVelmoraLayer>(m_renderer, nullptr, MakePage("loose"));
    loose.reset();
    EXPECT_EQ(m_manager->Released(m_manager->GetSurface("loose")), 0);
}

}  // namespace
}  // namespace velmora
