// Evaluates arbitrary expression text over a small variable store, in each
// charset: no input may crash, hang or overflow the stack.
#include <cstddef>
#include <cstdint>
#include <string>

#include "resources/globals.h"
#include "script/velmora_variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    if (size == 0) return 0;
    g_charset = data[0] % 3;  // the first byte picks the charset kind
    CVelmoraVariables store;
    store.AddQuoteChar('\'');
    store.SetInt("x", 5);
    store.SetInt("min", INT32_MIN);
    store.SetString("s", "0x1F");
    store.PushLocalScope();
    store.GetLocalScope()->SetString("a", "-1");
    const std::string expression(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string result = store.Evaluate(expression);
    store.Evaluate(result);  // as a "$$" attribute does
    return 0;
}
