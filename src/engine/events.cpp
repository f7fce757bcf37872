// Events: raising them from their sources, the queue of events that wait for
// a state that takes them, and dispatching an event block.
#include "lua/lua.h"
#include "engine/velmora.h"
#include "script/velmora_variables.h"

namespace velmora {

namespace {
bool Has(const CScriptBlock& block, const char* key) { return block.GetAttributes().count(key) != 0; }
}  // namespace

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
