// The movie graph on movies made at test time: opening, refusing what is not
// a local movie, events posted to the window, pictures and black strips on
// the window (in its software surface, or through the GPU swap chain on a
// window OpenGL draws), and the audio renderer kept only for sound.
#include <SDL.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "movie_maker.h"
#include "platform/d3d11.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/swap_chain_factory.h"
#include "platform/direct_show.h"
#include "platform/direct_sound.h"
#include "platform/message_queue.h"
#include "platform/sdl/sound_mixer.h"
#include "platform/sdl/native_window.h"
#include "platform/sdl/window_recorder.h"
#include "platform/sdl/window_pixels.h"
#include "allocation_refusal.h"
#include "child_process.h"
#include "temp_folder.h"
#include "thread_refusal.h"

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
// until code comes or 20 seconds pass; the codes seen in order, and code's
// first parameter into param1.
std::vector<int32_t> WaitForEvent(IGraphBuilder& graph, HWND window, int32_t code, LPARAM* param1 = nullptr) {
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
            if (taken != code) continue;
            if (param1) *param1 = one;
            return seen;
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

enum class WindowKind { kSoftware, kGpu };

// What a window shows, as 0x00RRGGBB: its software surface, or the back
// buffer of the GL context that just presented on it.
uint32_t ShownPixel(WindowKind kind, HWND window, int x, int y) {
    if (kind == WindowKind::kSoftware) return WindowPixel(window, x, y);
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(GetNativeWindow(window), &width, &height);
    uint8_t bgra[4] = {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(x, height - 1 - y, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, bgra);  // GL counts rows from the bottom
    return uint32_t(bgra[2]) << 16 | uint32_t(bgra[1]) << 8 | bgra[0];
}

class FilterGraphOnBothWindows : public FilterGraphTest, public ::testing::WithParamInterface<WindowKind> {
protected:
    // The window shows white before the movie, so that its strips must be painted.
    void ShowWhite() {
        if (GetParam() == WindowKind::kSoftware) {
            SDL_Surface* surface = SDL_GetWindowSurface(GetNativeWindow(m_window));
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 255, 255));
            return;
        }
        // The game's GPU renderer: a device and swap chain on the window.
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                    &m_device, nullptr, &m_context),
                  S_OK);
        DXGI_SWAP_CHAIN_DESC desc;  // the window's size
        desc.BufferDesc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
        desc.OutputWindow = m_window;
        ASSERT_EQ(testing::MakeSwapChain(m_device, desc, &m_swapChain), S_OK);
        std::shared_ptr<ID3D11Texture2D> backBuffer;
        std::shared_ptr<ID3D11RenderTargetView> view;
        ASSERT_EQ(m_swapChain->GetBuffer(0, &backBuffer), S_OK);
        ASSERT_EQ(m_device->CreateRenderTargetView(backBuffer.get(), nullptr, &view), S_OK);
        const float white[4] = {1, 1, 1, 1};
        m_context->ClearRenderTargetView(view.get(), white);
        ASSERT_EQ(m_swapChain->Present(1, 0), S_OK);
        ASSERT_EQ(ShownPixel(WindowKind::kGpu, m_window, 8, 36), 0xFFFFFFu);
    }
    uint32_t Shown(int x, int y) { return ShownPixel(GetParam(), m_window, x, y); }

    std::shared_ptr<ID3D11Device> m_device;
    std::shared_ptr<ID3D11DeviceContext> m_context;
    std::shared_ptr<IDXGISwapChain> m_swapChain;
};

TEST_P(FilterGraphOnBothWindows, ASilentMoviePlaysToItsEndWithItsPictureLetterboxed) {
    velmora::test_movies::MovieRecipe recipe;  // 64 × 48 in 128 × 72: 96 × 72 from x 16
    recipe.frames = 6;
    const std::string path = Movie("Silent.avi", recipe);
    ASSERT_NO_FATAL_FAILURE(ShowWhite());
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

    ASSERT_EQ(g.graph->Run(), S_OK);
    EXPECT_EQ(WaitForEvent(*g.graph, m_window, EC_PAUSED), std::vector<int32_t>{EC_PAUSED});
    EXPECT_EQ(g.control->RepaintVideo(m_window, nullptr), S_OK);
    EXPECT_EQ(Shown(8, 36), 0u) << "left strip";
    EXPECT_EQ(Shown(120, 36), 0u) << "right strip";
    EXPECT_TRUE(Near(Shown(20, 4), 0xC82828)) << std::hex << Shown(20, 4);
    EXPECT_TRUE(Near(Shown(108, 68), 0xC82828)) << std::hex << Shown(108, 68);
    EXPECT_EQ(WaitForEvent(*g.graph, m_window, EC_COMPLETE), std::vector<int32_t>{EC_COMPLETE});
    EXPECT_EQ(g.graph->Stop(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(, FilterGraphOnBothWindows, ::testing::Values(WindowKind::kSoftware, WindowKind::kGpu),
                         [](const ::testing::TestParamInfo<WindowKind>& info) {
                             return info.param == WindowKind::kSoftware ? "Software" : "Gpu";
                         });

// A graph the system gives no thread to play with (a cap on threads) does
// not run, and says so as a graph does; once a thread is to be had it runs.
TEST_F(FilterGraphTest, AGraphWithoutAThreadToPlayWithDoesNotRun) {
    velmora::test_movies::MovieRecipe recipe;
    recipe.frames = 6;
    const std::string path = Movie("silent.avi", recipe);
    Graph g(m_window);
    ASSERT_EQ(g.graph->RenderFile(path), S_OK);
    ASSERT_EQ(g.graph->SetNotifyWindow(m_window, kGraphMessage, 0), S_OK);
    {
        velmora::test::ScopedThreadRefusal refusal("CMovieDecoder");
        const int refused = velmora::test::CountRefusedThreadStarts();
        EXPECT_EQ(g.graph->Run(), E_OUTOFMEMORY);
        EXPECT_EQ(velmora::test::CountRefusedThreadStarts(), refused + 1);
    }
    EXPECT_EQ(g.graph->Stop(), S_OK);
    ASSERT_EQ(g.graph->Run(), S_OK);
    const std::vector<int32_t> seen = WaitForEvent(*g.graph, m_window, EC_COMPLETE);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), EC_COMPLETE);
    EXPECT_EQ(g.graph->Stop(), S_OK);
}

// The sizes of a movie's pictures and sound are the file's: one whose
// picture or sound decoded ahead cannot get its memory ends there, with the
// graph's abort event giving E_OUTOFMEMORY as its reason, and nothing else
// of the process goes with it. Pictures of 2 MiB under a shortage from
// 1 MiB; the second of 44.1 kHz stereo sound decoded ahead (176400 bytes)
// under one from 128 KiB.
TEST_F(FilterGraphTest, AMovieWhosePictureOrSoundFindsNoMemoryEndsThere) {
    if (!velmora::test::AllocationsCanBeRefused()) GTEST_SKIP() << "a sanitizer's allocator stands before the refusal";
    velmora::test_movies::MovieRecipe large;
    large.width = 1024;
    large.height = 512;
    large.frames = 3;
    velmora::test_movies::MovieRecipe sound;
    sound.sound = true;
    sound.soundSeconds = 4;
    const struct {
        const char* name;
        velmora::test_movies::MovieRecipe recipe;
        size_t shortage;
    } kCases[] = {{"large.avi", large, 1 << 20}, {"sound.avi", sound, 128 << 10}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = Movie(c.name, c.recipe);
        Graph g(m_window);
        ASSERT_EQ(g.graph->SetNotifyWindow(m_window, kGraphMessage, 0), S_OK);
        velmora::test::ScopedAllocationRefusal shortage(c.shortage);
        ASSERT_EQ(g.graph->RenderFile(path), S_OK);
        ASSERT_EQ(g.graph->Run(), S_OK);
        LPARAM reason = 0;
        EXPECT_EQ(WaitForEvent(*g.graph, m_window, EC_ERRORABORT, &reason), std::vector<int32_t>{EC_ERRORABORT});
        EXPECT_EQ(static_cast<HRESULT>(reason), E_OUTOFMEMORY);
        EXPECT_EQ(g.graph->Stop(), S_OK);
    }
}

// The process's resident memory, in bytes.
size_t ResidentBytes() {
    size_t pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%zu %zu", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// A long track is decoded as the clock reaches it, not all at once, however
// the file lays it out: after the one picture, or before it (the picture
// stamped at the track's end). Twenty minutes of sound make 211 MB of PCM;
// playing, the process grows by far less, and under a shortage from 1 MiB
// (no buffer of decoded sound gets so large) the movie plays on.
TEST_F(FilterGraphTest, ALongTrackIsDecodedOnlyAsTheClockNeedsIt) {
    velmora::test_movies::MovieRecipe after;
    after.frames = 1;
    after.sound = true;
    after.compressedSound = true;
    after.soundRate = 44100;
    after.soundSeconds = 20 * 60;
    velmora::test_movies::MovieRecipe before = after;
    before.lateFrames = after.soundSeconds * after.fps;
    const bool refusing = velmora::test::AllocationsCanBeRefused();
    for (const auto& [name, recipe] : {std::pair{"after.mkv", after}, std::pair{"before.mkv", before}}) {
        SCOPED_TRACE(name);
        const std::string path = Movie(name, recipe);
        [[maybe_unused]] const size_t resident = ResidentBytes();
        {
            std::optional<velmora::test::ScopedAllocationRefusal> shortage;
            if (refusing) shortage.emplace(1 << 20);
            Graph g(m_window);
            ASSERT_EQ(g.graph->RenderFile(path), S_OK);
            ASSERT_EQ(g.graph->SetNotifyWindow(m_window, kGraphMessage, 0), S_OK);
            ASSERT_EQ(g.graph->Run(), S_OK);
            EXPECT_EQ(WaitForEvent(*g.graph, m_window, EC_PAUSED), std::vector<int32_t>{EC_PAUSED});
            // Two seconds of play, by the movie's events: none may come (no end, no abort).
            std::vector<int32_t> seen;
            size_t most = 0;
            for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                 std::chrono::steady_clock::now() < until;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                most = std::max(most, ResidentBytes());
                int32_t code = 0;
                LPARAM one = 0, two = 0;
                while (SUCCEEDED(g.graph->GetEvent(&code, &one, &two, 0))) seen.push_back(code);
            }
            EXPECT_EQ(seen, std::vector<int32_t>{}) << "the movie plays on";
            EXPECT_EQ(g.graph->Stop(), S_OK);
#ifndef VELMORA_SANITIZED  // a sanitizer keeps freed memory in quarantine
            EXPECT_LT(most - std::min(most, resident), size_t{32} << 20);
#endif
        }
    }
}

// An AVI with sound whose format tag nothing decodes.
std::string UndecodedSoundMovie(TempFolder& folder) {
    velmora::test_movies::MovieRecipe recipe;
    recipe.sound = true;
    recipe.frames = 6;
    EXPECT_FALSE(velmora::test_movies::MakeMovie(folder.Path() + "/sound.avi", recipe));
    std::string bytes = folder.Read("sound.avi");
    // The second stream format is the sound's WAVEFORMATEX, its format tag first.
    const size_t sound = bytes.find("strf", bytes.find("strf") + 4);
    EXPECT_EQ(bytes.substr(sound + 8, 2), std::string("\x01\x00", 2)) << "PCM";
    bytes.replace(sound + 8, 2, "\x34\x12");
    return folder.Write("unknown.avi", bytes);
}

// The audio renderer connects to a sound track that is decoded, and only then;
// a track nothing decodes is a partial render.
TEST_F(FilterGraphTest, OnlyAMovieWithSoundThatDecodesKeepsTheAudioRenderer) {
    velmora::test_movies::MovieRecipe silent, sound;
    sound.sound = true;
    const struct {
        std::string path;
        HRESULT rendered;
        bool connected;
    } kCases[] = {
        {Movie("silent.avi", silent), S_OK, false},
        {Movie("sine.avi", sound), S_OK, true},
        {UndecodedSoundMovie(m_folder), VFW_S_PARTIAL_RENDER, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        Graph g(m_window, FilterClass::kEnhancedVideoRenderer);
        std::shared_ptr<IBaseFilter> source, audio;
        ASSERT_EQ(g.graph->AddSourceFilter(c.path, c.path, &source), S_OK);
        ASSERT_EQ(CoCreateFilter(FilterClass::kDSoundRender, &audio), S_OK);
        ASSERT_EQ(g.graph->AddFilter(audio, "Audio Renderer"), S_OK);
        ASSERT_EQ(g.graph->RenderEx(source.get(), AM_RENDEREX_RENDERTOEXISTINGRENDERERS), c.rendered);
        EXPECT_EQ(audio->IsConnected(), c.connected);
        EXPECT_EQ(g.graph->put_Volume(-602) == S_OK, c.connected);
        if (!c.connected) {
            EXPECT_EQ(g.graph->RemoveFilter(audio.get()), S_OK);
        }
        EXPECT_EQ(g.graph->RemoveFilter(audio.get()), c.connected ? S_OK : VFW_E_NOT_FOUND);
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

// A rate the sound device does not take (384 kHz) is converted to one it
// does, rather than leaving the movie mute.
TEST_F(FilterGraphTest, SoundAtARateTheDeviceDoesNotTakeIsHeard) {
    velmora::test_movies::MovieRecipe recipe;
    recipe.sound = true;
    recipe.soundRate = 384000;
    recipe.frames = 9;
    EXPECT_GT(PeakHeard(Movie("high.avi", recipe), m_window, 0), 14000) << "the sine's peak is 16384";
}

// A track nothing decodes is said by the graph, which plays the pictures without it.
TEST_F(FilterGraphTest, ASoundTrackThatCannotBeDecodedIsSaidAndThePicturesPlay) {
    const std::string path = UndecodedSoundMovie(m_folder);
    Graph g(m_window);
    EXPECT_EQ(g.graph->RenderFile(path), VFW_S_AUDIO_NOT_RENDERED);
    EXPECT_EQ(g.graph->put_Volume(0), E_NOTIMPL) << "no audio renderer";
    ASSERT_EQ(g.graph->SetNotifyWindow(m_window, kGraphMessage, 0), S_OK);
    ASSERT_EQ(g.graph->Run(), S_OK);
    EXPECT_EQ(WaitForEvent(*g.graph, m_window, EC_COMPLETE), (std::vector<int32_t>{EC_PAUSED, EC_COMPLETE}));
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

// A loopback listener that counts the connections made to it, closing each at once.
class CountingListener {
public:
    CountingListener() {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(m_socket, 4) != 0 ||
            getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            while (!m_stop) {
                pollfd waiting{m_socket, POLLIN, 0};
                if (poll(&waiting, 1, 10) == 1) {
                    const int connection = accept(m_socket, nullptr, nullptr);
                    ++m_connections;  // before the close that lets the peer go on
                    if (connection >= 0) close(connection);
                }
            }
        });
    }
    ~CountingListener() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_socket >= 0) close(m_socket);
    }
    int Port() const { return m_port; }
    int Connections() const { return m_connections; }

private:
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

// A local playlist is a local file, but the segments it names are opened by
// the demuxer itself: only local files may be, so no request leaves.
TEST_F(FilterGraphTest, APlaylistNamingAnHttpSegmentIsRefusedWithoutARequest) {
    CountingListener listener;
    ASSERT_NE(listener.Port(), 0);
    const std::string segment = "http://127.0.0.1:" + std::to_string(listener.Port()) + "/segment.ts";
    m_folder.Write("list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" + segment + "\n#EXT-X-ENDLIST\n");
    Graph g(m_window);
    EXPECT_TRUE(FAILED(g.graph->RenderFile(m_folder.Path() + "/list.m3u8")));
    EXPECT_EQ(listener.Connections(), 0);
}

// A picture stamped a year after the one before would hold the movie, and a
// script waiting for its end, for ever: the movie ends at the picture before,
// with the graph's error event.
TEST_F(FilterGraphTest, APictureDueAYearOnEndsTheMovieThere) {
    velmora::test_movies::MovieRecipe recipe;
    recipe.frames = 4;
    recipe.lateFrames = 1000000000;  // at 30 a second
    const std::string path = Movie("late.mkv", recipe);
    Graph g(m_window);
    ASSERT_EQ(g.graph->RenderFile(path), S_OK);
    ASSERT_EQ(g.graph->SetNotifyWindow(m_window, kGraphMessage, 0), S_OK);
    ASSERT_EQ(g.graph->Run(), S_OK);
    EXPECT_EQ(WaitForEvent(*g.graph, m_window, EC_ERRORABORT), (std::vector<int32_t>{EC_PAUSED, EC_ERRORABORT}));
}

// The sound is a movie's clock: a device that stops taking sound holds the
// clock still, and the movie ends once it has stood still as long as a
// picture may take (platform/movie_time.h), instead of waiting for ever.
TEST_F(FilterGraphTest, AMovieWhoseSoundIsNoLongerTakenEnds) {
    velmora::test_movies::MovieRecipe recipe;
    recipe.sound = true;
    recipe.frames = 30;
    const std::string path = Movie("held.avi", recipe);
    std::shared_ptr<IDirectSound> device;
    ASSERT_EQ(DirectSoundCreate(&device), DS_OK);
    HoldSoundOutput(true);
    Graph g(m_window);
    ASSERT_EQ(g.graph->RenderFile(path), S_OK);
    ASSERT_EQ(g.graph->SetNotifyWindow(m_window, kGraphMessage, 0), S_OK);
    ASSERT_EQ(g.graph->Run(), S_OK);
    EXPECT_EQ(WaitForEvent(*g.graph, m_window, EC_ERRORABORT), (std::vector<int32_t>{EC_PAUSED, EC_ERRORABORT}));
    HoldSoundOutput(false);
}

// Counts the opens of a named pipe for reading, letting each go on at once
// (with nothing to read), as a pipe whose writer comes and goes would.
class PipeOpenSpy {
public:
    explicit PipeOpenSpy(std::string path) : m_path(std::move(path)) {
        if (mkfifo(m_path.c_str(), 0600) != 0) return;
        m_thread = std::thread([this] {
            while (!m_stop) {
                // A writer's open without waiting fails while no reader has the pipe open.
                const int writer = open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0) {
                    ++m_opens;
                    close(writer);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~PipeOpenSpy() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    bool IsMade() const { return m_thread.joinable(); }
    int Opens() const { return m_opens; }

private:
    std::string m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_opens{0};
    std::thread m_thread;
};

// The protocol allowlist itself. An encrypted playlist's segment is opened
// as "crypto:file:<path>", which FFmpeg's own list for a local file allows;
// with a regular file where that name leads from the working folder (as a
// game folder could hold one), the regular-file check passes it, while the
// decryption would open <path>, a pipe here. Only "file" may open: the pipe
// never is.
TEST_F(FilterGraphTest, ANestedOpenByAnotherProtocolIsRefused) {
    const std::string working = std::filesystem::current_path().string();
    std::filesystem::current_path(m_folder.Path());
    const std::string segment = m_folder.Path() + "/segment.ts";
    PipeOpenSpy spy(segment);
    ASSERT_TRUE(spy.IsMade());
    m_folder.Write("crypto:file:" + segment, "a regular file");
    m_folder.Write("key.bin", std::string(16, 'k'));
    m_folder.Write("list.m3u8",
                   "#EXTM3U\n#EXT-X-TARGETDURATION:1\n"
                   "#EXT-X-KEY:METHOD=AES-128,URI=\"key.bin\",IV=0x00000000000000000000000000000000\n"
                   "#EXTINF:1.0,\nsegment.ts\n#EXT-X-ENDLIST\n");
    Graph g(m_window);
    EXPECT_TRUE(FAILED(g.graph->RenderFile(m_folder.Path() + "/list.m3u8")));
    EXPECT_EQ(spy.Opens(), 0);
    std::filesystem::current_path(working);
}

TEST_F(FilterGraphTest, ANameIsFoundInAnyCase) {
    const std::string path = Movie("Opening.AVI", velmora::test_movies::MovieRecipe());
    Graph g(m_window);
    EXPECT_EQ(g.graph->RenderFile(m_folder.Path() + "/opening.avi"), S_OK);
}

}  // namespace
}  // namespace velmora::platform
