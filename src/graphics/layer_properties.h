// Layer properties in script units, from a tag's attributes and back into
// script variables: alpha 0..255, scale in percent, rotation in degrees,
// colours 0xRRGGBB, flags "0" or anything else.
#pragma once
#include <memory>
#include <string>

#include "resources/script_block.h"

namespace velmora {

class CVariables;
class ILayer;

// The attributes SetLayerPropertiesFromTag reads, as a tag's attribute list
// (it also reads the attributes that "shaderconstant" names).
#define VELMORA_LAYER_PROPERTY_ATTRIBUTES                                                          \
    "left top alpha anchorx anchory xscale yscale rotate reversex:switch reversey:switch visible:switch clip " \
    "layermode negative:switch grayscale:switch colormultiply:color shader shaderconstant"

// Applies every attribute that the tag has, in a fixed order; absent ones
// leave their property alone. Nothing is reported: numbers that do not parse
// count as 0, and a "clip" without 4 fields or an unknown "layermode" is ignored.
void SetLayerPropertiesFromTag(const std::shared_ptr<ILayer>& layer, const CScriptBlock::Attributes& attributes);

// Writes the layer's properties as the variables prefix + "left", prefix +
// "alpha", ... (prefix normally ends in "."): integers truncated toward zero,
// floats in texts as "%.9g".
void GetLayerInfo(const std::shared_ptr<ILayer>& layer, CVariables& variables, const std::string& prefix);

}  // namespace velmora
