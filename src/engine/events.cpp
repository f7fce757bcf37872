// Events: raising them from their sources, the queue of events that wait for
// a state that takes them, and dispatching an event block.
#include <algorithm>

#include "graphics/velmora_layer.h"
#include "lua/lua.h"
#include "engine/velmora.h"
#include "script/velmora_variables.h"
#include "stage/stage.h"

namespace velmora {

namespace {
bool Has(const CScriptBlock& block, const char* key) { return block.GetAttributes().count(key) != 0; }

// Whether a tween moves the node at path or one above it: it may be on its way in.
bool IsMoving(CVelmoraLayer& root, const CVelmoraLayer::NameMap& nodes, const std::string& path) {
    if (root.IsTweened()) return true;
    for (size_t dot = path.find('.'); ; dot = path.find('.', dot + 1)) {
        const auto node = nodes.find(path.substr(0, dot));
        if (node != nodes.end() && node->second->IsTweened()) return true;
        if (dot == std::string::npos) return false;
    }
}
}  // namespace

// A button placed where no pointer goes (top=620 in a game 600 high) leaves
// a stop with no way on and says nothing: its area is taken as the layer
// stands now, through every transform above it.
void CVelmora::ReportUnclickableLayers(const CScriptBlock& stop) {
    static constexpr char kOutside[] =
        "the layer \"%s\" takes clicks, but lies wholly outside the screen of %d x %d (at %.0f,%.0f to %.0f,%.0f), "
        "so no click reaches it";
    if (m_stage->GetWidth() <= 0 || m_stage->GetHeight() <= 0) return;  // no screen yet
    const std::shared_ptr<CVelmoraLayer>& root = m_stage->GetRootLayer();
    CVelmoraLayer::NameMap nodes;
    root->CollectChildren(nodes);
    const auto width = static_cast<float>(m_stage->GetWidth()), height = static_cast<float>(m_stage->GetHeight());
    std::map<std::string, std::weak_ptr<CVelmoraLayer>> outside;
    for (const auto& [path, node] : nodes) {
        if (node->GetKind() != CLayerSet::kSingleLayer || node->GetDraggable()) continue;  // a dragged layer takes no click
        if (!node->GetHandler(ILayer::kEventClick) || !node->IsHandlerEnabled(ILayer::kEventClick)) continue;
        if (root->Reaches(path, false) != CLayerSet::Reach::kReached || IsMoving(*root, nodes, path)) continue;
        const std::vector<FloatPolygon> outlines = root->CurrentOutlines(path);
        if (outlines.empty() || outlines.front().empty()) continue;
        float left = outlines.front().front().GetX(), right = left;
        float top = outlines.front().front().GetY(), bottom = top;
        for (const FloatPoint& corner : outlines.front()) {
            left = std::min(left, corner.GetX()), right = std::max(right, corner.GetX());
            top = std::min(top, corner.GetY()), bottom = std::max(bottom, corner.GetY());
        }
        if (right >= 0.0f && bottom >= 0.0f && left < width && top < height) continue;  // the corners are its first and last pixels
        outside[path] = node;
        const auto named = m_unclickableLayers.find(path);
        if (named == m_unclickableLayers.end() || named->second.lock() != node)
            ReportScriptError(2, stop, kOutside, path.c_str(), m_stage->GetWidth(), m_stage->GetHeight(), left, top,
                              right, bottom);
    }
    m_unclickableLayers = std::move(outside);
}

void CVelmora::RaiseEvent(ILayer::EVENT_TYPE kind, bool force, const CScriptBlock& block) {
    if (m_avoid) return;
    // One unforced click and one unforced rollover per frame: the top-most layer takes it.
    if (!force && kind == ILayer::kEventClick) {
        if (m_clickEvent) return;
        m_clickEvent = true;
    }
    if (!force && kind == ILayer::kEventRollover) {
        if (m_rolloverEvent) return;
        m_rolloverEvent = true;
    }
    switch (m_caret.m_status) {
    case kStateRun:
    case kStateClickWait:
    case kStateStopped:
    case kStateWait:
        (void)DispatchEvent(block);
        break;
    default:
        m_queuedEvents.push_back(block);  // dispatched when the previous state comes back
        break;
    }
}

bool CVelmora::DispatchEvent(const CScriptBlock& block) {
    const std::string& name = block.GetName();
    if (name.empty()) return true;

    int32_t filtered = 0;
    if (m_lua->CallEventFilter(block, filtered))
        Log(1, "[Lua] EventFilter %s: %s", name.c_str(), m_lua->m_response.c_str());
    else if (filtered != 0)
        return filtered == 2;  // 2: let the event pass as unhandled; others: Lua took it

    const bool hasHandler = Has(block, "handler");
    const std::string origin = hasHandler ? ErrorPosition(block) : std::string();  // before the jump moves the caret
    const bool jumps = Has(block, "file") || Has(block, "label");
    const bool calls = jumps ? Has(block, "call") && block.GetAttribute("call") != "0" : hasHandler;
    if (calls && IsCallStackFull()) {
        ReportCallsTooDeep(block);
        return true;
    }
    if (!jumps) {
        if (!hasHandler) return false;
        // The handler alone runs as a subroutine and returns to what the event interrupted.
        m_callStack.push_back(m_caret);
        m_caret = CCaret();
        HideGlyph();
        if (m_inRightClick) ++m_rightClickDepth;
        m_variables->PushLocalScope();
    } else {
        const std::string& file = block.GetAttribute("file");
        const std::string& label = block.GetAttribute("label");
        if (calls ? Call(file, label) : Jump(file, label)) {
            ReportPlaceNotFound(block, file, label);
            return true;
        }
    }
    if (hasHandler) {
        CScriptBlock handler(block.GetAttribute("handler"));
        handler.SetAttributes(block.GetAttributes());
        handler.SetOrigin(origin);  // its mistakes are told at the tag that set the event
        m_caret.m_pendingTags.push_back(std::move(handler));  // before any block of the target
    }
    return false;
}

}  // namespace velmora
