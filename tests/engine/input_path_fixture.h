// A booted game on a real (headless) game window, driven by window-system
// input events that go the whole way: the message layer translates them and
// the engine's input polls them.
#pragma once
#include <SDL.h>

#include "engine_fixture.h"
#include "display/graphics_renderer.h"
#include "stage/stage.h"
#include "graphics/surface.h"
#include "graphics/velmora_layer.h"
#include "platform/cursor.h"
#include "platform/sdl/native_window.h"
#include "platform/sdl/window_events.h"
#include "platform/window_manager.h"
#include "platform/window_placement.h"
#include "shell/game_window.h"
#include "shell/velmora_input.h"

namespace velmora::test {

class InputPathTest : public EngineTest {
protected:
    static constexpr int32_t kWidth = 320, kHeight = 240;
    static constexpr uint32_t kStyle = 0x00CA0000;  // framed, not sizeable

    InputPathTest() {
        CDynamicVariables* settings = CDynamicVariables::GetInstance();
        settings->SetInt("ini.Width", kWidth);
        settings->SetInt("ini.Height", kHeight);
        settings->SetBool("ini.ForceSoftwareRender", true);
    }
    ~InputPathTest() override {
        Focus(false);  // lets every key go for the next test
        m_engine.reset();
    }

    // The window, focused, and the engine on it; false when either failed.
    bool Open() {
        if (m_window.Create(0, 0, kWidth, kHeight, nullptr, "Velmora", "", kStyle, platform::SW_SHOWNORMAL, nullptr))
            return false;
        Focus(true);
        m_engine = std::make_unique<CVelmora>(&m_window);
        return true;
    }
    void Focus(bool gained) {
        if (!m_window.GetHandle()) return;
        platform::testing::PushWindowEvent(m_window.GetHandle(),
                                           gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
        platform::testing::PumpAndDispatch();
    }
    uint32_t WindowId() { return SDL_GetWindowID(platform::GetNativeWindow(m_window.GetHandle())); }

    // One frame as the main loop runs it: the waiting messages, then the engine.
    void Frame() {
        platform::testing::PumpAndDispatch();
        Engine().Update(m_now += 16);
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }
    void PushKey(bool down, SDL_Scancode scancode, SDL_Keycode keycode) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = WindowId();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = keycode;
        SDL_PushEvent(&e);
    }
    void PushButton(bool down, int32_t x, int32_t y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = WindowId();
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    void MoveMouse(int32_t x, int32_t y) {
        platform::POINT point{x, y};
        platform::ClientToScreen(m_window.GetHandle(), &point);
        platform::SetCursorPos(point.x, point.y);
        platform::testing::PumpAndDispatch();
    }
    // A press in one frame and the release in the next, as a player clicks.
    void Click(int32_t x, int32_t y) {
        MoveMouse(x, y);
        PushButton(true, x, y);
        Frame();
        PushButton(false, x, y);
        Frame();
    }
    void Tap(SDL_Scancode scancode, SDL_Keycode keycode) {
        PushKey(true, scancode, keycode);
        Frame();
        PushKey(false, scancode, keycode);
        Frame();
    }
    // A shown, opaque 40 x 30 layer at (x, y) under the stage's root.
    std::shared_ptr<CVelmoraLayer> AddButton(const std::string& name, float x, float y) {
        CStage& stage = Engine().GetStage();
        auto surface = std::make_shared<CSurface>();
        EXPECT_FALSE(surface->Create(40, 30, kFormatAlpha, 0));
        surface->Fill(0xFF808080u);
        std::shared_ptr<ILayer> image = stage.GetRenderer()->CreateLayer();
        image->SetSurface(surface);
        auto layer = std::make_shared<CVelmoraLayer>(stage.GetRenderer(), stage.GetSurfaceManager(), image);
        layer->SetX(x);
        layer->SetY(y);
        layer->SetVisible(true);
        stage.GetRootLayer()->SetChild(name, layer);
        stage.GetRootLayer()->Flip();
        return layer;
    }

    CGameWindow m_window;
    uint32_t m_now = 1000;
};

}  // namespace velmora::test
