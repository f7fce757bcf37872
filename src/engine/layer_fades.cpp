// Layers that fade in and out with the message window and the back-log.
#include "display/tween.h"
#include "display/tween_registry.h"
#include "graphics/velmora_layer.h"
#include "engine/velmora.h"

namespace velmora {

namespace {
constexpr int kFadeTime = 1000;  // ms

// A float tween of the layer's alpha, kept by the layer so that the next fade finishes it first.
void FadeAlpha(const std::shared_ptr<CVelmoraLayer>& layer, float from, float to) {
    std::weak_ptr<CVelmoraLayer> weak = layer;  // the layer may go before its tween
    auto setter = [weak](float alpha) {
        if (auto held = weak.lock()) held->SetAlpha(alpha);
    };
    layer->AddTween(RegisterTween(std::make_unique<TTween<float>>(setter, from, to, kFadeTime)));
}
}  // namespace

void CVelmora::ShowLayerByName(const std::string& name) {
    const auto layer = std::dynamic_pointer_cast<CVelmoraLayer>(FindStageLayer(name));
    if (!layer) return;
    layer->FinishTweens();
    layer->SetAlpha(0.0f);
    layer->SetVisible(true);
    FadeAlpha(layer, 0.0f, layer->TakeShownAlpha());
}

void CVelmora::HideLayerByName(const std::string& name) {
    const auto layer = std::dynamic_pointer_cast<CVelmoraLayer>(FindStageLayer(name));
    if (!layer) return;
    layer->FinishTweens();
    layer->KeepHiddenAlpha();
    FadeAlpha(layer, layer->GetAlpha(), 0.0f);  // stays visible at alpha 0
}

}  // namespace velmora
