// docs/tags.md names every tag the engine registers, and no other: a tag added
// to a table without its entry, or an entry left behind, fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "engine/tags/tag_table.h"

namespace velmora {
namespace {

// Names a script can write; the parser's own internal jump starts with a control byte.
std::set<std::string> RegisteredNames() {
    std::set<std::string> names;
    std::vector<TagTable> tables{EngineTags()};
    for (const TagTable& table : ThemeTagTables()) tables.push_back(table);
    for (const TagTable& table : tables)
        for (const TagEntry& entry : table)
            if (static_cast<unsigned char>(entry.name[0]) >= 0x20) names.insert(entry.name);
    return names;
}

// Each entry is a heading "### " followed by the names it describes, each in
// backticks ("### `splay`, `sfadein`").
std::set<std::string> DocumentedNames(std::istream& reference) {
    std::set<std::string> names;
    std::string line;
    while (std::getline(reference, line)) {
        if (line.rfind("### ", 0) != 0) continue;
        for (size_t open = line.find('`'); open != std::string::npos; open = line.find('`', open)) {
            const size_t close = line.find('`', open + 1);
            if (close == std::string::npos) break;
            names.insert(line.substr(open + 1, close - open - 1));
            open = close + 1;
        }
    }
    return names;
}

TEST(TagReferenceTest, EveryRegisteredTagHasAnEntryAndEveryEntryATag) {
    std::ifstream reference(VELMORA_TAG_REFERENCE);
    ASSERT_TRUE(reference) << VELMORA_TAG_REFERENCE;
    const std::set<std::string> documented = DocumentedNames(reference);
    const std::set<std::string> registered = RegisteredNames();
    ASSERT_FALSE(registered.empty());
    for (const std::string& name : registered) EXPECT_EQ(documented.count(name), 1u) << "no entry for " << name;
    for (const std::string& name : documented) EXPECT_EQ(registered.count(name), 1u) << "no such tag: " << name;
}

}  // namespace
}  // namespace velmora
