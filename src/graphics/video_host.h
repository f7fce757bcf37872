// What a full-window movie needs from the program around it: the game window
// it draws on and whose messages drive it, and the sound players' volume
// scale for its soundtrack. The window and the sound live in libraries beside
// this one, so the stage hands them in through this interface.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/window_types.h"

namespace velmora {

class IVideoHost {
public:
    // As the game window's listeners: false ends the message with result.
    using Listener = std::function<bool(platform::HWND window, uint32_t message, platform::WPARAM wParam,
                                        platform::LPARAM lParam, platform::LRESULT& result)>;

    virtual ~IVideoHost() = default;
    virtual platform::HWND GetHandle() const = 0;
    virtual void AddListener(const void* key, Listener listener) = 0;  // replaces one of the same key
    virtual void RemoveListener(const void* key) = 0;
    // A volume 0..1000 in the sound device's hundredths of a decibel.
    virtual int32_t VolumeToDecibels(int32_t volume) const = 0;
};

}  // namespace velmora
