// The members that make E-mote layers, find the player of one, and tell the
// player library's version.
#include <lua.h>

#include <memory>
#include <vector>

#include "display/layer.h"
#include "graphics/emote_layer.h"
#include "graphics/emote_surface.h"
#include "display/graphics_renderer.h"
#include "graphics/velmora_layer.h"
#include "lua/lua.h"
#include "lua/lua_emote_player.h"
#include "lua/lua_values.h"
#include "platform/emote_player.h"
#include "resources/pack_file.h"

namespace velmora {
namespace {

// The player of surface as a Lua object, or nil.
luabind::object PlayerObject(lua_State* state, const std::shared_ptr<CEmoteSurface>& surface) {
    // Returns nil when the surface has no player, as after a failed load. Otherwise the Lua object
    // takes the surface as its owner, so it turns inert once that surface is freed or holds
    // another player.
    if (!surface->GetPlayer()) return {};
    return luabind::object(state, CLuaEmotePlayer(state, surface->GetPlayer(), surface));
}

}  // namespace

// Reads the request table's keys and opens every listed file from the packs before building
// anything, so a missing file leaves the layer tree untouched. Returns the new layer's player
// object, or nil on any failure.
luabind::object CLua::createEmoteLayer(const luabind::object& request) {
    if (!m_engine) return {};
    if (!Holds(request, LUA_TTABLE)) {
        ReportError(1, "createEmoteLayerの引数が不正です");
        return {};
    }
    std::string id;
    std::vector<std::shared_ptr<CFile>> files;
    int32_t width = 0;
    int32_t height = 0;
    bool progress = true;
    bool missing = false;
    // A value of the wrong type leaves its default: width = "640" keeps width at 0, and progress =
    // 1 keeps progress true.
    ForEachStringKey(request, [&](const std::string& key, const luabind::object& value) {
        if (missing) return;
        if (key == "id" && Holds(value, LUA_TSTRING)) id = ToText(value);
        if (key == "width" && Holds(value, LUA_TNUMBER)) width = ToInt(value);
        if (key == "height" && Holds(value, LUA_TNUMBER)) height = ToInt(value);
        if (key == "progress" && Holds(value, LUA_TBOOLEAN)) progress = luabind::object_cast<bool>(value);
        if (key != "files" || !Holds(value, LUA_TTABLE)) return;
        // Non-string entries are skipped. Open returning true means the file was not found; the
        // first such file stops this loop and, through the check above, every later key.
        for (luabind::iterator it(value), end; it != end && !missing; ++it) {
            const luabind::object name = *it;
            if (!Holds(name, LUA_TSTRING)) continue;
            auto file = std::make_shared<CVelmoraPackFile>();
            files.push_back(file);
            missing = file->Open(ToText(name));
        }
    });
    if (missing) {
        ReportError(1, "createEmoteLayerで対象のファイルが見つかりません");
        return {};
    }
    const LuaGraphics graphics = m_engine->GetLuaGraphics();
    if (!graphics.renderer || !graphics.root) return {};  // no stage yet
    const std::shared_ptr<CEmoteSurface> surface = MakeEmoteSurface(graphics.renderer);
    (void)surface->Load(files, width, height, progress);  // a failed load still places the (empty) layer
    const std::shared_ptr<CEmoteLayer> page = MakeEmoteLayer(graphics.renderer);
    page->SetEmoteSurface(surface);
    // The surface goes into an E-mote page, and the page into a layer placed under the root as the
    // child id.
    graphics.root->SetChild(id, std::make_shared<CVelmoraLayer>(graphics.renderer, graphics.surfaces, page));
    return PlayerObject(m_state, surface);
}

// Finds the layer id in the tree; with next true it looks at the layer's back page instead of its
// front surface. Unlike createEmoteLayer, a missing root is reported here, as a layer not found.
luabind::object CLua::getEmoteLayer(const luabind::object& request) {
    if (!m_engine) return {};
    if (!Holds(request, LUA_TTABLE)) {
        ReportError(1, "getEmoteLayerの引数が不正です");
        return {};
    }
    std::string id;
    bool next = false;
    ForEachStringKey(request, [&](const std::string& key, const luabind::object& value) {
        if (key == "id" && Holds(value, LUA_TSTRING)) id = ToText(value);
        if (key == "next" && Holds(value, LUA_TBOOLEAN)) next = luabind::object_cast<bool>(value);
    });
    const LuaGraphics graphics = m_engine->GetLuaGraphics();
    const std::shared_ptr<CLayerSet> node = graphics.root ? graphics.root->FindLayer(id) : nullptr;
    if (!node) {
        ReportError(1, "指定されたレイヤーが見つかりません");
        return {};
    }
    std::shared_ptr<ISurface> image;
    if (next) {
        const std::shared_ptr<ILayer> back = node->GetBackPage();
        if (!back) {
            ReportError(1, "指定されたレイヤーは通常のレイヤーまたはE-moteレイヤーではありません");
            return {};
        }
        image = back->GetSurface();
    } else {
        image = node->GetSurface();
    }
    // Any surface that is not an E-mote surface, including a null one, ends in this error.
    const auto surface = std::dynamic_pointer_cast<CEmoteSurface>(image);
    if (!surface) {
        ReportError(1, "指定されたレイヤーはE-moteレイヤーではありません");
        return {};
    }
    return PlayerObject(m_state, surface);
}

// Joins the player library's version and build time with a newline into one Lua string.
luabind::object CLua::getEmoteVersion() {
    if (!m_engine) return {};
    return luabind::object(m_state, std::string(platform::EmoteGetSDKVersion()) + "\n" +
                                        platform::EmoteGetBuildDateTime());
}

}  // namespace velmora
