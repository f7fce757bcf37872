// The surface manager's sharing, use counts, cache budget and request queue.
// The loader thread is stopped where a test needs the queue to stay put.
#include "graphics/surface_manager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "graphics/fake_image_loading.h"
#include "graphics/image_loaders.h"
#include "graphics/image_test_files.h"
#include "graphics/png.h"
#include "resources/file_factory.h"
#include "thread_refusal.h"

namespace velmora {
namespace {

class SurfaceManagerTest : public testing::Test {
protected:
    std::unique_ptr<CSurfaceManager> MakeManager(int budget) {
        auto loaders = std::make_shared<CImageLoaders>(std::make_shared<CNamedFileFactory>());
        EXPECT_FALSE(loaders->AddLoader(m_loader));
        return std::make_unique<CSurfaceManager>(std::make_shared<CSurfaceRenderer>(), loaders, budget);
    }
    size_t Loads() { return m_loader->Calls().size(); }

    std::shared_ptr<CFakeImageLoader> m_loader = std::make_shared<CFakeImageLoader>();
};

TEST_F(SurfaceManagerTest, OneSurfacePerNameWithAUseCount) {
    const auto manager = MakeManager(1000);
    const auto first = manager->GetSurface("a");
    const auto second = manager->GetSurface("a");
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Loads(), 1u);
    EXPECT_EQ(manager->GetUseCount(first.get()), 2);
    EXPECT_EQ(manager->GetByteTotal(), 100u);
    manager->ReleaseByName("a");
    EXPECT_EQ(manager->GetUseCount(first.get()), 1);
    EXPECT_EQ(manager->GetLiveSurfaces().count("a"), 1u);
    manager->Release(first.get());
    EXPECT_EQ(manager->GetUseCount(first.get()), 0);
    EXPECT_EQ(manager->GetLiveSurfaces().size(), 0u);
    EXPECT_EQ(manager->GetCachedSurfaces().count("a"), 1u);
    manager->Release(first.get());  // not live: nothing happens

    // The cached surface comes back without loading, with one use.
    EXPECT_EQ(manager->GetSurface("a"), first);
    EXPECT_EQ(Loads(), 1u);
    EXPECT_EQ(manager->GetUseCount(first.get()), 1);
    EXPECT_EQ(manager->GetCachedSurfaces().size(), 0u);
    EXPECT_EQ(manager->GetByteTotal(), 100u);
}

// A grey file is held twice: as a picture, opaque colour for drawing, and
// as a mask of one byte a pixel. Neither is ever handed out for the other,
// live or cached, and a file written anew drops both.
TEST_F(SurfaceManagerTest, AGreyFileIsAPictureAndAMaskApart) {
    auto loaders = std::make_shared<CImageLoaders>(std::make_shared<CVelmoraPackFileFactory>());
    ASSERT_FALSE(loaders->AddLoader(std::make_shared<CPng>()));
    CSurfaceManager manager(std::make_shared<CSurfaceRenderer>(), loaders, 1000);
    const std::string name = Fixture("grey8_4x1.png");  // 0, 85, 170, 255
    for (int round = 0; round < 2; ++round) {  // loaded, then from the cache
        SCOPED_TRACE(round == 0 ? "loaded" : "cached");
        const auto mask = manager.GetMask(name);
        const auto picture = manager.GetSurface(name);
        ASSERT_TRUE(mask && picture);
        EXPECT_EQ(mask->GetFormat(), kFormat8Bit);
        EXPECT_EQ(mask->GetPixel(IntPoint(1, 0)), 85u);
        EXPECT_EQ(picture->GetFormat(), kFormatOpaque);
        EXPECT_EQ(picture->GetPixel(IntPoint(1, 0)), 0xFF555555u);
        EXPECT_EQ(manager.GetMask(name), mask);
        EXPECT_EQ(manager.GetSurface(name), picture);
        EXPECT_EQ(manager.GetByteTotal(), 20u);
        CSurfaceManager::SurfaceSizes live, cached;
        manager.ListSurfaceSizes(live, cached);
        std::sort(live.begin(), live.end());
        EXPECT_EQ(live, (CSurfaceManager::SurfaceSizes{{name, 16}, {name + " (mask)", 4}}));
        for (int i = 0; i < 2; ++i) {
            manager.Release(mask.get());
            manager.Release(picture.get());
        }
        EXPECT_EQ(manager.GetCachedSurfaces().size(), 2u);
    }
    manager.RemoveByName(name);
    EXPECT_EQ(manager.GetCachedSurfaces().size(), 0u);
    EXPECT_EQ(manager.GetByteTotal(), 0u);
    // A name with a NUL byte names no file, and could not be told from a mask's.
    EXPECT_FALSE(manager.GetSurface(std::string(1, '\0') + name));
    EXPECT_FALSE(manager.GetMask(name + std::string(1, '\0')));
}

TEST_F(SurfaceManagerTest, WithoutBudgetAReleasedSurfaceIsDropped) {
    for (const int budget : {0, -1, -1000}) {  // a negative budget counts as 0
        SCOPED_TRACE(budget);
        const auto manager = MakeManager(budget);
        const auto kept = manager->GetSurface("kept#40");
        const auto surface = manager->GetSurface("b#300");
        ASSERT_TRUE(kept && surface);
        EXPECT_EQ(manager->GetByteTotal(), 340u);
        manager->ReleaseByName("b#300");
        EXPECT_EQ(manager->GetByteTotal(), 40u);
        EXPECT_EQ(manager->GetCachedSurfaces().size(), 0u);
        EXPECT_EQ(manager->GetUseCount(surface.get()), 0);
    }
}

TEST_F(SurfaceManagerTest, AFailedLoadLeavesNoTrace) {
    const auto manager = MakeManager(1000);
    EXPECT_FALSE(manager->GetSurface("bad"));
    EXPECT_FALSE(manager->GetSurface("missing"));
    EXPECT_EQ(manager->GetLiveSurfaces().size(), 0u);
    EXPECT_EQ(manager->GetByteTotal(), 0u);
}

TEST_F(SurfaceManagerTest, TheOldestCachedSurfacesGoFirst) {
    const auto manager = MakeManager(300);
    for (const char* name : {"a#100", "b#100", "c#100"}) ASSERT_TRUE(manager->GetSurface(name));
    for (const char* name : {"a#100", "b#100", "c#100"}) manager->ReleaseByName(name);
    EXPECT_EQ(manager->GetCachedSurfaces().size(), 3u);
    ASSERT_TRUE(manager->GetSurface("d#152"));  // the cache fitted before this load
    EXPECT_EQ(manager->GetByteTotal(), 452u);
    manager->TrimCache();
    EXPECT_EQ(manager->GetByteTotal(), 252u);
    ASSERT_EQ(manager->GetCachedSurfaces().size(), 1u);
    EXPECT_EQ(manager->GetCachedSurfaces().count("c#100"), 1u);
    // A release past the budget drops the surface at once.
    ASSERT_TRUE(manager->GetSurface("e#100"));
    manager->ReleaseByName("e#100");
    EXPECT_EQ(manager->GetCachedSurfaces().count("e#100"), 0u);
    EXPECT_EQ(manager->GetByteTotal(), 252u);
}

TEST_F(SurfaceManagerTest, RemovalTakesCachedSurfacesOnly) {
    const auto manager = MakeManager(1000);
    const auto live = manager->GetSurface("live#12");
    std::shared_ptr<ISurface> byPointer;
    for (const char* name : {"x#100", "y#200", "z#300"}) {
        const auto surface = manager->GetSurface(name);
        if (std::string(name) == "y#200") byPointer = surface;
        manager->ReleaseByName(name);
    }
    EXPECT_EQ(manager->GetByteTotal(), 612u);
    manager->RemoveByName("x#100");
    manager->RemoveByName("live#12");
    EXPECT_EQ(manager->GetByteTotal(), 512u);
    manager->Remove(byPointer.get());
    manager->Remove(live.get());
    EXPECT_EQ(manager->GetByteTotal(), 312u);
    manager->RemoveAll();
    EXPECT_EQ(manager->GetByteTotal(), 12u);
    EXPECT_EQ(manager->GetCachedSurfaces().size(), 0u);
    EXPECT_EQ(manager->GetUseCount(live.get()), 1);
}

TEST_F(SurfaceManagerTest, BackgroundRequestsQueueOnce) {
    const auto manager = MakeManager(1000);
    manager->StopThread();
    EXPECT_FALSE(manager->RequestSurface("a", true));
    EXPECT_FALSE(manager->RequestSurface("a", true));
    EXPECT_FALSE(manager->RequestSurface("b", true));
    EXPECT_TRUE(manager->IsRequested("a"));
    EXPECT_TRUE(manager->HasRequests());
    manager->ReleaseByName("a");  // withdraws the request, nothing else
    EXPECT_FALSE(manager->IsRequested("a"));
    EXPECT_TRUE(manager->IsRequested("b"));
    manager->ClearRequests();
    EXPECT_FALSE(manager->HasRequests());
    EXPECT_EQ(Loads(), 0u);

    // A live name is handed out at once, with one more use.
    const auto live = manager->GetSurface("c");
    EXPECT_EQ(manager->RequestSurface("c", true), live);
    EXPECT_EQ(manager->GetUseCount(live.get()), 2);
    EXPECT_FALSE(manager->HasRequests());
}

TEST_F(SurfaceManagerTest, AQueuedNameAskedForNowIsLoadedNow) {
    const auto manager = MakeManager(1000);
    manager->StopThread();
    for (const char* name : {"a", "b", "c"}) EXPECT_FALSE(manager->RequestSurface(name, true));
    const auto third = manager->GetSurface("c");
    ASSERT_TRUE(third);
    EXPECT_EQ(manager->GetUseCount(third.get()), 1);
    EXPECT_FALSE(manager->IsRequested("c"));
    // The front one too, since no thread works on it: waiting would never end.
    const auto front = manager->GetSurface("a");
    ASSERT_TRUE(front);
    EXPECT_FALSE(manager->IsRequested("a"));
    EXPECT_TRUE(manager->IsRequested("b"));
    EXPECT_EQ(m_loader->Calls(), (std::vector<std::string>{"c", "a"}));
}

TEST_F(SurfaceManagerTest, RequestsSurviveAStopAndLoadAfterTheStart) {
    const auto manager = MakeManager(1000);
    manager->StopThread();
    EXPECT_FALSE(manager->RequestSurface("a#8", true));
    EXPECT_FALSE(manager->RequestSurface("bad", true));
    ASSERT_FALSE(manager->StartThread());
    EXPECT_FALSE(manager->GetSurface("bad"));
    const auto surface = manager->GetSurface("a#8");  // loaded in the background: a second use
    ASSERT_TRUE(surface);
    EXPECT_EQ(manager->GetUseCount(surface.get()), 2);
    EXPECT_FALSE(manager->HasRequests());
    EXPECT_EQ(manager->GetLiveSurfaces().size(), 1u);
    EXPECT_EQ(manager->GetByteTotal(), 8u);
    manager->StopThread();
    manager->StopThread();  // a second stop does nothing
}

// A manager the system gives no loader thread (a cap on threads) is made
// all the same: what is asked for in the foreground loads at once, queued
// or not, and a start says that none runs. A later start that gets a
// thread serves the queue.
TEST_F(SurfaceManagerTest, WithoutALoaderThreadImagesLoadWhenTheyAreAskedFor) {
    std::unique_ptr<CSurfaceManager> manager;
    {
        test::ScopedThreadRefusal refusal("CSurfaceManager");
        const int refused = test::CountRefusedThreadStarts();
        manager = MakeManager(1000);
        EXPECT_TRUE(manager->StartThread());
        EXPECT_EQ(test::CountRefusedThreadStarts(), refused + 2);
        EXPECT_FALSE(manager->RequestSurface("a#8", true));
        EXPECT_FALSE(manager->RequestSurface("b#4", true));
        const auto surface = manager->GetSurface("a#8");  // loaded here, never waited for
        ASSERT_TRUE(surface);
        EXPECT_EQ(manager->GetUseCount(surface.get()), 1);
        EXPECT_TRUE(manager->GetSurface("c"));
        EXPECT_TRUE(manager->IsRequested("b#4"));
    }
    ASSERT_FALSE(manager->StartThread());
    const auto queued = manager->GetSurface("b#4");  // loaded by the thread, or here when it was not yet on it
    ASSERT_TRUE(queued);
    EXPECT_FALSE(manager->HasRequests());
}

}  // namespace
}  // namespace velmora
