// What the layer tags share: turning a layer id into a node or a message
// layer, making image layers, and keeping the layer record.
#pragma once
#include <memory>
#include <string>

namespace velmora {

class CLinkableTextLayer;
class CSaveData;
class CScriptBlock;
class CStage;
class CVelmoraLayer;
class ILayer;
class ISurface;

constexpr char kLayerNotFound[] = "指定されたレイヤーが見つかりません。";

// The node at a dotted path below the stage's root; null when none.
std::shared_ptr<CVelmoraLayer> FindLayerNode(CStage& stage, const std::string& id);
// As FindLayerNode, and the root itself for "!" when no layer has that name.
std::shared_ptr<CVelmoraLayer> FindLayerOrRoot(CStage& stage, const std::string& id);
// The text layer of the message layer that "~name" names; null for any other id.
std::shared_ptr<CLinkableTextLayer> FindMessageLayer(CStage& stage, const std::string& id);

// A new image layer of the stage's renderer showing picture through mask
// (may be null), anchored at its centre so that rotation and scale turn
// about it. A mask the layer does not take is given back to the manager.
std::shared_ptr<ILayer> MakeImageLayer(CStage& stage, std::shared_ptr<ISurface> picture, std::shared_ptr<ISurface> mask);
// Wraps page in a new node and puts it at id, replacing what was there.
// True when id lies below a single layer, which holds no children.
[[nodiscard]] bool PutLayerNode(CStage& stage, const std::string& id, std::shared_ptr<ILayer> page);

// Merges a property tag into the newest recorded tag of its name under its
// "id", or appends it: an id's record keeps one "lyprop" with the latest
// value of every property.
void RecordLayerTag(CSaveData& saveData, const CScriptBlock& tag);

}  // namespace velmora
