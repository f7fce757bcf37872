// The movie graph on movies made at test time: opening, refusing what is not
// a local movie, events posted to the window, pictures and black strips in
// the window's surface, and the audio renderer kept only for sound.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "movie_maker.h"
#include "platform/media/direct_show.h"
#include "platform/sdl/direct_sound.h"
#include "platform/sdl/message_queue.h"
#include "platform/sdl/sound_mixer.h"
#include "platform/sdl/native_window.h"
#include "platform/sdl/window_recorder.h"
#include "platform/sdl/window_pixels.h"
#include "temp_folder.h"

namespace velmora::platform {
namespace {

constexpr uint32_t kGraphMessage = WM_USER + 1;

using testing::WindowPixel;

bool Near(uint32_t pixel, uint32_t expected) {  // the codec's rounding
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>(pixel >> shift & 0xFF), b = static_cast<int>(expected >> shift & 0xFF);
        if (std::abs(a - b) > 12) return false;
    }
    return true;
}

// Takes the graph's events, as the window would on each posted message,
// until code comes or 20 seconds pass; the codes seen in order.
std::vector<int32_t> WaitForEvent(IGraphBuilder& graph, HWND window, int32_t code) {
    std::vector<int32_t> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        MSG message;
        if (!PeekMessage(&message, window, kGraphMessage, kGraphMessage, PM_REMOVE)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        int32_t taken = 0;
        LPARAM one = 0, two = 0;
        while (SUCCEEDED(graph.GetEvent(&taken, &one, &two, 0))) {
            seen.push_back(taken);
            if (taken == code) return seen;
        }
    }
    return seen;
}

struct Graph {
    std::shared_ptr<IGraphBuilder> graph;
    std::shared_ptr<IBaseFilter> video;
    IVMRWindowlessControl* control = nullptr;

    explicit Graph(HWND window, FilterClass kind = FilterClass::kVideoMixingRenderer) {
        EXPECT_EQ(CoCreateFilterGraph(&graph), S_OK);
        EXPECT_EQ(CoCreateFilter(kind, &video), S_OK);
        EXPECT_EQ(graph->AddFilter(video, "Video Renderer"), S_OK);
        if (kind != FilterClass::kEnhancedVideoRenderer) {
            EXPECT_EQ(video->SetRenderingMode(VMRMode_Windowless), S_OK);
        }
        control = video->GetWindowlessControl();
        EXPECT_NE(control, nullptr);
        if (control) {
            EXPECT_EQ(control->SetVideoClippingWindow(window), S_OK);
        }
    }
};

class FilterGraphTest : public ::testing::Test {
protected:
    void SetUp() override { m_window = testing::MakeWindow(100, 50, 128, 72); }
    std::string Movie(const std::string& name, const velmora::test_movies::MovieRecipe& recipe) {
        const std::string path = m_folder.Path() + "/" + name;
        EXPECT_FALSE(velmora::test_movies::MakeMovie(path, recipe)) << name;
        return path;
    }
    TempFolder m_folder;
    HWND m_window = nullptr;
};

TEST_F(FilterGraphTest, ASilentMoviePlaysToItsEndWithItsPictureLetterboxed) {
    velmora::test_movies::MovieRecipe recipe;  // 64 × 48 in 128 × 72: 96 × 72 from x 16
    recipe.frames = 6;
    const std::string path = Movie("Silent.avi", recipe);
    Graph g(m_window);
    ASSERT_EQ(g.graph->RenderFile(path), S_OK);
    int32_t width = 0, height = 0;
    EXPECT_EQ(g.control->GetNativeVideoSize(&width, &height), S_OK);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    EXPECT_EQ(g.graph->put_Volume(0), E_NOTIMPL) << "no sound, no audio renderer";
    const RECT source{0, 0, 64, 48}, target{16, 0, 112, 72};
    EXPECT_EQ(g.control->SetVideoPosition(&source, &target), S_OK);
    EXPECT_EQ(g.graph->SetNotifyWindow(m_window, kGraphMessage, 0), S_OK);

    SDL_Surface* surface = SDL_GetWindowSurface(GetNativeWindow(m_window));
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 255, 255));
    ASSERT_EQ(g.graph->Run(), S_OK);
    EXPECT_EQ(WaitForEvent(*g.graph, m_window, EC_PAUSED), std::vector<int32_t>{EC_PAUSED});
    EXPECT_EQ(g.control->RepaintVideo(m_window, nullptr), S_OK);
    EXPECT_EQ(WindowPixel(m_window, 8, 36), 0u) << "left strip";
    EXPECT_EQ(WindowPixel(m_window, 120, 36), 0u) << "right strip";
    EXPECT_TRUE(Near(WindowPixel(m_window, 20, 4), 0xC82828)) << std::hex << WindowPixel(m_window, 20, 4);
    EXPECT_TRUE(Near(WindowPixel(m_window, 108, 68), 0xC82828)) << std::hex << WindowPixel(m_window, 108, 68);
    EXPECT_EQ(WaitForEvent(*g.graph, m_window, EC_COMPLETE), std::vector<int32_t>{EC_COMPLETE});
    EXPECT_EQ(g.graph->Stop(), S_OK);
}

TEST_F(FilterGraphTest, OnlyAMovieWithSoundKeepsTheAudioRenderer) {
    velmora::test_movies::MovieRecipe recipe;
    for (const bool sound : {false, true}) {
        recipe.sound = sound;
        const std::string path = Movie(sound ? "sound.avi" : "silent.avi", recipe);
        Graph g(m_window, FilterClass::kEnhancedVideoRenderer);
        std::shared_ptr<IBaseFilter> source, audio;
        ASSERT_EQ(g.graph->AddSourceFilter(path, path, &source), S_OK);
        ASSERT_EQ(CoCreateFilter(FilterClass::kDSoundRender, &audio), S_OK);
        ASSERT_EQ(g.graph->AddFilter(audio, "Audio Renderer"), S_OK);
        ASSERT_EQ(g.graph->RenderEx(source.get(), AM_RENDEREX_RENDERTOEXISTINGRENDERERS), S_OK);
        EXPECT_EQ(audio->IsConnected(), sound);
        EXPECT_EQ(g.graph->put_Volume(-602) == S_OK, sound);
        if (!sound) {
            EXPECT_EQ(g.graph->RemoveFilter(audio.get()), S_OK);
        }
        EXPECT_EQ(g.graph->RemoveFilter(audio.get()), sound ? S_OK : VFW_E_NOT_FOUND);
    }
}

// Plays a movie with sound at a volume, pulling the sound device's mix
// itself (which moves the movie's clock); the loudest sample heard.
int PeakHeard(const std::string& path, HWND window, int32_t volume) {
    HoldSoundOutput(true);
    std::shared_ptr<IDirectSound> device;
    EXPECT_EQ(DirectSoundCreate(&device), DS_OK);
    const std::shared_ptr<CSoundMixer> mixer = GetSoundMixer();
    Graph g(window);
    EXPECT_EQ(g.graph->RenderFile(path), S_OK);
    EXPECT_EQ(g.graph->put_Volume(volume), S_OK);
    EXPECT_EQ(g.graph->SetNotifyWindow(window, kGraphMessage, 0), S_OK);
    EXPECT_EQ(g.graph->Run(), S_OK);
    int peak = 0;
    bool over = false;
    std::vector<int16_t> mix(2 * 1024);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!over && std::chrono::steady_clock::now() < deadline) {
        mixer->Mix(mix.data(), 1024);
        for (const int16_t sample : mix) peak = std::max(peak, std::abs(static_cast<int>(sample)));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        int32_t code = 0;
        LPARAM one = 0, two = 0;
        while (SUCCEEDED(g.graph->GetEvent(&code, &one, &two, 0))) over = over || code == EC_COMPLETE;
    }
    EXPECT_TRUE(over) << "the sound's clock ends the movie";
    HoldSoundOutput(false);
    return peak;
}

TEST_F(FilterGraphTest, TheSoundTrackReachesTheMixerAtTheVolume) {
    velmora::test_movies::MovieRecipe recipe;
    recipe.sound = true;
    recipe.frames = 9;
    const std::string path = Movie("sine.avi", recipe);
    const int full = PeakHeard(path, m_window, 0);
    const int half = PeakHeard(path, m_window, -602);  // volume 500
    EXPECT_GT(full, 14000) << "the sine's peak is 16384";
    EXPECT_NEAR(static_cast<double>(half) / full, 0.5, 0.05);
}

TEST_F(FilterGraphTest, WhatIsNoLocalMovieIsRefused) {
    velmora::test_movies::MovieRecipe recipe;
    recipe.frames = 30;
    const std::string good = Movie("good.avi", recipe);
    const std::string whole = m_folder.Read("good.avi");
    m_folder.Write("cut.avi", whole.substr(0, 400));
    m_folder.Write("text.avi", "This is a text file, not a movie.\n");
    const std::string refused[] = {
        m_folder.Path() + "/missing.avi",
        m_folder.Path() + "/cut.avi",
        m_folder.Path() + "/text.avi",
        "http://127.0.0.1:9/movie.avi",
        "concat:" + good + "|" + good,
        m_folder.Path(),  // a folder
    };
    for (const std::string& name : refused) {
        Graph g(m_window);
        std::shared_ptr<IBaseFilter> source;
        EXPECT_TRUE(FAILED(g.graph->AddSourceFilter(name, name, &source))) << name;
        EXPECT_TRUE(FAILED(g.graph->RenderFile(name))) << name;
        EXPECT_TRUE(FAILED(g.graph->Run())) << name << ": nothing to run";
    }
    Graph g(m_window);
    EXPECT_EQ(g.graph->RenderFile(good), S_OK);
}

TEST_F(FilterGraphTest, ANameIsFoundInAnyCase) {
    const std::string path = Movie("Opening.AVI", velmora::test_movies::MovieRecipe());
    Graph g(m_window);
    EXPECT_EQ(g.graph->RenderFile(m_folder.Path() + "/opening.avi"), S_OK);
}

}  // namespace
}  // namespace velmora::platform
