// The E-mote player library's two interfaces and its three functions, as the
// engine calls them. Players animate E-mote characters; the Lua class
// "IEmotePlayer" binds the members of slots 1 to 100 by their names, in this
// order. The device draws players with the renderer's own device. No E-mote
// library exists here: the shipped device makes no player (see
// emote_device.cpp), and tests put a library of their own in its place.
#pragma once
#include <cstdint>
#include <functional>

namespace velmora::platform {

class IEmotePlayer {
public:
    virtual ~IEmotePlayer() = default;  // slot 0; players end through release
    virtual unsigned int addRef() = 0;
    virtual unsigned int release() = 0;  // at no reference the player deletes itself
    virtual unsigned int refCount() const = 0;
    virtual IEmotePlayer* clone() = 0;  // a new player with one reference
    virtual void assignState(IEmotePlayer* other) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isHidden() const = 0;
    virtual void setSmoothing(bool state) = 0;
    virtual bool getSmoothing() const = 0;
    virtual void setMeshDivisionRatio(float ratio) = 0;
    virtual float getMeshDivisionRatio() const = 0;
    virtual void setQueuing(bool state) = 0;
    virtual bool getQueuing() const = 0;
    // Slots 15 and 16, the engine's own: the character's size at load.
    virtual float getLoadedWidth() const = 0;
    virtual float getLoadedHeight() const = 0;
    virtual void setHairScale(float scale) = 0;
    virtual float getHairScale() const = 0;
    virtual void setPartsScale(float scale) = 0;
    virtual float getPartsScale() const = 0;
    virtual void setBustScale(float scale) = 0;
    virtual float getBustScale() const = 0;
    virtual void setCoord(float x, float y, float transition, float ease) = 0;
    virtual void getCoord(float& x, float& y) const = 0;
    virtual void setScale(float scale, float transition, float ease) = 0;
    virtual float getScale() const = 0;
    virtual void setRot(float rot, float transition, float ease) = 0;
    virtual float getRot() const = 0;
    virtual void setColor(unsigned int rgba, float transition, float ease) = 0;
    virtual unsigned int getColor() const = 0;
    virtual void setGrayscale(float rate, float transition, float ease) = 0;
    virtual float getGrayscale() const = 0;
    virtual void setAsOriginalScale(bool state) = 0;
    virtual bool isAsOriginalScale() const = 0;
    virtual float getState(const char* label) = 0;
    virtual unsigned int countVariables() const = 0;
    virtual const char* getVariableLabelAt(unsigned int index) const = 0;
    virtual unsigned int countVariableFrameAt(unsigned int index) const = 0;
    virtual const char* getVariableFrameLabelAt(unsigned int index, unsigned int frame) const = 0;
    virtual float getVariableFrameValueAt(unsigned int index, unsigned int frame) const = 0;
    virtual void addUserDefinedVariable(const char* label) = 0;
    virtual void setVariable(const char* label, float value, float transition, float ease) = 0;
    virtual float getVariable(const char* label) const = 0;
    virtual void setVariableDiff(const char* module, const char* label, float value, float transition,
                                 float ease) = 0;
    virtual float getVariableDiff(const char* module, const char* label) const = 0;
    virtual void setOuterForce(const char* label, float x, float y, float transition, float ease) = 0;
    virtual void getOuterForce(const char* label, float& x, float& y) const = 0;
    virtual void startWind(float minAngle, float maxAngle, float amplitude, float freqX, float freqY) = 0;
    virtual void stopWind() = 0;
    virtual unsigned int countMainTimelines() const = 0;
    virtual const char* getMainTimelineLabelAt(unsigned int index) const = 0;
    virtual unsigned int countDiffTimelines() const = 0;
    virtual const char* getDiffTimelineLabelAt(unsigned int index) const = 0;
    virtual unsigned int countPlayingTimelines() const = 0;
    virtual const char* getPlayingTimelineLabelAt(unsigned int index) const = 0;
    virtual unsigned int getPlayingTimelineFlagsAt(unsigned int index) const = 0;
    virtual bool isLoopTimeline(const char* label) const = 0;
    virtual float getTimelineTotalFrameCount(const char* label) const = 0;
    virtual void playTimeline(const char* label, unsigned int flags) = 0;
    virtual bool isTimelinePlaying(const char* label) const = 0;
    virtual void stopTimeline(const char* label) = 0;
    virtual void setTimelineBlendRatio(const char* label, float value, float transition, float ease,
                                       bool stopWhenBlendDone) = 0;
    virtual float getTimelineBlendRatio(const char* label) const = 0;
    virtual void fadeInTimeline(const char* label, float transition, float ease) = 0;
    virtual void fadeOutTimeline(const char* label, float transition, float ease) = 0;
    virtual bool isAnimating() const = 0;
    virtual void skip() = 0;
    virtual void pass() = 0;
    virtual void step() = 0;
    virtual void progress(float frames) = 0;
    virtual bool isModified() const = 0;
    virtual void render() = 0;
    virtual void setStereovisionEnabled(bool state) = 0;
    virtual bool getStereovisionEnabled() const = 0;
    virtual void setStereovisionVolume(float volume) = 0;
    virtual float getStereovisionVolume() const = 0;
    virtual void setStereovisionParallaxRatio(float ratio) = 0;
    virtual float getStereovisionParallaxRatio() const = 0;
    virtual void setStereovisionRenderScreen(unsigned int screen) = 0;
    virtual unsigned int getStereovisionRenderScreen() const = 0;
    virtual bool isCharaProfileAvailable() const = 0;
    virtual float getCharaHeight() const = 0;
    virtual unsigned int countCharaProfiles() const = 0;
    virtual const char* getCharaProfileLabelAt(unsigned int index) const = 0;
    virtual float getCharaProfile(const char* label) const = 0;
    virtual void setOuterRot(float rot, float transition, float ease) = 0;
    virtual float getOuterRot() const = 0;
    virtual void startRecordAPILog() = 0;
    virtual void stopRecordAPILog() = 0;
    virtual bool isRecordingAPILog() const = 0;
    virtual void startReplayAPILog() = 0;
    virtual void stopReplayAPILog() = 0;
    virtual bool isReplayingAPILog() const = 0;
    virtual void clearAPILog() = 0;
    virtual const char* getAPILog() const = 0;
    virtual void setAPILog(const char* log) = 0;
    virtual unsigned int getSuitableClearColor() const = 0;
    virtual void initCore() = 0;
    virtual void setBlinkEnabled(bool state) = 0;
    virtual bool getBlinkEnabled() const = 0;
};

class ID3D11Device;
class ID3D11DeviceContext;
class ID3D11RenderTargetView;
class ID3D11DepthStencilView;

class IEmoteDevice {
public:
    // What EmoteCreate is given: the renderer's device and immediate context
    // (borrowed; null on the software renderer), the rest zero. 64 bytes.
    struct InitParam {
        ID3D11Device* device = nullptr;
        ID3D11DeviceContext* context = nullptr;
        void* reserved[6] = {};
    };
    static_assert(sizeof(InitParam) == 64 || sizeof(void*) != 8, "the record is 64 bytes");

    virtual ~IEmoteDevice() = default;  // devices end through Release
    virtual void Release() = 0;
    // Called once with 1 right after creation; what it sets is the library's.
    virtual void Configure(uint32_t value) = 0;
    // A player for a character from its data blocks (count pointers and
    // sizes), with one reference; *player stays null when none can be made.
    // The blocks need to live only during the call.
    virtual void CreatePlayer(uint32_t count, const uint8_t* const* blocks, const int32_t* sizes,
                              IEmotePlayer** player) = 0;
    // Where players render: a render target and its depth-stencil buffer.
    virtual void SetRenderTarget(ID3D11RenderTargetView* target, ID3D11DepthStencilView* depthStencil) = 0;
    // The rectangle players render into; the engine passes 1 as the last value.
    virtual void SetViewRect(float left, float top, float width, float height, float unit) = 0;
};

// A new device that draws with the given device and context; the caller
// releases it.
IEmoteDevice* EmoteCreate(const IEmoteDevice::InitParam& param);
// Tests: EmoteCreate calls create instead of the shipped library; empty
// brings the shipped one back.
void SetEmoteCreate(std::function<IEmoteDevice*(const IEmoteDevice::InitParam&)> create);
const char* EmoteGetSDKVersion();
const char* EmoteGetBuildDateTime();

}  // namespace velmora::platform
