// The Lua class "IEmotePlayer": a Lua object for one E-mote player, whose
// methods call the player's members of the same names. The object holds the
// player without a reference; once the layer that owns the player is gone
// (or loads another character) the object is inert: its calls do nothing
// and give nil, rather than reach a destroyed player.
#pragma once
#include <memory>

#include <luabind/object.hpp>

struct lua_State;

namespace velmora {

class CEmoteSurface;
namespace platform {
class IEmotePlayer;
}

class CLuaEmotePlayer {
public:
    // owner: the surface that holds the player; empty for a clone, which Lua
    // owns through the one reference clone gave it.
    CLuaEmotePlayer(lua_State* state, platform::IEmotePlayer* player, std::weak_ptr<CEmoteSurface> owner);

    platform::IEmotePlayer* Get() const;  // null while inert
    lua_State* GetState() const { return m_state; }

    // The members that count references, make players or take one.
    luabind::object addRef();
    luabind::object release();  // only as often as this object's own references allow
    luabind::object clone();
    luabind::object assignState(const CLuaEmotePlayer* other);

    // Sets the global class "IEmotePlayer".
    static void Register(lua_State* state);

private:
    lua_State* m_state;
    platform::IEmotePlayer* m_player;
    std::weak_ptr<CEmoteSurface> m_owner;
    bool m_owned;                  // a layer's player, alive while its surface holds it
    unsigned int m_references;     // taken through this object (a clone starts with its one)
};

}  // namespace velmora
