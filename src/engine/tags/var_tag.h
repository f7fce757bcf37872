// What the "var" tag's operations share: the tag, the name of the variable
// they write and the variables object they write to.
#pragma once
#include <cstdint>
#include <string>

#include "engine/velmora.h"
#include "resources/script_block.h"

namespace velmora {

class CGameWindow;
class CVelmoraVariables;

struct SVarRequest {
    CVelmora& engine;
    CGameWindow* window;  // null without a native window (tests)
    CScriptBlock& tag;
    CVelmoraVariables& target;  // the table or the innermost local scope
    std::string name;     // the value of "name"
};

using VarOperation = void (*)(SVarRequest& request);
struct SVarOperation {
    const char* system;  // the value of "system" that selects it
    VarOperation run;
};

// The operations in the order "system" is compared with them: texts and
// arrays, then the facts about the engine, the screen, files and fonts.
const SVarOperation* TextVarOperations(size_t& count);
const SVarOperation* SystemVarOperations(size_t& count);

// "present and not exactly 0".
bool IsOn(const CScriptBlock& tag, const std::string& key);

}  // namespace velmora
