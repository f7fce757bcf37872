// Layer trees driven by script-supplied paths: each input is a list of
// operations on one tree, each an opcode byte and a NUL-terminated path.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/layer_set.h"

using velmora::CLayer;
using velmora::CLayerSet;
using velmora::CMatrix2D;

// Empty input does nothing; the first byte picks one of three charsets.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    auto root = std::make_shared<CLayerSet>(nullptr);
    root->SetCharset(data[0] % 3);
    // Nodes found by path can be stored again under other paths, which gives shared subtrees and
    // loops; root is always in it, so the modulo below never divides by zero.
    std::vector<std::shared_ptr<CLayerSet>> found{root};  // nodes that may be stored again, loops included
    size_t i = 1;
    while (i < size) {
        const uint8_t op = data[i++];
        std::string path;
        while (i < size && data[i] != 0) path.push_back(static_cast<char>(data[i++]));
        // Skips the NUL ending the path, or steps past the end when the input has none.
        ++i;
        // The low three bits of the opcode choose the operation; the rest pick a stored node, e.g.
        // op 0x1A is 26: 26 % 8 = 2 stores node 26 / 8 = 3, modulo the count found.
        switch (op % 8) {
            case 0: root->SetChild(path, std::make_shared<CLayerSet>(nullptr, std::make_shared<CLayer>(nullptr))); break;
            case 1: root->SetChild(path, nullptr); break;
            case 2: root->SetChild(path, found[op / 8 % found.size()]); break;
            case 3:
                if (auto node = root->FindLayer(path)) found.push_back(node);
                break;
            case 4: root->Flip(); break;
            case 5:
                if (auto node = root->FindLayer(path)) node->PrepareBackPage()->SetX(1);
                break;
            case 6:
                root->Update(CMatrix2D(), 1.0f);
                root->Render(CMatrix2D(), 1.0f);
                root->RenderBackPage(CMatrix2D(), 1.0f);
                root->ClearChangeFlags();
                (void)root->HasChanges(true);
                break;
            default:
                // Opcode 7 stores a found node under the node found at the same path, using that
                // path again.
                if (auto node = root->FindLayer(path)) node->SetChild(path, found[op / 8 % found.size()]);
                break;
        }
    }
    return 0;
}
