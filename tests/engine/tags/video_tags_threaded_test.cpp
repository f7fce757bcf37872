// The "video" tag: movie layers made from Theora movies written at test
// time (MJA is tried first whatever the name; Theora decodes on a thread of
// its own), and full-window movies through a player that opens, since the
// engine's own cannot play yet.
#include <string>

#include "graphics/theora_writer.h"
#include "graphics/video.h"
#include "frame_tag_fixture.h"
#include "layer_tag_fixture.h"

namespace velmora::test {
namespace {

// A full-window player whose movie opens and runs until the test ends it.
class FakeVideo : public CVideo {
public:
    FakeVideo() : CVideo(nullptr) {}
    bool Open(const std::string& name, int volume, int kind) override {
        m_name = name, m_volume = volume, m_kind = kind, m_open = true;
        ++m_opens;
        return false;
    }
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }

    std::string m_name;
    int m_volume = -1;
    int m_kind = -1;
    int m_opens = 0;
    bool m_open = false;
};

class VideoTagTest : public LayerTagTest {
protected:
    void WriteMovie(const std::string& name, int width, int height) {
        STheoraMovie movie;
        movie.width = width;
        movie.height = height;
        movie.frames = 3;
        Write(name, WriteTheora(movie).bytes);
    }
    float Width(const std::string& id) { return Node(id) ? Node(id)->GetWidth() : -1.0f; }
};

TEST_F(VideoTagTest, ATheoraMovieNamedMjaPlaysAsALayerAndAReplayRebuildsIt) {
    WriteMovie("op.mja", 32, 16);
    EXPECT_EQ(Run("video", {{"id", "m"}, {"file", "op.mja"}, {"loop", "1"}}), "");
    ASSERT_NE(Node("m"), nullptr);
    EXPECT_NE(Node("m")->GetVideo(), nullptr);
    EXPECT_TRUE(Node("m")->IsVideoPlaying());
    EXPECT_EQ(Width("m"), 32.0f);
    EXPECT_EQ(Page("m")->GetAnchorX(), 16.0f) << "anchored at the centre of the movie's size";
    EXPECT_EQ(Page("m")->GetAnchorY(), 8.0f);
    EXPECT_EQ(Recorded("m"), "[video file=\"op.mja\" id=\"m\" loop=\"1\"]");
    ReplayIntoNewEngine();
    ASSERT_NE(Node("m"), nullptr);
    EXPECT_TRUE(Node("m")->IsVideoPlaying());
    EXPECT_EQ(Recorded("m"), "-") << "a replay records nothing";
}

TEST_F(VideoTagTest, ANameIsTriedAsItIsThenWithMjaThenWithOgv) {
    WriteMovie("op.mja", 32, 16);
    WriteMovie("op.ogv", 48, 16);
    WriteMovie("ed.ogv", 64, 16);
    EXPECT_EQ(Run("video", {{"id", "a"}, {"file", "op"}}), "");
    EXPECT_EQ(Width("a"), 32.0f);
    EXPECT_EQ(Run("video", {{"id", "b"}, {"file", "ed"}}), "");
    EXPECT_EQ(Width("b"), 64.0f);
}

TEST_F(VideoTagTest, AMissingOrUnplayableMovieMakesNothing) {
    Write("fake.ogv", "not a movie at all");
    WriteMovie("op.ogv", 32, 16);
    ASSERT_EQ(Run("video", {{"id", "m"}, {"file", "op"}}), "");
    const struct {
        const char* file;
        const char* message;
    } kCases[] = {
        {"none", "指定されたファイルは見つかりません。\n"},
        {"fake", "指定されたファイルは非対応形式です。\n"},
        {"red.png", "指定されたファイルは非対応形式です。\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        EXPECT_TRUE(Has(Run("video", {{"id", "m"}, {"file", c.file}}), c.message));
        EXPECT_EQ(Width("m"), 32.0f) << "the older layer of the id stays";
        EXPECT_EQ(Recorded("m"), "[video file=\"op\" id=\"m\"]");
    }
}

// What a layer movie cannot show of its file is said with its tag, and the
// movie plays all the same: a mask movie beside it too small to cover it,
// and an MJA frame that does not decode (frame 0 here, said as the movie
// opens; a later one when the layer's update reaches it).
TEST_F(VideoTagTest, WhatAMovieCannotShowIsSaidWithItsTag) {
    WriteMovie("op.ogv", 32, 16);
    WriteMovie("op_m.ogv", 16, 16);
    std::string mja("MJA\0\x1E\0\0\0", 8);  // 30 frames a second
    mja += std::string("\x04\0\0\0\xFF\xD8\xFF\xD9", 8);  // a JPEG of no picture
    Write("empty.mja", mja);
    const struct {
        const char* file;
        const char* said;
    } kCases[] = {
        {"op.ogv", "the mask movie \"op_m.ogv\" is not used, since its picture is smaller than the movie's; the movie "
                   "plays without its alpha\n"},
        {"empty.mja", "frame 0 of the MJA movie is not shown, since it does not decode as a JPEG; the movie plays on, "
                      "and a later frame that does not decode is not said\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        const std::string said = Run("video", {{"id", "m"}, {"file", c.file}});
        const std::string line = std::string("[video file=\"") + c.file + "\" id=\"m\"] " + c.said;
        EXPECT_TRUE(Has(said, line.c_str())) << said;
        ASSERT_NE(Node("m"), nullptr);
        EXPECT_TRUE(Node("m")->IsVideoPlaying());
    }
}

TEST_F(VideoTagTest, ALayerMovieIsMadeDuringADebugSkip) {
    WriteMovie("op.ogv", 32, 16);
    Engine().SetDebugSkipTarget(100);
    EXPECT_EQ(Run("video", {{"id", "m"}, {"file", "op"}}), "");
    ASSERT_NE(Node("m"), nullptr);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateRun) << "no wait";
}

TEST_F(VideoTagTest, AFullWindowMovieThatCannotPlayIsReportedAndDoesNotWait) {
    EXPECT_TRUE(Has(Run("video", {{"file", "op.mpg"}}), "再生に失敗しました。\n"));
    EXPECT_EQ(Engine().GetCaret().m_status, kStateRun);
}

class FullWindowVideoTest : public FrameTagTest {
protected:
    bool StartWithVideo(const std::string& script) {
        m_video = std::make_shared<FakeVideo>();
        Engine().GetStage().SetVideo(m_video);
        return Start(script);
    }

    std::shared_ptr<FakeVideo> m_video;
};

TEST_F(FullWindowVideoTest, TheMovieHoldsTheScriptUntilItEndsOrAClickSkipsIt) {
    const struct {
        const char* attributes;
        bool clickEnds;
    } kCases[] = {{"", true}, {"skip=1", true}, {"skip=0", false}, {"skip=2", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.attributes);
        ResetEngine();
        ASSERT_TRUE(StartWithVideo(std::string("[video file=op.mpg mode=2 ") + c.attributes + "]"));
        Variables().SetInt("s.videovol", 700);
        Frame();
        EXPECT_EQ(m_video->m_opens, 1);
        EXPECT_EQ(m_video->m_name, "op.mpg");
        EXPECT_EQ(m_video->m_volume, 700);
        EXPECT_EQ(m_video->m_kind, 2);
        EXPECT_EQ(Status(), kStateVideo);
        Tap(kEnter);
        Frame();
        Frame();
        EXPECT_EQ(WentOn(), c.clickEnds);
        EXPECT_EQ(m_video->m_open, !c.clickEnds);
        EXPECT_EQ(Variables().GetInt("s.clickskip"), c.clickEnds ? 1 : 0);
        m_video->m_open = false;  // the movie ends by itself
        Frame();
        if (!c.clickEnds) {
            EXPECT_TRUE(WentOn());
        }
        EXPECT_EQ(Variables().GetInt("s.clickskip"), c.clickEnds ? 1 : 0) << "an end by itself is no skip";
    }
}

TEST_F(FullWindowVideoTest, DuringADebugSkipNothingPlays) {
    ASSERT_TRUE(StartWithVideo(""));
    Engine().SetDebugSkipTarget(100);
    CScriptBlock video("video", 1);
    video.SetAttribute("file", "op.mpg");
    Engine().ExecuteTag(video, false);
    EXPECT_EQ(m_video->m_opens, 0);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateRun);
}

}  // namespace
}  // namespace velmora::test
