// One character-reveal tween: a glyph or block driven between its resting
// value and a shifted one by the process-wide tween registry.
#pragma once
#include <cstdint>

#include "text/text_layer.h"

namespace velmora {

// param 0 x, 1 y, 2 alpha, 3 x scale, 4 y scale, 5 rotation; any other makes
// nothing and gives kNoTween. rest is the pose's value, never the
// target's, which an earlier record may already have moved. An in-tween (out
// false) sets the target to rest + diff at once and brings it back to rest;
// an out-tween leaves rest for rest + diff. time and delay in ms. The target
// must outlive the tween or finish it first. The registered id.
uint32_t MakeRevealTween(IDisplayObject& target, const CTextLayer::CRestingPose& pose, int32_t param, int32_t ease,
                         float diff, int32_t time, int32_t delay, int32_t yoyo, bool out);

}  // namespace velmora
