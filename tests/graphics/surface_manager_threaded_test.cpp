// The surface manager with its loader thread at work: callers that wait for
// a load in progress, loads withdrawn meanwhile, and many callers at once.
#include "graphics/surface_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <random>
#include <thread>

#include "graphics/fake_image_loading.h"
#include "graphics/image_loaders.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

class SurfaceManagerThreadedTest : public testing::Test {
protected:
    void SetUp() override {
        auto loaders = std::make_shared<CImageLoaders>(std::make_shared<CNamedFileFactory>());
        ASSERT_FALSE(loaders->AddLoader(m_loader));
        m_manager = std::make_unique<CSurfaceManager>(std::make_shared<CSurfaceRenderer>(), loaders, 250);
    }
    // Queues name and returns once the loader thread is decoding it, held.
    void StartHeldLoad(const std::string& name) {
        m_loader->Hold(name);
        EXPECT_FALSE(m_manager->RequestSurface(name, true));
        m_loader->WaitStarted(name);
    }
    // The surface another thread gets for name; the short pause lets it reach its wait.
    std::future<std::shared_ptr<ISurface>> GetElsewhere(const std::string& name) {
        auto result = std::async(std::launch::async, [this, name] { return m_manager->GetSurface(name); });
        std::this_thread::sleep_for(50ms);
        return result;
    }
    // A waiter that hangs is a failure, not a hung test: a stop wakes it.
    std::shared_ptr<ISurface> Collect(std::future<std::shared_ptr<ISurface>>& result) {
        if (result.wait_for(30s) != std::future_status::ready) {
            ADD_FAILURE() << "the waiting caller was never woken";
            m_manager->StopThread();
        }
        return result.get();
    }

    std::shared_ptr<CFakeImageLoader> m_loader = std::make_shared<CFakeImageLoader>();
    std::unique_ptr<CSurfaceManager> m_manager;
};

TEST_F(SurfaceManagerThreadedTest, ACallerWaitsForTheLoadInProgress) {
    StartHeldLoad("a");
    auto result = GetElsewhere("a");
    m_loader->Open("a");
    const auto surface = Collect(result);
    ASSERT_TRUE(surface);
    EXPECT_EQ(m_manager->GetUseCount(surface.get()), 2);  // the background claim and this one
    EXPECT_EQ(m_loader->Calls().size(), 1u);
}

TEST_F(SurfaceManagerThreadedTest, ACallerWaitingForAFailedLoadIsWoken) {
    StartHeldLoad("bad");
    auto result = GetElsewhere("bad");
    m_loader->Open("bad");
    EXPECT_FALSE(Collect(result));
    EXPECT_FALSE(m_manager->HasRequests());
}

TEST_F(SurfaceManagerThreadedTest, ACallerWaitingForAWithdrawnLoadLoadsItItself) {
    StartHeldLoad("a");
    auto result = GetElsewhere("a");
    m_manager->ReleaseByName("a");  // withdraws the request being decoded
    m_loader->Open("a");
    const auto surface = Collect(result);
    ASSERT_TRUE(surface);
    EXPECT_EQ(m_manager->GetUseCount(surface.get()), 1);
}

TEST_F(SurfaceManagerThreadedTest, AWithdrawnLoadNeverBecomesLive) {
    StartHeldLoad("a");
    m_manager->ReleaseByName("a");
    EXPECT_FALSE(m_manager->IsRequested("a"));
    m_loader->Open("a");
    // The thread works in order: once "sync" is served, "a" has been dropped.
    EXPECT_FALSE(m_manager->RequestSurface("sync#32", true));
    ASSERT_TRUE(m_manager->GetSurface("sync#32"));
    EXPECT_EQ(m_manager->GetLiveSurfaces().count("a"), 0u);
    EXPECT_EQ(m_manager->GetByteTotal(), 32u);
}

TEST_F(SurfaceManagerThreadedTest, AStopWakesTheWaitingCaller) {
    StartHeldLoad("a");
    auto result = GetElsewhere("a");
    auto stop = std::async(std::launch::async, [this] { m_manager->StopThread(); });  // joins once "a" is done
    std::this_thread::sleep_for(50ms);
    m_loader->Open("a");
    stop.get();
    const auto surface = Collect(result);
    ASSERT_TRUE(surface);
    EXPECT_EQ(m_manager->GetLiveSurfaces().size(), 1u);
}

// A request withdrawn before the loader thread has taken it leaves a caller
// that already waits for it with no load to wait for. The window is narrow,
// so it is tried many times; a caller left waiting fails the test.
TEST_F(SurfaceManagerThreadedTest, ACallerWaitingForARequestWithdrawnBeforeItsLoadIsWoken) {
    const std::string kName = "w#1000";  // over the budget: dropped at its last release
    for (int i = 0; i < 1000; ++i) {
        EXPECT_FALSE(m_manager->RequestSurface(kName, true));
        auto result = std::async(std::launch::async, [this, &kName] { return m_manager->GetSurface(kName); });
        for (int spin = 0; spin < i % 8; ++spin) std::this_thread::yield();
        if (i % 2 == 0) {
            m_manager->ReleaseByName(kName);
        } else {
            m_manager->ClearRequests();
        }
        if (result.wait_for(5s) != std::future_status::ready) {
            ADD_FAILURE() << "the waiting caller was never woken, round " << i;
            m_manager->StopThread();
            result.get();
            break;
        }
        const auto surface = result.get();
        ASSERT_TRUE(surface);
        while (m_manager->GetUseCount(surface.get()) > 0) m_manager->Release(surface.get());
    }
}

TEST_F(SurfaceManagerThreadedTest, ManyCallersAtOnceKeepTheTablesConsistent) {
    const std::string kNames[] = {"n0#40", "n1#60", "n2#80", "n3#100", "n4#120", "bad"};
    auto caller = [&](unsigned seed) {
        std::mt19937 random(seed);
        std::vector<std::shared_ptr<ISurface>> held;
        for (int i = 0; i < 300; ++i) {
            const std::string& name = kNames[random() % std::size(kNames)];
            switch (random() % 6) {
            case 0:
            case 1:
                if (auto surface = m_manager->GetSurface(name)) held.push_back(surface);
                break;
            case 2:
                if (auto surface = m_manager->RequestSurface(name, true)) held.push_back(surface);
                break;
            case 3:
                if (!held.empty()) {
                    m_manager->Release(held.back().get());
                    held.pop_back();
                }
                break;
            case 4:
                m_manager->ReleaseByName(name);  // may withdraw another caller's request
                break;
            default:
                if (random() % 4 == 0) m_manager->ClearRequests();
                m_manager->TrimCache();
                (void)m_manager->IsRequested(name);
                break;
            }
        }
        for (const auto& surface : held) m_manager->Release(surface.get());
    };
    std::vector<std::thread> callers;
    for (unsigned seed = 1; seed <= 4; ++seed) callers.emplace_back(caller, seed);
    for (auto& thread : callers) thread.join();
    m_manager->StopThread();
    m_manager->ClearRequests();

    // Uses left by background loads and withdrawals are given back; then only
    // the cache holds bytes.
    while (!m_manager->GetLiveSurfaces().empty()) {
        ISurface* surface = m_manager->GetLiveSurfaces().begin()->second.get();
        while (m_manager->GetUseCount(surface) > 0) m_manager->Release(surface);
    }
    uint64_t cached = 0;
    for (const auto& entry : m_manager->GetCachedSurfaces()) cached += entry.second->GetByteSize();
    EXPECT_EQ(m_manager->GetByteTotal(), cached);
    EXPECT_LE(cached, 250u);  // a release caches only while the total fits the budget
}

}  // namespace
}  // namespace velmora
