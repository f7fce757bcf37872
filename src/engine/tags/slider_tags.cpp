// Slider widgets over every layer: "slider" ties one to an integer variable,
// "uidel" takes a widget away. Neither is recorded: a load shows none.
#include <memory>

#include "stage/stage.h"
#include "graphics/ui_slider.h"
#include "engine/velmora.h"
#include "script/velmora_variables.h"
#include "engine/tags/tag_attributes.h"
#include "engine/tags/tag_table.h"

namespace velmora {

namespace {
const TagEntry kSliderTags[] = {
    {"slider", &CVelmora::TagSlider, "id x y width height background_path controller_path var_min var_max var_name"},
    {"uidel", &CVelmora::TagUidel, "id"},
};

constexpr char kBadParameters[] = "パラメータが不足しているか、間違っています。";
}  // namespace

TagTable SliderTags() { return kSliderTags; }

void CVelmora::TagSlider(CScriptBlock& tag, bool /*replay*/) {
    const std::string id = ReadAttribute(tag, "id");
    const std::string variable = ReadAttribute(tag, "var_name");
    CUISlider::Parameters parameters;
    parameters["x"] = static_cast<float>(ReadFloat(tag, "x"));
    parameters["y"] = static_cast<float>(ReadFloat(tag, "y"));
    // "width" makes a horizontal slider, else "height" a vertical one: only their presence counts.
    if (HasAttribute(tag, "width")) parameters["width"] = ReadInteger(tag, "width");
    if (HasAttribute(tag, "height")) parameters["height"] = ReadInteger(tag, "height");
    parameters["background_path"] = ReadAttribute(tag, "background_path");
    parameters["controller_path"] = ReadAttribute(tag, "controller_path");
    parameters["var_min"] = ReadInteger(tag, "var_min");
    parameters["var_max"] = ReadInteger(tag, "var_max");
    parameters["var_now"] = m_variables->GetInt(variable);  // 0, and nothing made, when it does not exist
    parameters["onslide"] = CUISlider::SlideFunction([this, variable](int value) {
        m_variables->SetInt(variable, value);
    });

    auto slider = std::make_shared<CUISlider>(m_stage->GetRenderer(), m_stage->GetImageLoaders());
    if (slider->Init(parameters)) return ReportScriptError(1, tag, kBadParameters);
    m_stage->GetWidgets()[id] = std::move(slider);  // a widget under that id goes
}

void CVelmora::TagUidel(CScriptBlock& tag, bool /*replay*/) { m_stage->GetWidgets().erase(ReadAttribute(tag, "id")); }

}  // namespace velmora
