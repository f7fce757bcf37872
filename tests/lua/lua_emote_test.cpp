// E-mote layers from Lua: createEmoteLayer places a layer around a surface
// that hosts the player, getEmoteLayer finds it again, and the Lua class
// "IEmotePlayer" reaches a recording player until its layer goes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "display/layer.h"
#include "display/matrix_2d.h"
#include "graphics/emote_surface.h"
#include "graphics/fake_emote_player.h"
#include "graphics/fake_image_loading.h"
#include "graphics/image_loaders.h"
#include "graphics/surface.h"
#include "graphics/surface_manager.h"
#include "graphics/velmora_layer.h"
#include "lua/recording_lua_engine.h"
#include "resources/pack_test_folder.h"

namespace velmora {
namespace {

// Layers that keep their image in memory, as the software renderer's do.
class CLayerRenderer : public CSurfaceRenderer {
public:
    std::shared_ptr<ILayer> CreateLayer() override { return std::make_shared<CLayer>(nullptr); }
};

class LuaEmoteTest : public LuaTest {
protected:
    LuaEmoteTest() {
        auto loaders = std::make_shared<CImageLoaders>(std::make_shared<CNamedFileFactory>());
        auto renderer = std::make_shared<CLayerRenderer>();
        m_engine.graphics.renderer = renderer;
        m_engine.graphics.surfaces = std::make_shared<CSurfaceManager>(renderer, loaders, 0);
        m_engine.graphics.root = std::make_shared<CVelmoraLayer>(renderer, m_engine.graphics.surfaces);
        m_folder.Write("a.emt", "E-mote body");
        m_folder.Write("b.emt", "E-mote textures");
        m_folder.Write("bad.emt", "not a character");
        m_device.Install();
    }
    ~LuaEmoteTest() override {
        Run("collectgarbage()");  // player objects go before the layers
        m_engine.graphics.root.reset();
        ReleaseEmoteDevice();  // no GPU renderer here to release it
        platform::SetEmoteCreate(nullptr);
    }
    std::shared_ptr<CLayerSet> Find(const char* id) { return m_engine.graphics.root->FindLayer(id); }

    PackTestFolder m_folder;
    CFakeEmoteDevice m_device;
};

TEST_F(LuaEmoteTest, CreateEmoteLayerPlacesTheCharacter) {
    Expect("p = e:createEmoteLayer{id = 'chara', files = {'a.emt', 'b.emt'}, width = 100, progress = false}\n"
           "assert(tostring(p) == 'E-mote Player')",
           "");
    ASSERT_TRUE(Find("chara"));
    ASSERT_EQ(m_device.loads.size(), 1u);
    ASSERT_EQ(m_device.loads[0].size(), 2u);
    EXPECT_EQ(std::string(m_device.loads[0][1].begin(), m_device.loads[0][1].end()), "E-mote textures");
    const auto surface = std::dynamic_pointer_cast<CEmoteSurface>(Find("chara")->GetSurface());
    ASSERT_TRUE(surface);
    EXPECT_FALSE(surface->IsAutoProgress());
    EXPECT_EQ(surface->GetPlayer(), m_device.players[0]);
    // Without a height the size comes from the character's profiles.
    EXPECT_EQ(m_device.players[0]->calls, (std::vector<std::string>{"countCharaProfiles", "show"}));
    // Two lookups give two objects of the one player.
    Expect("local a, b = e:getEmoteLayer{id = 'chara'}, e:getEmoteLayer{id = 'chara', next = true}\n"
           "a:hide() assert(b:isHidden() == true and p:isHidden() == true)",
           "");
}

TEST_F(LuaEmoteTest, FailuresAreLoggedOrLeaveAnEmptyLayer) {
    Expect("assert(e:createEmoteLayer{id = 'x', files = {'a.emt', 'missing.emt'}} == nil)",
           "Lua: createEmoteLayerで対象のファイルが見つかりません\n");
    EXPECT_FALSE(Find("x"));
    EXPECT_TRUE(m_device.loads.empty());
    // A character that does not load still gets its (empty) layer.
    Expect("assert(e:createEmoteLayer{id = 'x', files = {'bad.emt'}} == nil)\n"
           "assert(e:getEmoteLayer{id = 'x'} == nil)",
           "");
    EXPECT_TRUE(Find("x"));
    auto image = std::make_shared<CLayer>(nullptr);
    image->SetSurface(std::make_shared<CSurface>());
    m_engine.graphics.root->SetChild(
        "image", std::make_shared<CVelmoraLayer>(m_engine.graphics.renderer, m_engine.graphics.surfaces, image));
    Expect("assert(e:getEmoteLayer{id = 'image'} == nil and e:getEmoteLayer{id = 'none'} == nil)\n"
           "assert(e:getEmoteLayer('x') == nil and e:createEmoteLayer(1) == nil)",
           "Lua: 指定されたレイヤーはE-moteレイヤーではありません\nLua: 指定されたレイヤーが見つかりません\n"
           "Lua: getEmoteLayerの引数が不正です\nLua: createEmoteLayerの引数が不正です\n");
}

TEST_F(LuaEmoteTest, MethodsReachThePlayer) {
    Expect("p = e:createEmoteLayer{id = 'chara', files = {'a.emt'}}\n"
           "p:setVariable('face', 1, 0, 0)\n"
           "assert(p:getVariable('face') == 0.5 and p:getVariableLabelAt(0) == 'face')\n"
           "assert(p:getVariableLabelAt(1) == nil and p:getColor() == 0xFF102030)\n"
           "p:progress(2) p:playTimeline('idle', 1)\n"
           // Reference parameters take no numbers from Lua: luabind finds no overload.
           "assert(not pcall(p.getCoord, p, 1, 2))",
           "");
    const std::vector<std::string> kCalls = {"countCharaProfiles", "show", "setVariable face 1.000000", "getVariable face",
                                             "getVariableLabelAt", "getVariableLabelAt", "getColor",
                                             "progress", "playTimeline"};
    EXPECT_EQ(m_device.players[0]->calls, kCalls);
}

TEST_F(LuaEmoteTest, ObjectsOfAGoneLayerAreInert) {
    Expect("p = e:createEmoteLayer{id = 'chara', files = {'a.emt'}}", "");
    const auto destroyed = m_device.players[0]->destroyed;
    // Replacing the layer destroys its player; the old object then does nothing.
    Expect("q = e:createEmoteLayer{id = 'chara', files = {'a.emt'}}", "");
    EXPECT_TRUE(*destroyed);
    Expect("assert(p:show() == nil and p:getVariable('face') == nil and p:clone() == nil)\n"
           "assert(p:addRef() == nil and p:release() == nil and tostring(p) == 'E-mote Player')\n"
           "p:assignState(q) q:assignState(p) assert(q:isHidden() == false)",
           "");
    EXPECT_EQ(m_device.players[1]->assigned, nullptr);
    m_engine.graphics.root->SetChild("chara", nullptr);
    Expect("assert(q:isHidden() == nil)", "");
}

TEST_F(LuaEmoteTest, DrawingTheLayerAdvancesItsPlayer) {
    Expect("e:createEmoteLayer{id = 'auto', files = {'a.emt'}}\n"
           "e:createEmoteLayer{id = 'still', files = {'a.emt'}, progress = false}",
           "");
    m_engine.graphics.root->Flip();  // new layers wait on the back page
    m_engine.graphics.root->Render(CMatrix2D(), 1.0f);
    EXPECT_EQ(m_device.players[0]->progressed, std::vector<float>{0.0f});  // the first frame starts its clock
    EXPECT_TRUE(m_device.players[1]->progressed.empty());
    // A character changes every frame, so power saving keeps drawing.
    m_engine.graphics.root->ClearChangeFlags();
    EXPECT_NE(Find("still")->GetChangeFlags() & kChangeContent, 0u);
}

TEST_F(LuaEmoteTest, LuaReleasesOnlyWhatItTook) {
    Expect("p = e:createEmoteLayer{id = 'chara', files = {'a.emt'}}\n"
           "assert(p:release() == nil and p:refCount() == 1)\n"  // the layer's reference is not Lua's
           "assert(p:addRef() == 2 and p:release() == 1 and p:release() == nil and p:refCount() == 1)\n"
           "c = p:clone() assert(c and c:refCount() == 1) c:assignState(p)",
           "");
    CFakeEmotePlayer* clone = m_device.players[0]->lastClone;
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->assigned, m_device.players[0]);
    const auto destroyed = clone->destroyed;
    // A clone is Lua's own: its one reference may be given back, and then the object is inert.
    Expect("assert(c:release() == 0 and c:show() == nil and c:release() == nil)", "");
    EXPECT_TRUE(*destroyed);
}

TEST_F(LuaEmoteTest, WithoutTheLibraryNothingLoads) {
    platform::SetEmoteCreate(nullptr);
    testing::internal::CaptureStderr();
    // The missing library is told once, not at every load.
    Expect("assert(e:createEmoteLayer{id = 'chara', files = {'a.emt', 'b.emt'}} == nil)\n"
           "assert(e:createEmoteLayer{id = 'other', files = {'a.emt'}} == nil)\n"
           "assert(e:getEmoteVersion() == 'none (no E-mote player library)\\n' .. e:getEmoteVersion():sub(33))",
           "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "E-mote: no player library is installed; E-mote characters do not load\n");
    EXPECT_TRUE(Find("chara"));
}

}  // namespace
}  // namespace velmora
