// The decoding thread against the main thread and the sound device's thread:
// a graph stopped, dropped or run again mid-play, while pictures are repainted.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "movie_maker.h"
#include "platform/direct_show.h"
#include "platform/sdl/window_recorder.h"
#include "temp_folder.h"

namespace velmora::platform {
namespace {

TEST(FilterGraphThreaded, AGraphStopsOrGoesMidPlay) {
    TempFolder folder;
    test_movies::MovieRecipe recipe;
    recipe.frames = 90;  // three seconds: never over before the graph goes
    const std::string silent = folder.Path() + "/long.avi";
    ASSERT_FALSE(test_movies::MakeMovie(silent, recipe));
    recipe.sound = true;  // its sound is fed to the device's mixing thread meanwhile
    const std::string sound = folder.Path() + "/sound.avi";
    ASSERT_FALSE(test_movies::MakeMovie(sound, recipe));
    HWND window = testing::MakeWindow(100, 50, 64, 48);
    for (int round = 0; round < 4; ++round) {
        std::shared_ptr<IGraphBuilder> graph;
        std::shared_ptr<IBaseFilter> video;
        ASSERT_EQ(CoCreateFilterGraph(&graph), S_OK);
        ASSERT_EQ(CoCreateFilter(FilterClass::kVideoMixingRenderer, &video), S_OK);
        ASSERT_EQ(graph->AddFilter(video, "Video Renderer"), S_OK);
        ASSERT_EQ(video->SetRenderingMode(VMRMode_Windowless), S_OK);
        IVMRWindowlessControl* control = video->GetWindowlessControl();
        ASSERT_EQ(control->SetVideoClippingWindow(window), S_OK);
        ASSERT_EQ(graph->RenderFile(round < 2 ? silent : sound), S_OK);
        if (round >= 2) {
            EXPECT_EQ(graph->put_Volume(-602), S_OK);
        }
        const RECT target{0, 0, 64, 48};
        ASSERT_EQ(control->SetVideoPosition(nullptr, &target), S_OK);
        ASSERT_EQ(graph->SetNotifyWindow(window, WM_USER + 1, 0), S_OK);
        ASSERT_EQ(graph->Run(), S_OK);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(control->RepaintVideo(window, nullptr), S_OK);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (round % 2 == 0) {
            EXPECT_EQ(graph->Stop(), S_OK);
        }
        if (round == 2) {
            EXPECT_EQ(graph->Run(), S_OK) << "runs again after a stop";
        }
    }  // the graph goes with its thread running or stopped
}

}  // namespace
}  // namespace velmora::platform
