// A stage on a window-less renderer of any size, with the settings it reads
// and a current input object whose pointer it maps.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "stage/memory_renderer.h"
#include "stage/stage.h"
#include "graphics/velmora_layer.h"
#include "resources/dynamic_variables.h"
#include "shell/input_base.h"

namespace velmora {

class StageTest : public testing::Test {
protected:
    StageTest() { SetCurrentInput(&m_input); }
    ~StageTest() override {
        m_stage.reset();
        CDynamicVariables::DeleteInstance();
    }

    CStage& MakeStage(int rendererWidth, int rendererHeight, int logicalWidth, int logicalHeight,
                      bool sideCut = false, int powerSaving = 0) {
        CDynamicVariables& settings = *CDynamicVariables::GetInstance();
        settings.SetInt("ini.Width", logicalWidth);
        settings.SetInt("ini.Height", logicalHeight);
        settings.SetBool("ini.SideCut", sideCut);
        settings.SetInt("ini.PowerSaving", powerSaving);
        m_renderer = std::make_shared<CMemoryRenderer>(rendererWidth, rendererHeight);
        m_stage = std::make_unique<CStage>(nullptr, m_renderer);
        return *m_stage;
    }

    static std::shared_ptr<CSurface> Filled(int width, int height, int format, uint32_t value) {
        auto surface = std::make_shared<CSurface>();
        if (surface->Create(width, height, format, 0)) std::abort();
        surface->Fill(value);
        return surface;
    }

    // A script layer showing the surface at (0, 0).
    std::shared_ptr<CVelmoraLayer> ImageOf(const std::shared_ptr<ISurface>& surface) {
        std::shared_ptr<ILayer> layer = m_renderer->CreateLayer();
        layer->SetSurface(surface);
        return std::make_shared<CVelmoraLayer>(m_renderer, m_stage->GetSurfaceManager(), layer);
    }

    // One frame as the main loop runs it.
    void Frame() {
        m_stage->Update();
        m_stage->Render();
    }

    uint32_t ScreenPixel(int x, int y) { return m_renderer->GetPixel(IntPoint(x, y)) & 0xFFFFFFu; }

    // Whether each colour channel of the pixel is within 2 of the expected
    // 0xRRGGBB: blending and resampling round by a step or two.
    static testing::AssertionResult Near(uint32_t pixel, uint32_t expected) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = static_cast<int>(pixel >> shift & 0xFF), b = static_cast<int>(expected >> shift & 0xFF);
            if (a - b > 2 || b - a > 2) {
                return testing::AssertionFailure() << std::hex << (pixel & 0xFFFFFFu) << " is not near " << expected;
            }
        }
        return testing::AssertionSuccess();
    }

    CInputBase m_input;
    std::shared_ptr<CMemoryRenderer> m_renderer;
    std::unique_ptr<CStage> m_stage;
};

}  // namespace velmora
