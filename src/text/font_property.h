// The text style of a message layer as the script side keeps it: the engine
// holds a default one and one per message-layer set.
#pragma once
#include "text/text_layer.h"

namespace velmora {

class CFontProperty : public CTextLayer::CProperty {};

}  // namespace velmora
