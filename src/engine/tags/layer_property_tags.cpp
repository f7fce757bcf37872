// Changing a layer in place: "lyprop" sets its display properties on the
// page the next flip shows and its pointer, drag and mask settings on the
// node; "lydrag" starts dragging it by program.
#include <vector>

#include "graphics/layer_properties.h"
#include "stage/stage.h"
#include "graphics/surface.h"
#include "graphics/surface_manager.h"
#include "graphics/velmora_layer.h"
#include "resources/string_helpers.h"
#include "engine/velmora.h"
#include "engine/tags/layer_lookup.h"
#include "engine/tags/tag_attributes.h"
#include "engine/tags/tag_table.h"

namespace velmora {

namespace {
const TagEntry kLayerPropertyTags[] = {
    {"lyprop", &CVelmora::TagLyprop,
     "id " VELMORA_LAYER_PROPERTY_ATTRIBUTES
     " shadertexture clickablethreshold draggable:switch dragarea intermediate_render:switch intermediate_render_mask"},
    {"lydrag", &CVelmora::TagLydrag, "id"},
};

// The pictures of the layers that the attributes named in "shadertexture"
// name, in the list's order; names without an attribute, or whose layer has
// no picture, are left out.
ILayer::SurfaceList ReadShaderTextures(CScriptBlock& tag, CStage& stage, int32_t charset) {
    ILayer::SurfaceList textures;
    for (const std::string& name : ReadList(tag, "shadertexture", charset)) {
        if (!HasAttribute(tag, name)) continue;
        const auto layer = FindLayerNode(stage, ReadAttribute(tag, name));
        if (layer && layer->GetSurface()) textures.push_back(layer->GetSurface());
    }
    return textures;
}

// "x1,y1,x2,y2" ("\" escapes a comma): a rectangle with its right and bottom
// included; any other number of fields changes nothing.
void ApplyDragArea(CVelmoraLayer& node, const std::string& text, int32_t charset) {
    std::vector<std::string> fields;
    SplitString(text.c_str(), fields, ",", "\\", charset);
    if (fields.size() != 4) return;
    const float x1 = static_cast<float>(ToFloat(fields[0]));
    const float y1 = static_cast<float>(ToFloat(fields[1]));
    const float x2 = static_cast<float>(ToFloat(fields[2]));
    const float y2 = static_cast<float>(ToFloat(fields[3]));
    node.SetDragArea(FloatRect(x1, y1, x2 - x1 + 1, y2 - y1 + 1));
}

// Any value but "0" composes the group into one image; "1" makes that image
// keep its alpha, "2" makes it opaque, and other values keep the format.
void ApplyIntermediateRender(CVelmoraLayer& node, const std::string& value) {
    node.SetIntermediateRender(ToBool(value));
    if (value == "1") node.SetIntermediateRenderMode(kFormatAlpha);
    if (value == "2") node.SetIntermediateRenderMode(kFormatOpaque);
}

// The node keeps one use of its mask, which it gives back when it goes: a
// mask it replaces, or one it does not take, is given back now.
void ApplyMask(CVelmoraLayer& node, CSurfaceManager& surfaces, const std::string& name) {
    const std::shared_ptr<ISurface> old = node.GetMask();
    const std::shared_ptr<ISurface> mask = surfaces.GetMask(name);
    node.SetMask(mask);
    const std::shared_ptr<ISurface> held = node.GetMask();
    if (mask && held != mask) surfaces.Release(mask.get());
    if (old && held != old) surfaces.Release(old.get());
}
}  // namespace

TagTable LayerPropertyTags() { return kLayerPropertyTags; }

void CVelmora::TagLyprop(CScriptBlock& tag, bool replay) {
    const std::string id = ReadAttribute(tag, "id");
    if (const auto node = FindLayerOrRoot(*m_stage, id)) {
        node->SetProperties(tag.GetAttributes());
        if (HasAttribute(tag, "shadertexture")) node->SetShaderTextures(ReadShaderTextures(tag, *m_stage, m_charset));
        if (HasAttribute(tag, "clickablethreshold")) node->SetClickableThreshold(ReadInteger(tag, "clickablethreshold"));
        if (HasAttribute(tag, "draggable")) node->SetDraggable(ReadBool(tag, "draggable"));
        if (HasAttribute(tag, "dragarea")) ApplyDragArea(*node, ReadAttribute(tag, "dragarea"), m_charset);
        if (HasAttribute(tag, "intermediate_render"))
            ApplyIntermediateRender(*node, ReadAttribute(tag, "intermediate_render"));
        if (HasAttribute(tag, "intermediate_render_mask"))
            ApplyMask(*node, *m_stage->GetSurfaceManager(), ReadAttribute(tag, "intermediate_render_mask"));
        if (HasAttribute(tag, "alpha")) node->SetPropertyAlpha(static_cast<float>(ReadFloat(tag, "alpha") / 255));
    } else if (const auto text = FindMessageLayer(*m_stage, id)) {
        SetLayerPropertiesFromTag(text, tag.GetAttributes());  // a message layer shows changes at once
    } else {
        return ReportScriptError(1, tag, kLayerNotFound);
    }
    if (!replay) RecordLayerTag(*m_saveData, tag);
}

void CVelmora::TagLydrag(CScriptBlock& tag, bool) {
    const auto node = FindLayerNode(*m_stage, ReadAttribute(tag, "id"));
    if (!node) return ReportScriptError(1, tag, kLayerNotFound);
    node->BeginDrag();
}

}  // namespace velmora
