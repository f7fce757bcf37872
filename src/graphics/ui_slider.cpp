// The slider widget: set-up from the slider tag's parameters, dragging and drawing.
#include "graphics/ui_slider.h"

#include <algorithm>
#include <cmath>

#include "display/layer.h"
#include "display/graphics_renderer.h"
#include "graphics/image_loaders.h"
#include "graphics/surface.h"
#include "resources/float_to_int.h"
#include "resources/input_query.h"

namespace velmora {
namespace {

enum : int { kLeftButton = 1 };  // the input code of the left mouse button

// The value under key when it is there with type T, else null.
template <typename T>
const T* FindParameter(const CUISlider::Parameters& parameters, const char* key) {
    const auto found = parameters.find(key);
    return found != parameters.end() ? std::any_cast<T>(&found->second) : nullptr;
}

}  // namespace

CUISlider::CUISlider(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CImageLoaders> imageLoaders)
    : m_renderer(std::move(renderer)), m_imageLoaders(std::move(imageLoaders)) {
    if (m_renderer) {
        m_background = m_renderer->CreateLayer();
        m_knob = m_renderer->CreateLayer();
    }
}

CUISlider::~CUISlider() = default;

std::unique_ptr<IDisplayObject> CUISlider::Clone(bool deep) {
    if (!deep) return std::make_unique<CUISlider>(m_renderer, m_imageLoaders);
    return std::unique_ptr<CUISlider>(new CUISlider(*this));
}

bool CUISlider::Init(const Parameters& parameters) {
    bool vertical = false;  // only the presence of "width" or "height" counts
    if (parameters.count("width") == 0) {
        if (parameters.count("height") == 0) return true;
        vertical = true;
    }
    // A value of another type than the slider tag gives is refused like a
    // missing one, instead of throwing out of the tag's handler.
    const auto* x = FindParameter<float>(parameters, "x");
    const auto* y = FindParameter<float>(parameters, "y");
    const auto* backgroundPath = FindParameter<std::string>(parameters, "background_path");
    const auto* controllerPath = FindParameter<std::string>(parameters, "controller_path");
    const auto* varMin = FindParameter<int32_t>(parameters, "var_min");
    const auto* varMax = FindParameter<int32_t>(parameters, "var_max");
    const auto* varNow = FindParameter<int32_t>(parameters, "var_now");
    const auto* onSlide = FindParameter<SlideFunction>(parameters, "onslide");
    if (!x || !y || !backgroundPath || !controllerPath || !varMin || !varMax || !varNow || !onSlide) return true;
    if (!m_background || !m_knob || !m_imageLoaders) return true;

    const std::shared_ptr<ISurface> track = m_renderer->CreateSurface();
    if (!track || m_imageLoaders->LoadFile(track, *backgroundPath, EImageUse::kPicture)) return true;
    const std::shared_ptr<ISurface> knob = m_renderer->CreateSurface();
    if (!knob || m_imageLoaders->LoadFile(knob, *controllerPath, EImageUse::kPicture)) return true;
    const int trackLength = vertical ? track->GetHeight() - knob->GetHeight() : track->GetWidth() - knob->GetWidth();
    if (trackLength <= 0) return true;  // a knob as long as the track could not move: every value would divide by 0

    m_vertical = vertical;
    m_trackLength = static_cast<float>(trackLength);
    m_varMin = *varMin;
    m_range = int64_t{*varMax} - *varMin;  // 33 bits for the widest range
    m_onSlide = *onSlide;
    m_dragging = false;
    m_background->SetSurface(track);
    m_background->SetX(*x);
    m_background->SetY(*y);
    m_knob->SetSurface(knob);
    // With no range (var_min equal to var_max) the knob rests at the track's start.
    const float offset = m_range == 0 ? 0.0f
                                      : static_cast<float>(int64_t{*varNow} - m_varMin) * m_trackLength /
                                            static_cast<float>(m_range);
    m_knob->SetX(vertical ? *x : *x + offset);
    m_knob->SetY(vertical ? *y + offset : *y);
    return false;
}

// The value is counted from 0, not from var_min: scripts written for the
// slider as it has always behaved count on that.
int CUISlider::ValueAt(float position) const {
    if (m_range == 0) return 0;
    const float bg = m_vertical ? m_background->GetY() : m_background->GetX();
    const float value = std::trunc(static_cast<float>(m_range) * (position - bg) / m_trackLength);
    // Within 0..range, which float rounding may overshoot; a range wider than
    // an int (var_min -2147483648, var_max 2147483647) saturates at its ends.
    return SaturateToInt32(std::clamp<double>(value, std::min<int64_t>(0, m_range), std::max<int64_t>(0, m_range)));
}

void CUISlider::OnUpdate(const CMatrix2D& world, float, uint32_t) {
    IInputQuery* input = GetCurrentInput();
    if (!(m_trackLength > 0.0f) || !input) return;  // not set up, or no input to follow
    if (!input->IsDown(kLeftButton)) {
        m_dragging = false;
        return;
    }
    const FloatPoint pointer = input->GetMousePosition();
    if (pointer.GetX() == -1.0f && pointer.GetY() == -1.0f) return;  // the pointer is not over the game
    // The centre of the pointer's pixel in the slider's space.
    const FloatPoint local = CMatrix2D::InverseOf(world).TransformPoint(std::floor(pointer.GetX()) + 0.5f,
                                                                        std::floor(pointer.GetY()) + 0.5f);
    // The pointer holds the knob by its centre.
    const float half = (m_vertical ? m_knob->GetHeight() : m_knob->GetWidth()) / 2.0f;
    const float p = (m_vertical ? local.GetY() : local.GetX()) - half;
    if (m_dragging) {
        if (p != m_lastPointer) MoveKnob(p);
        return;
    }
    if (!input->IsPressed(kLeftButton)) return;  // a button already held when the pointer came is no press
    // The knob may stand out of the track: its own picture takes the pointer
    // too. Edges are the pixels' own.
    const auto holds = [&local](ILayer& layer) {
        return layer.GetX() <= local.GetX() && local.GetX() < layer.GetX() + layer.GetWidth() &&
               layer.GetY() <= local.GetY() && local.GetY() < layer.GetY() + layer.GetHeight();
    };
    if (holds(*m_knob) || holds(*m_background)) {
        // The knob comes to the pointer in this pass: a press released
        // before the next frame still sets the value.
        m_dragging = true;
        MoveKnob(p);
    }
}

void CUISlider::MoveKnob(float p) {
    m_lastPointer = p;
    const float bg = m_vertical ? m_background->GetY() : m_background->GetX();
    const float end = bg + m_trackLength;
    const float position = bg <= p && p < end ? p : p < bg ? bg : end;
    if (m_vertical) {
        m_knob->SetY(position);
    } else {
        m_knob->SetX(position);
    }
    if (m_onSlide) m_onSlide(ValueAt(position));
}

void CUISlider::Draw(const CMatrix2D& world, float alpha, uint32_t) {
    if (!m_background || !m_knob) return;
    m_background->Render(world, alpha);
    m_knob->Render(world, alpha);
}

// The slider draws its two layers itself: their changes are its own.
uint32_t CUISlider::GetChangeFlags() {
    uint32_t bits = CDisplayObject::GetChangeFlags();
    if (!ShowsContent(*this)) return bits;
    if (m_background) bits |= m_background->GetChangeFlags();
    if (m_knob) bits |= m_knob->GetChangeFlags();
    return bits;
}

void CUISlider::ClearChangeFlags() {
    CDisplayObject::ClearChangeFlags();
    if (m_background) m_background->ClearChangeFlags();
    if (m_knob) m_knob->ClearChangeFlags();
}

}  // namespace velmora
