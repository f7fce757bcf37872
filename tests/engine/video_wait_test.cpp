// The full-window movie on the game window: the picture letterboxed in the
// window's surface, and the engine's video wait ending with the movie or
// when it is closed (a skip).
#include <chrono>
#include <cstring>
#include <thread>

#include "graphics/video.h"
#include "input_path_fixture.h"
#include "platform/media/movie_maker.h"
#include "platform/sdl/window_pixels.h"

namespace velmora::test {
namespace {

using platform::testing::WindowPixel;

class VideoWaitTest : public InputPathTest {
protected:
    // Frames until the movie is closed or 20 seconds pass; whether a
    // picture showed meanwhile: red in the middle, black above the picture.
    bool PlayOut(CVideo& video) {
        bool shown = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (video.IsOpen() && std::chrono::steady_clock::now() < deadline) {
            Frame();
            Engine().RenderStage();  // draws nothing while the movie plays
            if (video.IsPictureReady()) {
                const uint32_t middle = WindowPixel(m_window.GetHandle(), kWidth / 2, kHeight / 2);
                shown = shown || ((middle >> 16) > 150 && (middle & 0xFFFF) < 0x4040 &&
                                  WindowPixel(m_window.GetHandle(), kWidth / 2, 10) == 0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return shown;
    }
};

TEST_F(VideoWaitTest, TheVideoWaitEndsWithTheMovieOrWhenItIsClosed) {
    CDynamicVariables::GetInstance()->SetInt("ini.PowerSaving", 1);  // draws only what changed
    ASSERT_TRUE(Open());
    test_movies::MovieRecipe recipe;  // 2:1 in 4:3, 320 × 160 from y 40
    recipe.width = 96;
    recipe.height = 48;
    recipe.frames = 8;
    Write("Movie/readme.txt", "");
    ASSERT_FALSE(test_movies::MakeMovie(m_folder.Path() + "/Movie/Op.avi", recipe));
    Write("main.iet", "[stop]\n");
    ASSERT_FALSE(Engine().Boot(false));
    Frame();
    ASSERT_EQ(Engine().GetCaret().m_status, kStateStopped);
    CVideo& video = *Engine().GetStage().GetVideo();
    AddButton("corner", 0, 0);  // grey, where the movie's strip goes black
    Frame();
    Engine().RenderStage();

    for (const bool skipped : {false, true}) {
        ASSERT_FALSE(video.Open("movie\\OP.avi", 1000, 0)) << "a loose name in any case";
        EXPECT_TRUE(video.IsOpen());
        Engine().EnterRunState(kStateVideo);
        if (skipped) {
            // Frames with no drawing of the stage (late ones), until the
            // movie has painted the window: then it is skipped.
            for (int i = 0; i < 2000 && !video.IsPictureReady(); ++i) {
                Frame();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            Frame();  // the paint the first picture asks for
            video.Close();
        } else {
            EXPECT_TRUE(PlayOut(video)) << "the picture in the window";
        }
        EXPECT_FALSE(video.IsOpen());
        Frame();
        Engine().RenderStage();  // as the main loop draws after each frame
        EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped) << skipped;
        EXPECT_GT(WindowPixel(m_window.GetHandle(), 10, 10) & 0xFF, 0x60u) << "the stage draws its grey again " << skipped;
    }
}

TEST_F(VideoWaitTest, WhatCannotPlayLeavesNothingOpen) {
    ASSERT_TRUE(Open());
    Write("notes.avi", "a text file\n");
    CVideo& video = *Engine().GetStage().GetVideo();
    test_movies::MovieRecipe recipe;
    ASSERT_FALSE(test_movies::MakeMovie(m_folder.Path() + "/op.avi", recipe));
    for (const char* name : {"notes.avi", "missing.avi", "", "http://127.0.0.1:9/op.avi"}) {
        for (const int kind : {0, 1, 2}) {
            EXPECT_TRUE(video.Open(name, 500, kind)) << name << " " << kind;
            EXPECT_FALSE(video.IsOpen());
        }
    }
    for (const int kind : {0, 1, 2}) {  // twice in a row: the second replaces the first
        ASSERT_FALSE(video.Open("op.avi", 500, kind));
        ASSERT_FALSE(video.Open("op.avi", 0, kind));
        EXPECT_TRUE(video.IsOpen());
    }
}

TEST_F(VideoWaitTest, AVmr7PictureIsFittedInTheMiddle) {
    ASSERT_TRUE(Open());
    struct Case {
        int32_t width, height;
        platform::RECT expected;  // in 320 × 240
    };
    const Case kCases[] = {
        {64, 48, {0, 0, 320, 240}},     // the window's shape
        {96, 48, {0, 40, 320, 200}},    // wider: strips above and below
        {48, 48, {40, 0, 280, 240}},    // narrower: strips at the sides
    };
    CVideo& video = *Engine().GetStage().GetVideo();
    for (const Case& c : kCases) {
        test_movies::MovieRecipe recipe;
        recipe.width = c.width;
        recipe.height = c.height;
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + ".avi";
        ASSERT_FALSE(test_movies::MakeMovie(m_folder.Path() + "/" + name, recipe));
        ASSERT_FALSE(video.Open(name, 1000, 0));
        const platform::RECT& at = video.GetPictureRect();
        EXPECT_EQ(at.left, c.expected.left) << name;
        EXPECT_EQ(at.top, c.expected.top) << name;
        EXPECT_EQ(at.right, c.expected.right) << name;
        EXPECT_EQ(at.bottom, c.expected.bottom) << name;
        video.Close();
    }
}

}  // namespace
}  // namespace velmora::test
