// The registered engine factory.
#include "shell/shell_engine.h"

namespace velmora {

namespace {
ShellEngineFactory g_factory = nullptr;
}  // namespace

void SetShellEngineFactory(ShellEngineFactory factory) { g_factory = factory; }

ShellEngineFactory GetShellEngineFactory() { return g_factory; }

}  // namespace velmora
