// The process-wide current input object.
#include "resources/input_query.h"

namespace velmora {

namespace {
IInputQuery* g_currentInput = nullptr;  // main thread only
}  // namespace

IInputQuery* GetCurrentInput() { return g_currentInput; }
void SetCurrentInput(IInputQuery* input) { g_currentInput = input; }

}  // namespace velmora
