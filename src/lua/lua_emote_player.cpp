// The E-mote player's methods as Lua sees them: each forwards to the member
// of its name, converting arguments and results as luabind does, and does
// nothing on an inert object.
#include "lua/lua_emote_player.h"

#include <luabind/class.hpp>
#include <luabind/luabind.hpp>

#include <string>
#include <type_traits>

#include "graphics/emote_surface.h"
#include "platform/emote_player.h"

namespace velmora {
namespace {

using platform::IEmotePlayer;

// Runs call on the live player and converts its result to a Lua value on this object's state. A
// void member and an inert object both give nil, so Lua never reaches a destroyed player.
template <typename Result, typename Call>
luabind::object Invoke(CLuaEmotePlayer& self, Call call) {
    IEmotePlayer* player = self.Get();
    if (!player) return {};
    if constexpr (std::is_void_v<Result>) {
        call(*player);
        return {};
    } else {
        return luabind::object(self.GetState(), call(*player));
    }
}

// Forward<&IEmotePlayer::name>::Call is the Lua method "name".
template <typename Member, Member member>
struct Forward;
// Deduces the member's result and argument types from its pointer, so Call takes the object itself
// followed by exactly the member's arguments, and luabind binds it as a method. The arguments are
// captured by reference, which holds because the lambda runs before Call returns.
template <typename Result, typename... Arguments, Result (IEmotePlayer::*member)(Arguments...)>
struct Forward<Result (IEmotePlayer::*)(Arguments...), member> {
    static luabind::object Call(CLuaEmotePlayer& self, Arguments... arguments) {
        return Invoke<Result>(self, [&](IEmotePlayer& player) { return (player.*member)(arguments...); });
    }
};
// The same for const members such as the getters; without this specialization a const member's
// pointer type would match neither.
template <typename Result, typename... Arguments, Result (IEmotePlayer::*member)(Arguments...) const>
struct Forward<Result (IEmotePlayer::*)(Arguments...) const, member> {
    static luabind::object Call(CLuaEmotePlayer& self, Arguments... arguments) {
        return Invoke<Result>(self, [&](IEmotePlayer& player) { return (player.*member)(arguments...); });
    }
};

// Fixed text for tostring, whether the object is live or inert.
std::string DescribePlayer(const CLuaEmotePlayer&) { return "E-mote Player"; }

}  // namespace

// A live owner marks the player as a layer's, with no references of Lua's yet; an empty owner
// marks a clone holding the one reference clone returned. m_owned reads m_owner after its move,
// which works only because m_owner is declared before m_owned.
CLuaEmotePlayer::CLuaEmotePlayer(lua_State* state, IEmotePlayer* player, std::weak_ptr<CEmoteSurface> owner)
    : m_state(state), m_player(player), m_owner(std::move(owner)), m_owned(!m_owner.expired()),
      m_references(m_owned ? 0 : 1) {}

// A clone is live until its last release clears m_player. A layer's player is live only while the
// surface exists and still holds this very player, so loading another character into the layer
// makes the object inert.
IEmotePlayer* CLuaEmotePlayer::Get() const {
    if (!m_owned) return m_player;
    const auto owner = m_owner.lock();
    return owner && owner->GetPlayer() == m_player ? m_player : nullptr;
}

// Counts the reference on this object as well, so that release can later give it back; returns the
// player's own result from addRef.
luabind::object CLuaEmotePlayer::addRef() {
    IEmotePlayer* player = Get();
    if (!player) return {};
    ++m_references;
    return luabind::object(m_state, player->addRef());
}

// Example: on a layer's player, two addRef calls raise m_references to 2, so of three release
// calls the third gives nil and leaves the player's count alone.
luabind::object CLuaEmotePlayer::release() {
    IEmotePlayer* player = Get();
    // The layer's own reference is not Lua's to give back: the player would die under it.
    if (!player || m_references == 0) return {};
    --m_references;
    const unsigned int left = player->release();
    if (left == 0) m_player = nullptr;  // a clone that Lua released for good
    return luabind::object(m_state, left);
}

// The copy is a new unowned object with one reference, apart from the layer: it stays live after
// the layer goes, until Lua releases it. A failed clone, or an inert source, gives nil.
luabind::object CLuaEmotePlayer::clone() {
    IEmotePlayer* player = Get();
    IEmotePlayer* copy = player ? player->clone() : nullptr;
    if (!copy) return {};
    return luabind::object(m_state, CLuaEmotePlayer(m_state, copy, {}));
}

// other is null when Lua passes nil; the state is copied only when both objects are live, and the
// result is always nil.
luabind::object CLuaEmotePlayer::assignState(const CLuaEmotePlayer* other) {
    IEmotePlayer* player = Get();
    IEmotePlayer* source = other ? other->Get() : nullptr;
    if (player && source) player->assignState(source);
    return {};
}

// Binds the Lua method name to the player member of the same name through Forward.
#define VELMORA_EMOTE(name) .def(#name, &Forward<decltype(&IEmotePlayer::name), &IEmotePlayer::name>::Call)

// Registers the class under the global name IEmotePlayer. addRef, release, clone and assignState
// use this class's own methods because they count references or take another object; refCount
// forwards straight on, so it gives the player's whole count, not this object's m_references.
void CLuaEmotePlayer::Register(lua_State* state) {
    using luabind::class_;
    luabind::module(state)[class_<CLuaEmotePlayer>("IEmotePlayer")
                               .def("__tostring", &DescribePlayer)
                               .def("addRef", &CLuaEmotePlayer::addRef)
                               .def("release", &CLuaEmotePlayer::release)
                               VELMORA_EMOTE(refCount)
                               .def("clone", &CLuaEmotePlayer::clone)
                               .def("assignState", &CLuaEmotePlayer::assignState)
                               VELMORA_EMOTE(show) VELMORA_EMOTE(hide) VELMORA_EMOTE(isHidden)
                               VELMORA_EMOTE(setSmoothing) VELMORA_EMOTE(getSmoothing)
                               VELMORA_EMOTE(setMeshDivisionRatio) VELMORA_EMOTE(getMeshDivisionRatio)
                               VELMORA_EMOTE(setQueuing) VELMORA_EMOTE(getQueuing)
                               VELMORA_EMOTE(setHairScale) VELMORA_EMOTE(getHairScale)
                               VELMORA_EMOTE(setPartsScale) VELMORA_EMOTE(getPartsScale)
                               VELMORA_EMOTE(setBustScale) VELMORA_EMOTE(getBustScale)
                               VELMORA_EMOTE(setCoord) VELMORA_EMOTE(getCoord)
                               VELMORA_EMOTE(setScale) VELMORA_EMOTE(getScale)
                               VELMORA_EMOTE(setRot) VELMORA_EMOTE(getRot)
                               VELMORA_EMOTE(setColor) VELMORA_EMOTE(getColor)
                               VELMORA_EMOTE(setGrayscale) VELMORA_EMOTE(getGrayscale)
                               VELMORA_EMOTE(setAsOriginalScale) VELMORA_EMOTE(isAsOriginalScale)
                               VELMORA_EMOTE(getState) VELMORA_EMOTE(countVariables)
                               VELMORA_EMOTE(getVariableLabelAt) VELMORA_EMOTE(countVariableFrameAt)
                               VELMORA_EMOTE(getVariableFrameLabelAt) VELMORA_EMOTE(getVariableFrameValueAt)
                               VELMORA_EMOTE(addUserDefinedVariable) VELMORA_EMOTE(setVariable)
                               VELMORA_EMOTE(getVariable) VELMORA_EMOTE(setVariableDiff)
                               VELMORA_EMOTE(getVariableDiff) VELMORA_EMOTE(setOuterForce)
                               VELMORA_EMOTE(getOuterForce) VELMORA_EMOTE(startWind) VELMORA_EMOTE(stopWind)
                               VELMORA_EMOTE(countMainTimelines) VELMORA_EMOTE(getMainTimelineLabelAt)
                               VELMORA_EMOTE(countDiffTimelines) VELMORA_EMOTE(getDiffTimelineLabelAt)
                               VELMORA_EMOTE(countPlayingTimelines) VELMORA_EMOTE(getPlayingTimelineLabelAt)
                               VELMORA_EMOTE(getPlayingTimelineFlagsAt) VELMORA_EMOTE(isLoopTimeline)
                               VELMORA_EMOTE(getTimelineTotalFrameCount) VELMORA_EMOTE(playTimeline)
                               VELMORA_EMOTE(isTimelinePlaying) VELMORA_EMOTE(stopTimeline)
                               VELMORA_EMOTE(setTimelineBlendRatio) VELMORA_EMOTE(getTimelineBlendRatio)
                               VELMORA_EMOTE(fadeInTimeline) VELMORA_EMOTE(fadeOutTimeline)
                               VELMORA_EMOTE(isAnimating) VELMORA_EMOTE(skip) VELMORA_EMOTE(pass)
                               VELMORA_EMOTE(step) VELMORA_EMOTE(progress) VELMORA_EMOTE(isModified)
                               VELMORA_EMOTE(render) VELMORA_EMOTE(setStereovisionEnabled)
                               VELMORA_EMOTE(getStereovisionEnabled) VELMORA_EMOTE(setStereovisionVolume)
                               VELMORA_EMOTE(getStereovisionVolume) VELMORA_EMOTE(setStereovisionParallaxRatio)
                               VELMORA_EMOTE(getStereovisionParallaxRatio) VELMORA_EMOTE(setStereovisionRenderScreen)
                               VELMORA_EMOTE(getStereovisionRenderScreen) VELMORA_EMOTE(isCharaProfileAvailable)
                               VELMORA_EMOTE(getCharaHeight) VELMORA_EMOTE(countCharaProfiles)
                               VELMORA_EMOTE(getCharaProfileLabelAt) VELMORA_EMOTE(getCharaProfile)
                               VELMORA_EMOTE(setOuterRot) VELMORA_EMOTE(getOuterRot)
                               VELMORA_EMOTE(startRecordAPILog) VELMORA_EMOTE(stopRecordAPILog)
                               VELMORA_EMOTE(isRecordingAPILog) VELMORA_EMOTE(startReplayAPILog)
                               VELMORA_EMOTE(stopReplayAPILog) VELMORA_EMOTE(isReplayingAPILog)
                               VELMORA_EMOTE(clearAPILog) VELMORA_EMOTE(getAPILog) VELMORA_EMOTE(setAPILog)
                               VELMORA_EMOTE(getSuitableClearColor) VELMORA_EMOTE(initCore)
                               VELMORA_EMOTE(setBlinkEnabled) VELMORA_EMOTE(getBlinkEnabled)];
}

#undef VELMORA_EMOTE

}  // namespace velmora
