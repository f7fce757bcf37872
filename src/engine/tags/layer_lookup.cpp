// Layer ids to nodes and message layers, image layers for the layer tags,
// and the merging record of property tags.
#include "engine/tags/layer_lookup.h"

#include "display/layer.h"
#include "display/graphics_renderer.h"
#include "stage/stage.h"
#include "graphics/surface.h"
#include "graphics/surface_manager.h"
#include "graphics/velmora_layer.h"
#include "save/save_data.h"
#include "text/text_layer.h"

namespace velmora {

std::shared_ptr<CVelmoraLayer> FindLayerNode(CStage& stage, const std::string& id) {
    return std::dynamic_pointer_cast<CVelmoraLayer>(stage.GetRootLayer()->FindLayer(id));
}

std::shared_ptr<CVelmoraLayer> FindLayerOrRoot(CStage& stage, const std::string& id) {
    if (auto node = FindLayerNode(stage, id)) return node;
    return id == "!" ? stage.GetRootLayer() : nullptr;
}

std::shared_ptr<CLinkableTextLayer> FindMessageLayer(CStage& stage, const std::string& id) {
    if (id.empty() || id[0] != '~') return nullptr;
    const auto found = stage.GetTextLayerSets().find(id.substr(1));
    return found == stage.GetTextLayerSets().end() ? nullptr : found->second.textLayer;
}

std::shared_ptr<ILayer> MakeImageLayer(CStage& stage, std::shared_ptr<ISurface> picture, std::shared_ptr<ISurface> mask) {
    std::shared_ptr<ILayer> layer = stage.GetRenderer()->CreateLayer();
    layer->SetSurface(std::move(picture));
    if (mask) {
        layer->SetMask(mask);
        // The node gives back only what its layer holds: a mask of another size would stay taken for ever.
        if (layer->GetMask() != mask) stage.GetSurfaceManager()->Release(mask.get());
    }
    layer->SetAnchorX(layer->GetWidth() * 0.5f);
    layer->SetAnchorY(layer->GetHeight() * 0.5f);
    return layer;
}

bool PutLayerNode(CStage& stage, const std::string& id, std::shared_ptr<ILayer> page) {
    const auto node = std::make_shared<CVelmoraLayer>(stage.GetRenderer(), stage.GetSurfaceManager(), std::move(page));
    stage.GetRootLayer()->SetChild(id, node);
    return stage.GetRootLayer()->FindLayer(id) != node;
}

void RecordLayerTag(CSaveData& saveData, const CScriptBlock& tag) { saveData.RecordBlockById(tag, {}); }

}  // namespace velmora
