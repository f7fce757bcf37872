// Key actions bound to input codes: the engine asks whether the player wants
// an action (advance, skip, open the back-log, ...) and the configuration
// answers from the codes bound to it, keys, buttons, wheel and touch alike.
#pragma once
#include <cstdint>
#include <map>
#include <set>

#include "resources/input_query.h"

namespace velmora {

class CKeyConfig {
public:
    // Queries go to input, not owned; the current input object by default.
    explicit CKeyConfig(IInputQuery* input = GetCurrentInput()) : m_input(input) {}
    virtual ~CKeyConfig() = default;

    // Code 136 sets the action's wheel-up flag, 137 its wheel-down flag; any
    // other code joins its key codes.
    void AddBinding(int32_t action, int32_t code);
    void ClearBinding(int32_t action);  // no code and no wheel flag left
    bool IsActionDown(int32_t action);
    bool IsActionClicked(int32_t action);

protected:
    using KeyCodes = std::map<int32_t, std::set<int32_t>>;
    IInputQuery* GetInput() const { return m_input; }
    KeyCodes& GetKeyCodes() { return m_keyCodes; }
    const KeyCodes& GetKeyCodes() const { return m_keyCodes; }

private:
    // Wheel up, wheel down, then the codes in ascending order; the first hit answers.
    bool Ask(int32_t action, bool (IInputQuery::*query)(int));

    IInputQuery* m_input;
    KeyCodes m_keyCodes;                // codes other than the wheel's
    std::map<int32_t, bool> m_wheelUp;  // bound to code 136
    std::map<int32_t, bool> m_wheelDown;
};

}  // namespace velmora
