// Feeds arbitrary bytes to the compiled script reader. Every label must name
// an index within the tags read (the end included), and the blocks can never
// outnumber what the data could hold; every block reads back from the store.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "script/compiled_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    velmora::CScriptBlocks blocks;
    std::unordered_map<std::string, int32_t> labels;
    if (velmora::IsCompiledScript(bytes, size)) velmora::ReadCompiledScript(bytes, size, blocks, labels);
    if (blocks.size() > size / 4 + 1) std::abort();  // each entry takes at least its kind
    for (const auto& [name, index] : labels)
        if (index < 0 || static_cast<size_t>(index) > blocks.size()) std::abort();
    for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks.Get(i).GetName() != blocks.GetName(i)) std::abort();
    return 0;
}
