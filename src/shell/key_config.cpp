// Bindings of key actions and the queries over them.
#include "shell/key_config.h"

#include "shell/input_base.h"

namespace velmora {

void CKeyConfig::AddBinding(int32_t action, int32_t code) {
    // Wheel codes go to the flags, not the code set, so Ask checks them first.
    if (code == CInputBase::kWheelUp) {
        m_wheelUp[action] = true;
    } else if (code == CInputBase::kWheelDown) {
        m_wheelDown[action] = true;
    } else {
        m_keyCodes[action].insert(code);
    }
}

void CKeyConfig::ClearBinding(int32_t action) {
    // The [] operator makes entries even for an action never bound.
    m_keyCodes[action].clear();
    m_wheelUp[action] = false;
    m_wheelDown[action] = false;
}

bool CKeyConfig::Ask(int32_t action, bool (IInputQuery::*query)(int)) {
    if (!m_input) return false;
    // A missing flag counts as false, and find keeps the map from growing on queries.
    const auto flag = [action](const std::map<int32_t, bool>& flags) {
        const auto it = flags.find(action);
        return it != flags.end() && it->second;
    };
    if (flag(m_wheelUp) && (m_input->*query)(CInputBase::kWheelUp)) return true;
    if (flag(m_wheelDown) && (m_input->*query)(CInputBase::kWheelDown)) return true;
    const auto codes = m_keyCodes.find(action);
    if (codes == m_keyCodes.end()) return false;
    for (int32_t code : codes->second) {
        // The set is ordered, so codes are asked in ascending order and the first true answer ends
        // the search.
        if ((m_input->*query)(code)) return true;
    }
    return false;
}

bool CKeyConfig::IsActionDown(int32_t action) { return Ask(action, &IInputQuery::IsDown); }
bool CKeyConfig::IsActionClicked(int32_t action) { return Ask(action, &IInputQuery::IsClicked); }

}  // namespace velmora
