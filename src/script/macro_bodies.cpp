// A macro that lacks its [return] runs on into the macro written after it:
// the check of a file of macros for code that can reach another's label.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "script/block_flow.h"
#include "script/velmora_parser.h"

namespace velmora {

void CVelmoraParser::CheckMacroBodies() {
    struct Label {
        int32_t index;
        int32_t line;
        const std::string* name;
    };
    std::vector<Label> labels;
    for (const auto& [name, index] : m_labels) labels.push_back({index, m_labelLines[name], &name});
    std::sort(labels.begin(), labels.end(),
              [](const Label& a, const Label& b) { return a.index != b.index ? a.index < b.index : a.line < b.line; });
    std::set<std::string> named;  // labels that tags of the file go to
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        const CScriptBlock block = m_blocks.Get(i);
        const std::string& label = block.GetAttribute("label");
        if (!label.empty()) named.insert(label);
    }
    for (size_t i = 0; i + 1 < labels.size(); ++i) {
        const Label& macro = labels[i];
        const Label& after = labels[i + 1];
        // Two labels on one place name one macro; a place a tag goes to is part of one.
        if (after.index == macro.index || named.count(*after.name)) continue;
        if (!RunsOnInto(m_blocks, static_cast<size_t>(macro.index), static_cast<size_t>(after.index))) continue;
        WarnAt(macro.line, "the macro *" + *macro.name + " can run on into *" + *after.name + " (line " +
                               std::to_string(after.line) + ") without a [return]: is its [return] missing?");
    }
}

}  // namespace velmora
