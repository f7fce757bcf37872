// The slider widget: a track image and a knob that the player drags along one
// axis; each move reports the knob's new value to a function.
#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "display/display_object.h"

namespace velmora {

class CImageLoaders;
class IGraphicsRenderer;
class ILayer;

class CUISlider : public CDisplayObject {
public:
    using Parameters = std::map<std::string, std::any>;
    using SlideFunction = std::function<void(int)>;

    // Makes the track and knob layers on renderer; images load through imageLoaders.
    CUISlider(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CImageLoaders> imageLoaders);
    ~CUISlider() override;

    // Deep copies the display properties and the slider's state; the two layers are shared.
    std::unique_ptr<IDisplayObject> Clone(bool deep) override;
    // "width" present: horizontal, else "height": vertical. Needs "x", "y"
    // (float), "background_path", "controller_path" (text), "var_min",
    // "var_max", "var_now" (int32_t) and "onslide" (SlideFunction); the knob
    // is placed at var_now. True on failure: a key missing or of another
    // type, an image that does not load, or a knob that leaves the track no
    // room to move.
    [[nodiscard]] virtual bool Init(const Parameters& parameters);
    // Drags the knob with the left button of the current input object: a
    // press on the track or the knob brings the knob's centre to the pointer at once.
    void OnUpdate(const CMatrix2D& world, float alpha, uint32_t bits) override;
    void Draw(const CMatrix2D& world, float alpha, uint32_t bits) override;  // track, then knob
    // Own bits and, while shown, those of the track and the knob, which no tree holds.
    uint32_t GetChangeFlags() override;
    void ClearChangeFlags() override;

    const std::shared_ptr<ILayer>& GetBackground() const { return m_background; }
    const std::shared_ptr<ILayer>& GetKnob() const { return m_knob; }
    bool IsVertical() const { return m_vertical; }
    float GetTrackLength() const { return m_trackLength; }  // 0 until Init succeeds

private:
    CUISlider(const CUISlider&) = default;  // Clone's
    // The value of a knob at position (along the axis), 0..range held to an int.
    int ValueAt(float position) const;
    // The knob's place along the axis for a pointer at p there, clamped to
    // the track, and its value to onSlide.
    void MoveKnob(float p);

    std::shared_ptr<IGraphicsRenderer> m_renderer;
    std::shared_ptr<CImageLoaders> m_imageLoaders;
    bool m_vertical = false;
    std::shared_ptr<ILayer> m_background, m_knob;
    float m_trackLength = 0.0f;  // how far the knob can travel, in pixels
    int32_t m_varMin = 0;
    int64_t m_range = 0;         // var_max - var_min, which an int32_t does not always hold
    SlideFunction m_onSlide;
    bool m_dragging = false;
    float m_lastPointer = 0.0f;  // the last pointer coordinate along the axis while dragging
};

}  // namespace velmora
