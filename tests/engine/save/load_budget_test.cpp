// A load whose scene would cost more to rebuild than any real game's (tags,
// fonts, file look-ups, pixels of layer edits) is refused before anything
// changes, and quickly; a close that comes while a load rebuilds stops it.
#include "engine/save/load_budget.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstdio>
#include <ctime>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "engine/save/save_fixture.h"
#include "graphics/velmora_layer.h"
#include "platform/termination_signals.h"
#include "stage/stage.h"

namespace velmora::test {
namespace {

void Big(std::string& bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift);
}

void Chunk(std::FILE* file, const char* type, const std::string& data) {
    std::string bytes;
    Big(bytes, static_cast<uint32_t>(data.size()));
    const std::string body = type + data;
    bytes += body;
    Big(bytes, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    std::fwrite(bytes.data(), 1, bytes.size(), file);
}

// A black RGB picture of any size, its rows deflated one by one (a few
// hundred kilobytes even for the largest picture the engine takes).
void WriteBlankPng(const std::string& path, uint32_t width, uint32_t height) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite("\x89PNG\r\n\x1a\n", 1, 8, file);
    std::string header;
    Big(header, width);
    Big(header, height);
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter choice, not interlaced
    Chunk(file, "IHDR", header);
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 9), Z_OK);
    std::vector<unsigned char> row(1 + size_t{width} * 3, 0), out(1 << 16);
    std::string data;
    for (uint32_t y = 0; y <= height; ++y) {
        z.next_in = row.data();
        z.avail_in = y < height ? static_cast<uInt>(row.size()) : 0;
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, y < height ? Z_NO_FLUSH : Z_FINISH);
            data.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    Chunk(file, "IDAT", data);
    Chunk(file, "IEND", "");
    std::fclose(file);
}

#ifdef VELMORA_SANITIZED
constexpr long kRefusalBoundMs = 20000;
#else
constexpr long kRefusalBoundMs = 3000;
#endif

class LoadBudgetTest : public SaveTest {
protected:
    void SetUp() override { ASSERT_TRUE(BootStopped("[stop]\n")); }
    // Saves what fill records as a save from elsewhere, then loads it into a
    // fresh game: the load must be refused with reason, change nothing and
    // take less than a quarter of a second of work (the load runs inside one frame).
    void ExpectRefused(const std::string& name, const std::function<void(CSaveData&)>& fill,
                       const std::string& reason) {
        SCOPED_TRACE(name);
        ResetEngine();
        ASSERT_TRUE(BootStopped("[stop]\n"));
        fill(Saves());
        Saves().Save(name, true, false);
        FromElsewhere(name);
        ResetEngine();
        ASSERT_TRUE(BootStopped("[stop]\n"));
        const std::string before = Record();
        NewLog();
        // Processor time, which a busy machine does not stretch as it does the
        // clock. Refused before the work, the load reads the record once: a
        // fifth of a second at most in an optimized build, some twenty times
        // that in the unoptimized sanitizer build; the work itself takes
        // minutes even optimized.
        const std::clock_t start = std::clock();
        EXPECT_TRUE(Saves().Load(name, false));
        EXPECT_LT((std::clock() - start) * 1000 / CLOCKS_PER_SEC, kRefusalBoundMs);
        const std::string log = NewLog();
        EXPECT_NE(log.find(name + ": the save file was not loaded, since rebuilding its scene would take more than " +
                           reason + "; the game goes on as it was."),
                  std::string::npos)
            << log;
        EXPECT_EQ(Record(), before);
    }
};

TEST_F(LoadBudgetTest, ASceneCostingMoreThanAnyGamesIsRefusedBeforeTheWork) {
    WriteBlankPng(m_folder.Path() + "/wide.png", 8192, 4096);  // the largest picture there is
    WriteBlankPng(m_folder.Path() + "/square.png", 4096, 4096);
    const struct {
        const char* name;
        std::function<void(CSaveData&)> fill;
        const char* reason;
    } kCases[] = {
        {"edits.dat",  // each edit walks 2^25 pixels: 19 minutes for 65,535 of them
         [](CSaveData& s) {
             auto& tags = s.GetLayerTags()["bg"];
             tags.push_back(Tag("lyc", {{"id", "bg"}, {"file", "wide.png"}}));
             tags.resize(65536, Tag("lyedit", {{"id", "bg"}, {"mode", "gray"}}));
         },
         "32768 tags"},
        {"few_edits.dat",  // within the tags, not within the pixels
         [](CSaveData& s) {
             auto& tags = s.GetLayerTags()["bg"];
             tags.push_back(Tag("lyc", {{"id", "bg"}, {"file", "wide.png"}}));
             tags.resize(10, Tag("lyedit", {{"id", "bg"}, {"mode", "gray"}}));  // 9 * 2^25 pixels
         },
         "268435456 pixels of layer edits"},
        {"copies.dat",  // one picture shared by 64 layers, each edit a copy of 64 MiB
         [](CSaveData& s) {
             for (int i = 0; i < 64; ++i) {
                 const std::string id = "l" + std::to_string(i);
                 s.GetLayerTags()[id] = {Tag("lyc", {{"id", id}, {"file", "square.png"}}),
                                         Tag("lyedit", {{"id", id}, {"mode", "negative"}})};
             }
         },
         "268435456 pixels of layer edits"},
        {"fonts.dat",  // empty fonts over message layers
         [](CSaveData& s) {
             for (int i = 0; i < 3; ++i) s.GetFontStacks()["m" + std::to_string(i)].resize(5500);
         },
         "16384 fonts"},
        {"layers.dat",  // layers made again and again under a few ids
         [](CSaveData& s) {
             for (int i = 0; i < 9; ++i) {
                 const std::string id = "l" + std::to_string(i);
                 s.GetLayerTags()[id].resize(3641, Tag("lyc", {{"id", id}, {"width", "1"}, {"height", "1"}, {"color", "0"}}));
             }
         },
         "32768 tags"},
        {"missing.dat",  // each missing picture is looked for under every extension
         [](CSaveData& s) {
             for (int i = 0; i < 2000; ++i) {
                 const std::string id = "l" + std::to_string(i);
                 s.GetLayerTags()[id] = {Tag("lyc", {{"id", id}, {"file", "gone" + std::to_string(i)}})};
             }
         },
         "1024 files"},
    };
    for (const auto& c : kCases) ExpectRefused(c.name, c.fill, c.reason);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss / 1024, 1024);  // peak megabytes: no picture was copied, no font stack made
}

TEST_F(LoadBudgetTest, WhatGamesRecordStillLoads) {
    WriteBlankPng(m_folder.Path() + "/small.png", 64, 64);
    CSaveData& s = Saves();
    // Layers sharing a picture, some edited; the same files named by many tags.
    for (int i = 0; i < 200; ++i) {
        const std::string id = "l" + std::to_string(i);
        s.GetLayerTags()[id] = {Tag("lyc", {{"id", id}, {"file", "Small.png"}})};
        if (i % 2 == 0) s.GetLayerTags()[id].push_back(Tag("lyedit", {{"id", id}, {"mode", "gray"}}));
    }
    s.GetFontStacks()["msg"].resize(100);
    s.Save("game.dat", true, false);
    ResetEngine();
    ASSERT_TRUE(BootStopped("[stop]\n"));
    EXPECT_FALSE(Saves().Load("game.dat", false)) << NewLog();
    EXPECT_NE(Engine().GetStage().GetRootLayer()->FindLayer("l199"), nullptr);
}

TEST_F(LoadBudgetTest, TheBudgetCountsPicturesOnlyOfEditedLayersAndEachFileOnce) {
    int measured = 0;
    CLoadBudget budget(
        [&measured](const std::string&) {
            ++measured;
            return int64_t{1} << 24;
        },
        [this] { return Engine().MakeBackLog(); });
    CSaveData& s = Saves();
    for (int i = 0; i < 7; ++i) {  // 7 layers of one picture, each edited once: 7 * 2 * 2^24 < 2^28
        const std::string id = "e" + std::to_string(i);
        s.GetLayerTags()[id] = {Tag("lyc", {{"id", id}, {"file", "p.png"}}), Tag("lyedit", {{"id", id}})};
    }
    s.GetLayerTags()["plain"] = {Tag("lyc", {{"id", "plain"}, {"file", "q.png"}})};
    CSerializer writer;
    ASSERT_FALSE(s.WriteState(writer, false));
    writer.Finish();
    CSerializer reader;
    reader.Attach(writer.GetStream()->Flatten());
    EXPECT_EQ(budget.Walk(reader), "");
    EXPECT_EQ(budget.MeasureEdits(), "");
    EXPECT_EQ(measured, 1);
}

// An edit costs the pixels it changes: a filter its layer's whole picture, a
// blend the picture it draws; a copy is made only of a picture other layers show.
TEST_F(LoadBudgetTest, AnEditIsChargedThePixelsItTouches) {
    const std::map<std::string, int64_t> kPictures = {
        {"hd.png", 1280 * 720}, {"full.png", 1920 * 1080}, {"stamp.png", 32 * 32}};
    const auto layer = [](const char* file, const CScriptBlock& edit, int edits) {
        std::vector<CScriptBlock> tags = {Tag("lyc", {{"id", "bg"}, {"file", file}})};
        tags.resize(1 + edits, edit);
        return tags;
    };
    const CScriptBlock negative = Tag("lyedit", {{"id", "bg"}, {"mode", "negative"}});
    const CScriptBlock stamp = Tag("lyedit", {{"id", "bg"}, {"mode", "blend"}, {"file", "stamp.png"}});
    const CScriptBlock cover = Tag("lyedit", {{"id", "bg"}, {"mode", "blend"}, {"file", "full.png"}});
    const struct {
        const char* name;
        std::map<std::string, std::vector<CScriptBlock>> layers;
        bool within;
    } kCases[] = {
        {"291 filters of a 1280 x 720 picture", {{"bg", layer("hd.png", negative, 291)}}, true},
        {"292 of them", {{"bg", layer("hd.png", negative, 292)}}, false},
        {"200 stamps of 32 x 32 on 1920 x 1080", {{"bg", layer("full.png", stamp, 200)}}, true},
        {"130 blends of a whole 1920 x 1080 picture", {{"bg", layer("full.png", cover, 130)}}, false},
        {"291 filters of a picture another layer shows, copied first",
         {{"bg", layer("hd.png", negative, 291)}, {"other", {Tag("lyc", {{"id", "other"}, {"file", "hd.png"}})}}},
         false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ResetEngine();
        ASSERT_TRUE(BootStopped("[stop]\n"));
        Saves().GetLayerTags() = c.layers;
        CLoadBudget budget([&kPictures](const std::string& file) { return kPictures.at(file); },
                           [this] { return Engine().MakeBackLog(); });
        const std::string record = Record(false);
        CSerializer reader;
        auto block = std::make_shared<CMemory>(static_cast<uint32_t>(record.size()));
        std::memcpy(block->GetData(), record.data(), record.size());
        reader.Attach(block);
        ASSERT_EQ(budget.Walk(reader), "");
        EXPECT_EQ(budget.MeasureEdits().empty(), c.within);
    }
}

// The budget judges saves from elsewhere: the player's own save comes back
// however much it holds, and the same bytes unsigned are refused.
TEST_F(LoadBudgetTest, ThePlayersOwnSaveIsNotHeldToTheBudget) {
    for (int i = 0; i < 3; ++i) Saves().GetFontStacks()["m" + std::to_string(i)].resize(5500);
    Saves().Save("own.dat", true, false);
    ResetEngine();
    ASSERT_TRUE(BootStopped("[stop]\n"));
    EXPECT_FALSE(Saves().Load("own.dat", false)) << NewLog();
    EXPECT_EQ(Saves().GetFontStacks()["m2"].size(), 5500u);
    FromElsewhere("own.dat");
    ResetEngine();
    ASSERT_TRUE(BootStopped("[stop]\n"));
    EXPECT_TRUE(Saves().Load("own.dat", false));
    EXPECT_NE(NewLog().find("rebuilding its scene would take more than 16384 fonts"), std::string::npos);
}

TEST_F(LoadBudgetTest, ACloseDuringTheRebuildStopsItAndKeepsTheRecordWhole) {
    CSaveData& s = Saves();
    for (int i = 0; i < 100; ++i) {
        const std::string id = "l" + std::to_string(i);
        s.GetLayerTags()[id] = {Tag("lyc", {{"id", id}, {"width", "2"}, {"height", "2"}, {"color", "0"}})};
    }
    s.Save("many.dat", true, false);
    ResetEngine();
    ASSERT_TRUE(BootStopped("[stop]\n"));
    // In a child: the game is ending from the signal on.
    const std::string end = RunInFreshChild([&] {
        platform::InstallTerminationSignals();
        raise(SIGTERM);  // as a "kill" while the load runs
        if (Saves().Load("many.dat", false)) return 1;
        if (!platform::TakeTerminationRequest()) return 2;                        // the main window closes next
        if (Engine().GetStage().GetRootLayer()->FindLayer("l0") != nullptr) return 3;  // no layer was made again
        return Saves().GetLayerTags().size() == 100u ? 0 : 4;                     // what the close saves
    });
    EXPECT_EQ(end, "exit 0");
}

}  // namespace
}  // namespace velmora::test
