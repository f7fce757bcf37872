// A stand-in E-mote player that records the calls it gets, reports the
// character profiles it is given and renders through a hook; and a library
// whose device hands out such players (or none, as the shipped one does).
#pragma once
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/emote_player.h"
#include "resources/file.h"

namespace velmora {

// Every override pushes its own name onto calls, in order of arrival, and most getters return
// fixed values. Tests can therefore check which calls the engine made and in what order.
class CFakeEmotePlayer : public platform::IEmotePlayer {
public:
    // The flag is shared, so a test that kept destroyed can still see that the player was deleted
    // after its memory is gone.
    ~CFakeEmotePlayer() override { *destroyed = true; }
    unsigned int addRef() override { calls.push_back("addRef"); return ++references; }
    unsigned int release() override {
        calls.push_back("release");
        // The count starts at 1, so one release without an addRef deletes the player. After addRef
        // takes it to 2, two releases are needed; the pointer must not be used once the count
        // reaches 0.
        const unsigned int left = --references;
        if (left == 0) delete this;  // as a real player ends itself
        return left;
    }
    unsigned int refCount() const override { return references; }
    // The clone starts with a count of 1 and copies only the profiles and the render hook, not the
    // calls, the hidden flag or the count. lastClone points at the newest clone only.
    IEmotePlayer* clone() override {
        calls.push_back("clone");
        lastClone = new CFakeEmotePlayer();
        lastClone->profiles = profiles;
        lastClone->onRender = onRender;
        return lastClone;
    }
    // The other player is only remembered, not read.
    void assignState(IEmotePlayer* other) override { calls.push_back("assignState"); assigned = other; }
    void show() override { calls.push_back("show"); hidden = false; }
    void hide() override { calls.push_back("hide"); hidden = true; }
    // Const methods can record because calls is mutable.
    bool isHidden() const override { calls.push_back("isHidden"); return hidden; }
    void setSmoothing(bool) override { calls.push_back("setSmoothing"); }
    bool getSmoothing() const override { calls.push_back("getSmoothing"); return false; }
    void setMeshDivisionRatio(float) override { calls.push_back("setMeshDivisionRatio"); }
    float getMeshDivisionRatio() const override { calls.push_back("getMeshDivisionRatio"); return 0; }
    void setQueuing(bool) override { calls.push_back("setQueuing"); }
    bool getQueuing() const override { calls.push_back("getQueuing"); return false; }
    float getLoadedWidth() const override { calls.push_back("getLoadedWidth"); return 0; }
    float getLoadedHeight() const override { calls.push_back("getLoadedHeight"); return 0; }
    void setHairScale(float) override { calls.push_back("setHairScale"); }
    float getHairScale() const override { calls.push_back("getHairScale"); return 0; }
    void setPartsScale(float) override { calls.push_back("setPartsScale"); }
    float getPartsScale() const override { calls.push_back("getPartsScale"); return 0; }
    void setBustScale(float) override { calls.push_back("setBustScale"); }
    float getBustScale() const override { calls.push_back("getBustScale"); return 0; }
    void setCoord(float, float, float, float) override { calls.push_back("setCoord"); }
    // Both coordinates come back as 1.
    void getCoord(float& x, float& y) const override { calls.push_back("getCoord"); x = y = 1; }
    void setScale(float, float, float) override { calls.push_back("setScale"); }
    float getScale() const override { calls.push_back("getScale"); return 0; }
    void setRot(float, float, float) override { calls.push_back("setRot"); }
    float getRot() const override { calls.push_back("getRot"); return 0; }
    void setColor(unsigned int, float, float) override { calls.push_back("setColor"); }
    unsigned int getColor() const override { calls.push_back("getColor"); return 0xFF102030u; }
    void setGrayscale(float, float, float) override { calls.push_back("setGrayscale"); }
    float getGrayscale() const override { calls.push_back("getGrayscale"); return 0; }
    void setAsOriginalScale(bool) override { calls.push_back("setAsOriginalScale"); }
    bool isAsOriginalScale() const override { calls.push_back("isAsOriginalScale"); return false; }
    float getState(const char*) override { calls.push_back("getState"); return 0; }
    unsigned int countVariables() const override { calls.push_back("countVariables"); return 0; }
    // Index 0 is labelled "face" and every other index gives null, even though countVariables
    // reports 0.
    const char* getVariableLabelAt(unsigned int index) const override { calls.push_back("getVariableLabelAt"); return index == 0 ? "face" : nullptr; }
    unsigned int countVariableFrameAt(unsigned int) const override { calls.push_back("countVariableFrameAt"); return 0; }
    const char* getVariableFrameLabelAt(unsigned int, unsigned int) const override { calls.push_back("getVariableFrameLabelAt"); return ""; }
    float getVariableFrameValueAt(unsigned int, unsigned int) const override { calls.push_back("getVariableFrameValueAt"); return 0; }
    void addUserDefinedVariable(const char*) override { calls.push_back("addUserDefinedVariable"); }
    // The label and the value are recorded as text, with the value formatted by std::to_string:
    // 0.5 on "face" gives "setVariable face 0.500000". The transition and the ease are dropped.
    void setVariable(const char* label, float value, float transition, float ease) override { calls.push_back(std::string("setVariable ") + label + " " + std::to_string(value)); }
    // Every label reads 0.5, so a test can tell a value that was read from a default.
    float getVariable(const char* label) const override { calls.push_back(std::string("getVariable ") + label); return 0.5f; }
    void setVariableDiff(const char*, const char*, float, float, float) override { calls.push_back("setVariableDiff"); }
    float getVariableDiff(const char*, const char*) const override { calls.push_back("getVariableDiff"); return 0; }
    void setOuterForce(const char*, float, float, float, float) override { calls.push_back("setOuterForce"); }
    void getOuterForce(const char* label, float& x, float& y) const override { calls.push_back("getOuterForce"); x = y = 1; }
    void startWind(float, float, float, float, float) override { calls.push_back("startWind"); }
    void stopWind() override { calls.push_back("stopWind"); }
    unsigned int countMainTimelines() const override { calls.push_back("countMainTimelines"); return 0; }
    const char* getMainTimelineLabelAt(unsigned int) const override { calls.push_back("getMainTimelineLabelAt"); return ""; }
    unsigned int countDiffTimelines() const override { calls.push_back("countDiffTimelines"); return 0; }
    const char* getDiffTimelineLabelAt(unsigned int) const override { calls.push_back("getDiffTimelineLabelAt"); return ""; }
    unsigned int countPlayingTimelines() const override { calls.push_back("countPlayingTimelines"); return 0; }
    const char* getPlayingTimelineLabelAt(unsigned int) const override { calls.push_back("getPlayingTimelineLabelAt"); return ""; }
    unsigned int getPlayingTimelineFlagsAt(unsigned int) const override { calls.push_back("getPlayingTimelineFlagsAt"); return 0; }
    bool isLoopTimeline(const char*) const override { calls.push_back("isLoopTimeline"); return false; }
    float getTimelineTotalFrameCount(const char*) const override { calls.push_back("getTimelineTotalFrameCount"); return 0; }
    void playTimeline(const char*, unsigned int) override { calls.push_back("playTimeline"); }
    bool isTimelinePlaying(const char*) const override { calls.push_back("isTimelinePlaying"); return false; }
    void stopTimeline(const char*) override { calls.push_back("stopTimeline"); }
    void setTimelineBlendRatio(const char*, float, float, float, bool) override { calls.push_back("setTimelineBlendRatio"); }
    float getTimelineBlendRatio(const char*) const override { calls.push_back("getTimelineBlendRatio"); return 0; }
    void fadeInTimeline(const char*, float, float) override { calls.push_back("fadeInTimeline"); }
    void fadeOutTimeline(const char*, float, float) override { calls.push_back("fadeOutTimeline"); }
    bool isAnimating() const override { calls.push_back("isAnimating"); return false; }
    void skip() override { calls.push_back("skip"); }
    void pass() override { calls.push_back("pass"); }
    void step() override { calls.push_back("step"); }
    // Each call's frame count is kept in progressed, in order.
    void progress(float frames) override { calls.push_back("progress"); progressed.push_back(frames); }
    bool isModified() const override { calls.push_back("isModified"); return false; }
    // The hook, when one is set, draws with this player, so a test can act at the moment of
    // rendering.
    void render() override {
        calls.push_back("render");
        if (onRender) onRender(*this);
    }
    void setStereovisionEnabled(bool) override { calls.push_back("setStereovisionEnabled"); }
    bool getStereovisionEnabled() const override { calls.push_back("getStereovisionEnabled"); return false; }
    void setStereovisionVolume(float) override { calls.push_back("setStereovisionVolume"); }
    float getStereovisionVolume() const override { calls.push_back("getStereovisionVolume"); return 0; }
    void setStereovisionParallaxRatio(float) override { calls.push_back("setStereovisionParallaxRatio"); }
    float getStereovisionParallaxRatio() const override { calls.push_back("getStereovisionParallaxRatio"); return 0; }
    void setStereovisionRenderScreen(unsigned int) override { calls.push_back("setStereovisionRenderScreen"); }
    unsigned int getStereovisionRenderScreen() const override { calls.push_back("getStereovisionRenderScreen"); return 0; }
    bool isCharaProfileAvailable() const override { calls.push_back("isCharaProfileAvailable"); return false; }
    float getCharaHeight() const override { calls.push_back("getCharaHeight"); return 0; }
    unsigned int countCharaProfiles() const override {
        calls.push_back("countCharaProfiles");
        return static_cast<unsigned int>(profiles.size());
    }
    const char* getCharaProfileLabelAt(unsigned int index) const override {
        calls.push_back("getCharaProfileLabelAt");
        // Labels come from profiles by position; any index past the end gives null.
        return index < profiles.size() ? profiles[index].first.c_str() : nullptr;
    }
    float getCharaProfile(const char* label) const override {
        calls.push_back("getCharaProfile");
        // The first profile whose label equals the given one wins, and 0 is returned when none
        // matches. The comparison is std::string against a C string, so label must not be null.
        for (const auto& profile : profiles) {
            if (profile.first == label) return profile.second;
        }
        return 0;
    }
    void setOuterRot(float, float, float) override { calls.push_back("setOuterRot"); }
    float getOuterRot() const override { calls.push_back("getOuterRot"); return 0; }
    void startRecordAPILog() override { calls.push_back("startRecordAPILog"); }
    void stopRecordAPILog() override { calls.push_back("stopRecordAPILog"); }
    bool isRecordingAPILog() const override { calls.push_back("isRecordingAPILog"); return false; }
    void startReplayAPILog() override { calls.push_back("startReplayAPILog"); }
    void stopReplayAPILog() override { calls.push_back("stopReplayAPILog"); }
    bool isReplayingAPILog() const override { calls.push_back("isReplayingAPILog"); return false; }
    void clearAPILog() override { calls.push_back("clearAPILog"); }
    const char* getAPILog() const override { calls.push_back("getAPILog"); return ""; }
    void setAPILog(const char*) override { calls.push_back("setAPILog"); }
    unsigned int getSuitableClearColor() const override { calls.push_back("getSuitableClearColor"); return 0; }
    void initCore() override { calls.push_back("initCore"); }
    void setBlinkEnabled(bool) override { calls.push_back("setBlinkEnabled"); }
    bool getBlinkEnabled() const override { calls.push_back("getBlinkEnabled"); return false; }

    // Mutable, so that const getters can record their calls.
    mutable std::vector<std::string> calls;
    unsigned int references = 1;
    // A new player starts hidden; show and hide set this flag.
    bool hidden = true;
    IEmotePlayer* assigned = nullptr;
    CFakeEmotePlayer* lastClone = nullptr;  // ends itself at its last release
    std::vector<std::pair<std::string, float>> profiles;
    std::vector<float> progressed;  // the frames of each progress call
    std::function<void(CFakeEmotePlayer&)> onRender;
    // Held through shared_ptr so that it outlives the player that sets it.
    std::shared_ptr<bool> destroyed = std::make_shared<bool>(false);
};

// A character's data file held in memory.
class CEmoteDataFile : public CFile {
public:
    explicit CEmoteDataFile(std::string bytes) : m_bytes(std::move(bytes)) {}
    uint64_t Read(void* buffer, uint64_t count) override {
        // Never more than what is left: with 10 bytes, a position of 8 and a count of 4, 2 bytes
        // are copied. At the end, Read returns 0.
        const uint64_t taken = std::min<uint64_t>(count, m_bytes.size() - m_position);
        m_bytes.copy(static_cast<char*>(buffer), taken, m_position);
        m_position += taken;
        return taken;
    }
    // The length is cast to int32_t.
    int32_t GetSize() override { return static_cast<int32_t>(m_bytes.size()); }

private:
    std::string m_bytes;
    size_t m_position = 0;
};

using EmoteProfiles = std::vector<std::pair<std::string, float>>;

// Tests install the device, let the engine create players through it and then inspect the recorded
// init parameters, loads, players and settings.
class CFakeEmoteDevice : public platform::IEmoteDevice {
public:
    // Makes EmoteCreate hand out this device, and recalls what it was given.
    void Install() {
        // The lambda captures this, so the device must outlive any later EmoteCreate call. Each
        // call stores the parameters, counts itself and returns this same device.
        platform::SetEmoteCreate([this](const InitParam& param) {
            init = param;
            ++created;
            return this;
        });
    }
    // Release only counts, so the device stays alive after the engine lets it go.
    void Release() override { ++released; }  // the test owns the device
    void Configure(uint32_t value) override { configured.push_back(value); }
    // Blocks that all begin with 'E' make a player.
    void CreatePlayer(uint32_t count, const uint8_t* const* blocks, const int32_t* sizes,
                      platform::IEmotePlayer** player) override {
        // Every call adds one entry to loads holding copies of all its blocks, even when no player
        // is made.
        std::vector<std::vector<uint8_t>>& files = loads.emplace_back();
        bool valid = true;
        for (uint32_t i = 0; i < count; ++i) {
            files.emplace_back(blocks[i], blocks[i] + sizes[i]);
            // Every block must be non-empty and start with 'E'. With a count of 0 the loop does
            // not run and valid stays true, so a player is still made.
            valid = valid && sizes[i] > 0 && blocks[i][0] == 'E';
        }
        *player = nullptr;
        // *player was set to null just before, so a refused load hands back null.
        if (!valid) return;
        // A new player takes the device's current profiles and render hook; later changes to the
        // device do not reach players already made.
        players.push_back(new CFakeEmotePlayer());
        players.back()->profiles = profiles;
        players.back()->onRender = onRender;
        // The destroyed flag is copied into ended, which still answers after the player deletes
        // itself. The raw pointer in players dangles from then on.
        ended.push_back(players.back()->destroyed);
        *player = players.back();
    }
    // Both pointers are only stored, never used.
    void SetRenderTarget(platform::ID3D11RenderTargetView* target, platform::ID3D11DepthStencilView* depth) override {
        renderTarget = target;
        depthStencil = depth;
    }
    void SetViewRect(float left, float top, float width, float height, float unit) override {
        // The five values are kept in argument order: left, top, width, height, unit.
        viewRect = {left, top, width, height, unit};
    }

    // The parameters of the latest EmoteCreate call.
    InitParam init;
    int created = 0;
    int released = 0;
    std::vector<uint32_t> configured;
    // One entry per CreatePlayer call, holding one byte vector per block.
    std::vector<std::vector<std::vector<uint8_t>>> loads;
    std::vector<CFakeEmotePlayer*> players;  // each ends itself at its last release
    std::vector<std::shared_ptr<bool>> ended;  // of each player: whether it has ended
    EmoteProfiles profiles;                  // what new players report
    std::function<void(CFakeEmotePlayer&)> onRender;  // what new players draw
    platform::ID3D11RenderTargetView* renderTarget = nullptr;
    platform::ID3D11DepthStencilView* depthStencil = nullptr;
    std::vector<float> viewRect;
};

}  // namespace velmora
