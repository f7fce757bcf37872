// docs/tags.md names every tag the engine registers, and no other, and each
// attribute a tag's list takes: a tag added to a table without its entry, an
// entry left behind, or a list that drifts from its entry fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

// Each entry's text by every name of its heading. A section's opening
// paragraphs hold for all its entries, so they count as part of each; so does
// the entry of a tag named as "as `x`" or "as for `x`" ("attributes as `splay`").
std::map<std::string, std::string> EntryTexts(std::istream& reference) {
    std::map<std::string, std::string> own;
    std::vector<std::string> names;
    std::string section, text, line;
    const auto close = [&] {
        for (const std::string& name : names) own[name] = section + text;
        names.clear();
        text.clear();
    };
    while (std::getline(reference, line)) {
        if (line.rfind("## ", 0) == 0) {
            close();
            section.clear();
        } else if (line.rfind("### ", 0) == 0) {
            close();
            std::istringstream one(line);
            for (const std::string& name : DocumentedNames(one)) names.push_back(name);
        } else if (names.empty()) {
            section += line + "\n";
        } else {
            text += line + "\n";
        }
    }
    close();
    std::map<std::string, std::string> texts = own;
    const std::regex reference_to("as (?:for )?`([^`]+)`");
    for (auto& [name, text] : texts)
        for (std::sregex_iterator it(own[name].begin(), own[name].end(), reference_to), end; it != end; ++it)
            if (own.count((*it)[1])) text += own[(*it)[1]];
    return texts;
}

// Whether the text names the attribute in backticks, alone or with a value
// (`call=1`); a numbered name ("key#") is written with its first number (`key0`).
bool NamesAttribute(const std::string& text, std::string attribute) {
    if (attribute.back() == '#') attribute.back() = '0';
    return text.find("`" + attribute + "`") != std::string::npos ||
           text.find("`" + attribute + "=") != std::string::npos;
}

TEST(TagReferenceTest, EveryAttributeATagTakesIsNamedInItsEntry) {
    std::ifstream reference(VELMORA_TAG_REFERENCE);
    ASSERT_TRUE(reference) << VELMORA_TAG_REFERENCE;
    const std::map<std::string, std::string> texts = EntryTexts(reference);
    std::vector<TagTable> tables{EngineTags()};
    for (const TagTable& table : ThemeTagTables()) tables.push_back(table);
    for (const TagTable& table : tables) {
        for (const TagEntry& entry : table) {
            const auto text = texts.find(entry.name);
            if (text == texts.end()) continue;  // the parser's own names; a missing entry fails above
            std::istringstream list(entry.attributes);
            for (std::string attribute; list >> attribute;) {
                const size_t kind = attribute.find(':');
                if (kind != std::string::npos) {  // a kind the list names is one the engine checks
                    EXPECT_TRUE(attribute.compare(kind, std::string::npos, ":color") == 0 ||
                                attribute.compare(kind, std::string::npos, ":switch") == 0)
                        << entry.name << ": " << attribute;
                    attribute.erase(kind);
                }
                if (attribute == "*") continue;
                EXPECT_TRUE(NamesAttribute(text->second, attribute)) << entry.name << ": " << attribute;
            }
        }
    }
}

// The list's forms: plain names, numbered names and the wildcard, each with
// or without its kind; nothing matches a part of a name or a name with a
// longer or shorter stem.
TEST(TagReferenceTest, AListTakesItsNamesTheirNumbersAndWithAStarAny) {
    const TagEntry entry{"probe", nullptr, "id  file:color key#:switch "};
    const TagEntry any{"probe", nullptr, "*"};
    const TagEntry none{"probe", nullptr, ""};
    for (const char* taken : {"id", "file", "key0", "key12"}) EXPECT_TRUE(TakesAttribute(entry, taken)) << taken;
    for (const char* untaken : {"i", "ids", "fil", "file:color", "key", "keyx", "key1x", "value0", ""})
        EXPECT_FALSE(TakesAttribute(entry, untaken)) << untaken;
    EXPECT_TRUE(TakesAttribute(any, "anything"));
    EXPECT_FALSE(TakesAttribute(none, "id"));
    EXPECT_EQ(KindOfAttribute(entry, "id"), AttributeKind::kText);
    EXPECT_EQ(KindOfAttribute(entry, "file"), AttributeKind::kColor);
    EXPECT_EQ(KindOfAttribute(entry, "key3"), AttributeKind::kSwitch);
    EXPECT_EQ(KindOfAttribute(entry, "color"), AttributeKind::kNotTaken);
}

}  // namespace
}  // namespace velmora
