// The members that read game files, convert charsets and manage surfaces,
// run against real files in a temporary game folder.
#include <gtest/gtest.h>
#include <iconv.h>

#include <memory>
#include <string>

#include "graphics/fake_image_loading.h"
#include "graphics/image_loaders.h"
#include "graphics/png.h"
#include "graphics/surface.h"
#include "graphics/surface_manager.h"
#include "lua/recording_lua_engine.h"
#include "resources/pack_test_folder.h"

namespace velmora {
namespace {

// What glibc's iconv makes of the text: the reference the member must match.
std::string Iconv(const std::string& text, const char* from, const char* to) {
    // iconv_open takes the target charset first, so the argument order is the reverse of this
    // helper's own (text, from, to).
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // The output gets four bytes per input byte plus 16 spare. That leaves room for multibyte
    // growth and ISO-2022-JP's escape sequences, and the unused tail is cut off at the end.
    std::string out(text.size() * 4 + 16, '\0');
    // iconv's C interface wants a non-const input pointer even though it only reads through it.
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* outPointer = out.data();
    size_t outLeft = out.size();
    // One call converts the whole text. A result of -1 means an invalid sequence or a full buffer,
    // and fails the test.
    EXPECT_NE(iconv(cd, &in, &inLeft, &outPointer, &outLeft), static_cast<size_t>(-1));
    iconv(cd, nullptr, nullptr, &outPointer, &outLeft);  // the shift back to ASCII of ISO-2022-JP
    iconv_close(cd);
    // outLeft counts the bytes iconv left unused, so only what it wrote is kept.
    out.resize(out.size() - outLeft);
    return out;
}

// Each test writes its files into m_folder, the game folder the bridge reads from, and runs Lua
// through the LuaTest fixture.
class LuaResourceMembersTest : public LuaTest {
protected:
    PackTestFolder m_folder;
};

TEST_F(LuaResourceMembersTest, FileGivesTheEntrysExactBytes) {
    // The explicit length keeps the embedded NULs, so the Lua check proves file returns all six
    // bytes rather than stopping at the first zero.
    m_folder.Write("data/bin.dat", std::string("a\0b\0\0c", 6));
    m_folder.Write("sound/bgm/a.ogg", "ogg bytes");
    Expect("local s = e:file('data/bin.dat') assert(#s == 6 and s == 'a\\0b\\0\\0c')\n"
           "assert(e:isFileExists('data/bin.dat') == true and e:isFileExists('none') == false)",
           "");
    // A missing entry gives nil and one log line rather than a Lua error, so the assert still
    // runs.
    Expect("assert(e:file('missing.txt') == nil)", "Lua: 指定されたファイルが見つかりません\n");
    // Both members answer a non-string argument with nil and a log line naming the member.
    Expect("assert(e:file(1) == nil and e:isFileExists({}) == nil)",
           "Lua: fileの引数が不正です\nLua: isFileExistsの引数が不正です\n");
    // A magic path maps a name to a folder; an empty path takes it away again.
    Expect("e:setMagicPath{'bgm', 'sound/bgm'} assert(e:file(':bgm/a.ogg') == 'ogg bytes')\n"
           "e:setMagicPath{'bgm', ''} assert(not e:isFileExists(':bgm/a.ogg'))\n"
           "e:setMagicPath{'bgm', 'sound/bgm', x = 5} assert(e:isFileExists(':bgm/a.ogg'))\n"
           "e:setMagicPath('bgm')",
           "Lua: setMagicPathの引数が不正です\n");
}

TEST_F(LuaResourceMembersTest, ConvertEncodingMatchesIconv) {
    const std::string utf8 = "日本語テキスト、かな ABC";
    // The references come from glibc, so every conversion below is checked against iconv's own
    // output for the same text.
    const std::string sjis = Iconv(utf8, "UTF-8", "CP932");
    const std::string euc = Iconv(utf8, "UTF-8", "EUC-JP-MS");  // the engine's EUC-JP, Microsoft's variant
    const std::string jis = Iconv(utf8, "UTF-8", "ISO-2022-JP");
    // The encoded texts become Lua globals through lua_pushlstring, so their bytes reach Lua
    // intact whatever they contain.
    lua_State* state = m_lua.GetState();
    const auto setGlobal = [state](const char* name, const std::string& bytes) {
        lua_pushlstring(state, bytes.data(), bytes.size());
        lua_setglobal(state, name);
    };
    setGlobal("utf8", utf8);
    setGlobal("sjis", sjis);
    setGlobal("euc", euc);
    setGlobal("jis", jis);
    // The source's name guessed when from is absent or unknown; each pair converted as iconv does.
    Expect("assert(e:convertEncoding{to = 'utf8', source = sjis} == utf8)\n"
           "assert(e:convertEncoding{from = 'SJIS', to = 'utf8', source = sjis} == utf8)\n"
           "assert(e:convertEncoding{from = 'euc', to = 'utf8', source = euc} == utf8)\n"
           "assert(e:convertEncoding{from = 'sjis', to = 'euc', source = sjis} == euc)\n"
           "assert(e:convertEncoding{from = 'utf8', to = 'jis', source = utf8} == jis)\n"
           "assert(e:convertEncoding{from = 'jis', to = 'sjis', source = jis} == sjis)\n"
           "assert(e:convertEncoding{from = 'utf8', to = 'utf8', source = 'a\\0b'} == 'a\\0b')",
           "");
    // 'UTF-8' is refused as a name just as a non-table argument is, and each refusal adds its own
    // log line.
    Expect("assert(e:convertEncoding{from = 'sjis', to = 'UTF-8', source = sjis} == nil)\n"
           "assert(e:convertEncoding('x') == nil)",
           "Lua: convertEncodingの引数が不正です\nLua: convertEncodingの引数が不正です\n");
}

TEST_F(LuaResourceMembersTest, SurfacesAreHeldAndQueued) {
    // The fake loader stands in for real decoding, so binding needs no image file in the folder.
    auto loader = std::make_shared<CFakeImageLoader>();
    auto loaders = std::make_shared<CImageLoaders>(std::make_shared<CNamedFileFactory>());
    // AddLoader reports failure with true, hence ASSERT_FALSE.
    ASSERT_FALSE(loaders->AddLoader(loader));
    auto manager = std::make_shared<CSurfaceManager>(std::make_shared<CSurfaceRenderer>(), loaders, 0);
    manager->StopThread();  // requests stay queued
    // Putting the manager into the engine's graphics is what lets the Lua members reach it through
    // GetLuaGraphics.
    m_engine.graphics.surfaces = manager;
    Install("e:bindSurface('a.img')");
    // The synchronous bind leaves exactly one live entry for a.img, holding one use.
    ASSERT_EQ(manager->GetLiveSurfaces().count("a.img"), 1u);
    EXPECT_EQ(manager->GetUseCount(manager->GetLiveSurfaces().at("a.img").get()), 1);
    // isLoadingSurface with nil or a number asks whether anything is queued, and with a name asks
    // about that one request. unbindSurface on a queued name drops it from the queue, and a.img,
    // bound synchronously, never counts as loading.
    Expect("assert(not e:isLoadingSurface(nil))\n"
           "e:bindSurfaceAsync('b.img') e:bindSurfaceAsync('c.img')\n"
           "assert(e:isLoadingSurface(nil) and e:isLoadingSurface(5) and e:isLoadingSurface('b.img'))\n"
           "assert(not e:isLoadingSurface('a.img'))\n"
           "e:unbindSurface('b.img') assert(not e:isLoadingSurface('b.img') and e:isLoadingSurface('c.img'))\n"
           "e:clearSurfaceLoadQueue() assert(not e:isLoadingSurface(nil))\n"
           "e:unbindSurface('a.img')",
           "");
    EXPECT_EQ(manager->GetLiveSurfaces().count("a.img"), 0u);  // the use bound above was given back
    // Each of the three members logs its own refusal, in call order.
    Expect("e:bindSurface(1) e:bindSurfaceAsync(nil) e:unbindSurface({})",
           "Lua: bindSurfaceの引数が不正です\nLua: bindSurfaceAsyncの引数が不正です\n"
           "Lua: unbindSurfaceの引数が不正です\n");
}

TEST_F(LuaResourceMembersTest, PngCommentsBecomeATable) {
    CSurface image;
    ASSERT_FALSE(image.Create(2, 2, 2, 0));
    CPng png;
    CPng::SBuffer output;
    // SaveWithText starts from this 64-byte buffer, and output.size, set by it, is how many bytes
    // the file gets on the next line.
    output.data = std::make_unique<uint8_t[]>(64);
    output.capacity = 64;
    // One value is non-ASCII and one holds a newline, to show both come back unchanged as table
    // values.
    ASSERT_FALSE(png.SaveWithText(image, output, 1, {{"Title", "夏の日"}, {"Comment", "two\nlines"}}));
    m_folder.Write("shot.png", std::string(reinterpret_cast<const char*>(output.data.get()), output.size));
    m_folder.Write("note.txt", "not a png");
    Expect("local t = e:loadPngComments('shot.png')\n"
           "assert(t.Title == '夏の日' and t.Comment == 'two\\nlines')\n"
           "local n = 0 for _ in pairs(t) do n = n + 1 end assert(n == 2)",
           "");
    // A missing file and a file that is not a PNG give different log lines. The last call is
    // restoreFontCache, whose refusal is logged under the name loadFontCache, as the expected text
    // shows.
    Expect("assert(e:loadPngComments('none.png') == nil and e:loadPngComments('note.txt') == nil)\n"
           "assert(e:loadPngComments(3) == nil) e:restoreFontCache(3)",
           "Lua: loadPngCommentsで対象のファイルが見つかりません\n"
           "Lua: loadPngCommentsで対象のファイルからコメントを読み込めません\n"
           "Lua: loadPngCommentsの引数が不正です\nLua: loadFontCacheの引数が不正です\n");
}

}  // namespace
}  // namespace velmora
