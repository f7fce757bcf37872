// Save files pinned byte for byte: a game builds a rich state (layers with
// properties and events, two message layers with pages, fonts, an indent
// open across a page break and reveal effects, variables of every kind, a
// macro's call with its local scope, music and a looping effect, modes,
// keys, hooks, the back-log and a window title), then writes its slot, global and system files and the record that
// a debug skip keeps in memory. Each must equal its file in
// tests/fixtures/save/golden/, and so must the slot that a new process
// writes after loading the golden one.
//
// A deliberate change of the format remakes those files: run this program
// with VELMORA_REMAKE_GOLDEN=1 and commit what it wrote.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/save/save_fixture.h"
#include "sound/sound_files.h"
#include "text/font_renderer.h"
#include "text/glyph_cache.h"

namespace velmora::test {
namespace {

const std::string kGoldenFolder = std::string(VELMORA_FIXTURES) + "/save/golden/";

const char kMain[] =
    "[lua]\n"
    "function install(e) e:setEventHandler{onSave = 'saving', onLoad = 'loading', onClickWaitIn = 'waiting'} end\n"
    "function saving() end\n"
    "function loading() end\n"
    "function waiting() end\n"
    "[/lua]\n"
    "[calllua function=install]\n"
    "[caption data=\"黄金の記録 第一章\"]\n"
    "[macroadd file=macros]\n"
    "[automode allow=1 layer=autoicon stopbyclick=0 syncse=hum]\n"
    "[skip allow=1 unread=1]\n"
    "[rclick allow=1 file=menu.iet]\n"
    "[hide allow=1 window=\"bg,chara\"]\n"
    "[backlog allow=1 layer=logicon hide=chara]\n"
    "[keyconfig role=3 keys=\"13,32\"]\n"
    "[mouse autohide=1500]\n"
    "[avoid file=avoid.png windowbutton=1]\n"
    "[autosave allow=1]\n"
    "[setonpush key=13 label=enter]\n"
    "[setonpush key=40 keyrepeat=1 label=down]\n"
    "[setonautomodein call=1 label=modein]\n"
    "[setonwindowbutton button=2 label=closing]\n"
    "[setondirchg label=turned]\n"
    "[var name=plain data=\"値\"]\n"
    "[var name=count data=12]\n"
    "[var name=g.cleared data=1]\n"
    "[var name=s.volume data=700]\n"
    "[var name=t.scratch data=gone]\n"
    "[lyc id=bg width=320 height=240 color=0x102030]\n"
    "[lyprop id=bg left=4 top=6 alpha=200]\n"
    "[lyc id=chara width=40 height=80 color=0xff8040]\n"
    "[lyprop id=chara left=100 top=50 xscale=200]\n"
    "[setonclick id=chara label=clicked]\n"
    "[splay file=music.wav]\n"
    "[seplay id=hum file=hum.wav loop=1]\n"
    "[seplay id=once file=hum.wav]\n"
    "[fontdefault face=metrics.ttf size=20 left=10 top=10 width=300 height=60 color=0xffffff]\n"
    "[fontinit]\n"
    "[scetween mode=add type=in param=alpha diff=-255 time=40 delay=10]\n"
    "[scetween mode=add type=show param=alpha diff=-255 time=40]\n"
    "[prohibit head=\"、。\" foot=\"「\"]\n"
    "[glyph layer=chara left=3 top=4 homing=1]\n"
    "[indent pair=\"「」\"]\n"
    "「最初のページ。\n"
    "[rp]\n"
    "[font color=0xffff00]\n"
    "二ページ目。\n"
    "[chgmsg id=side]\n"
    "[font left=40 top=160]\n"
    "横の文。\n"
    "[/chgmsg]\n"
    "[greet who=\"ゆき\"]\n"
    "*clicked\n"
    "*enter\n"
    "*down\n"
    "*modein\n"
    "*closing\n"
    "*turned\n"
    "[return]\n";
const char kMacros[] =
    "*greet\n"
    "[var name=inmacro data=1]\n"
    "[call file=sub label=inside]\n"
    "[return]\n";
const char kSub[] =
    "*inside\n"
    "[stop]\n"
    "[return]\n";

// The system variables that name this build and machine take fixed values.
const char* const kMachineVariables[] = {"s.builddate", "s.datapath", "s.savepath", "s.windowsversion",
                                         "s.windowsfeaturelevel", "s.windowstouch"};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A container's body inflated (the file itself when it is no container), so
// that a failure tells where the fields part.
std::string Body(const std::string& file) {
    constexpr size_t kHeader = 12;  // "BOW", the kind, the version, the body's length
    if (file.size() < kHeader || file.compare(0, 3, "BOW") != 0) return file;
    uint32_t length = 0;
    std::memcpy(&length, file.data() + 8, sizeof length);
    std::string body(length, '\0');
    uLongf size = length;
    if (uncompress(reinterpret_cast<Bytef*>(&body[0]), &size, reinterpret_cast<const Bytef*>(file.data() + kHeader),
                   static_cast<uLong>(file.size() - kHeader)) != Z_OK)
        return file;
    return body;
}

class GoldenSaveTest : public SaveTest {
protected:
    void SetUp() override {
        Write("main.iet", kMain);
        Write("macros.iet", kMacros);
        Write("sub.iet", kSub);
        Write("metrics.ttf", ReadFile(std::string(VELMORA_FIXTURES) + "/text/metrics.ttf"));
        SWaveSpec spec;
        spec.data = ToBytes(Ramp(4410, 2, 100));
        Write("music.wav", MakeWave(spec));
        Write("hum.wav", MakeWave(spec));
    }
    void TearDown() override {
        m_engine.reset();  // the glyphs go before the caches they came from
        CGlyphCache::GetMap().clear();
        CFontRenderer::s_atlases.clear();
    }
    void FixMachineVariables() {
        for (const char* name : kMachineVariables) Variables().SetString(name, "fixed");
    }
    // Boots and runs the game until it stops in the macro's call.
    void Play() {
        ASSERT_FALSE(Engine().Boot(false));
        FixMachineVariables();
        for (uint32_t now = 1000; now < 1100 && Engine().GetCaret().m_status != kStateStopped; now += 10)
            Engine().Update(now);
        ASSERT_EQ(Engine().GetCaret().m_status, kStateStopped) << NewLog();
        ASSERT_EQ(Engine().GetCaret().m_file, "sub.iet");
    }
    // The record as a debug skip writes it in memory: untagged.
    std::string MemoryRecord() {
        CSerializer state;
        state.SetUntagged(true);
        EXPECT_FALSE(Saves().WriteState(state, true));
        state.Finish();
        const auto block = state.GetStream()->Flatten();
        return std::string(reinterpret_cast<const char*>(block->GetData()), block->GetLength());
    }
    // Compares bytes with the golden file, or writes it when remaking.
    // The container of a save file as every reader of the format sees it:
    // without the player's signature, which differs from player to player.
    static std::string Unsigned(const std::string& bytes) {
        const size_t mark = bytes.size() - std::min(bytes.size(), kSignatureSize);
        const bool signedFile = bytes.size() >= kSignatureSize &&
                                bytes.compare(mark, sizeof kSignatureMark, kSignatureMark, sizeof kSignatureMark) == 0;
        return signedFile ? bytes.substr(0, mark) : bytes;
    }
    void ExpectGolden(const std::string& name, const std::string& written) {
        const std::string bytes = Unsigned(written);
        const std::string path = kGoldenFolder + name;
        if (std::getenv("VELMORA_REMAKE_GOLDEN")) {
            std::ofstream(path, std::ios::binary) << bytes;
            return;
        }
        const std::string golden = ReadFile(path);
        ASSERT_FALSE(golden.empty()) << path << " is missing";
        if (bytes == golden) return;
        const std::string body = Body(bytes), goldenBody = Body(golden);
        if (body == goldenBody) {
            ADD_FAILURE() << name << ": the same body, deflated otherwise (has zlib changed?)";
            return;
        }
        size_t first = 0;
        while (first < body.size() && first < goldenBody.size() && body[first] == goldenBody[first]) ++first;
        ADD_FAILURE() << name << ": " << body.size() << " bytes of body for " << goldenBody.size()
                      << " in the golden file; they part at offset " << first;
    }
};

TEST_F(GoldenSaveTest, SaveFilesAndTheRecordInMemoryMatchTheGoldenFiles) {
    Play();
    EXPECT_FALSE(Saves().Save("slot.dat", true, true));
    ExpectGolden("slot.dat", SaveFile("slot.dat"));
    ExpectGolden("saveg.dat", SaveFile("saveg.dat"));
    ExpectGolden("system.dat", SaveFile("system.dat"));
    ExpectGolden("memory.bin", MemoryRecord());
}

// A load takes every field back to where it came from: what a new process
// writes after loading the golden slot is pinned too. (It is not the slot
// itself: the run state comes back through the load's own steps, and the
// variables are written in their table's order, which the load changes.)
TEST_F(GoldenSaveTest, ALoadOfTheGoldenSlotWritesItsOwnGoldenFile) {
    ASSERT_FALSE(Engine().Boot(false));
    Engine().GetCaret().m_status = kStateStopped;
    FixMachineVariables();
    // The game names its hooks as it starts; the golden file, unsigned and so
    // from elsewhere, may name no others.
    ASSERT_FALSE(Engine().GetLua().CallFunction("install", {})) << Engine().GetLua().m_response;
    m_folder.Write("save/golden.dat", ReadFile(kGoldenFolder + "slot.dat"));
    ASSERT_FALSE(Saves().Load("golden.dat", false)) << NewLog();
    ASSERT_EQ(Engine().GetCaret().m_file, "sub.iet");
    EXPECT_FALSE(Saves().Save("again.dat", true, false));
    ExpectGolden("reloaded.dat", SaveFile("again.dat"));
}

}  // namespace
}  // namespace velmora::test
