// Every tag that docs/ writes as code, in a block or in a line's `…`, names
// only attributes that its tag takes, and only tags that the engine has or
// macros that an example of docs/ defines: a misspelt name in the docs would
// teach a tag that does nothing.
#include <gtest/gtest.h>

#include <dirent.h>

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

// Examples that show a mistake on purpose, each for the line it makes.
const std::set<std::string> kShownAsMistakes = {"[lyc flie=a.png]"};
// Words in square brackets that are no tags: the log's prefix of Lua's
// lines and the section of "system.ini".
const std::set<std::string> kNoTags = {"Lua", "WINDOWS"};
// The directives of the script reader, with what each reads.
const std::map<std::string, std::string> kDirectives = {
    {"&linetag", "allow prefix"}, {"&scpsupport", "mode char command"}, {"&autoinsert", "target command"}};
// The block keywords that the script reader takes away: none has attributes.
const std::set<std::string> kKeywords = {"else", "/if", "/loop", "/lua"};

struct Document {
    std::string name;
    std::string text;
};

std::vector<Document> ReadDocs() {
    std::vector<Document> docs;
    DIR* folder = opendir(VELMORA_DOCS);
    if (!folder) return docs;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.size() < 3 || name.compare(name.size() - 3, 3, ".md") != 0) continue;
        std::ifstream in(std::string(VELMORA_DOCS) + "/" + name);
        std::ostringstream text;
        text << in.rdbuf();
        docs.push_back({name, text.str()});
    }
    closedir(folder);
    return docs;
}

// The code of a document: its blocks (but those of settings files and shell
// commands) and its `…` spans.
std::vector<std::string> CodeOf(const std::string& text) {
    std::vector<std::string> code;
    static const std::regex kBlock("```([a-z]*)\n([^`]*)```");
    std::string rest;
    size_t at = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), kBlock), end; it != end; ++it) {
        rest += text.substr(at, static_cast<size_t>(it->position()) - at);
        at = static_cast<size_t>(it->position() + it->length());
        if ((*it)[1] != "ini" && (*it)[1] != "sh") code.push_back((*it)[2]);
    }
    rest += text.substr(at);
    static const std::regex kSpan("`([^`\n]+)`");
    for (std::sregex_iterator it(rest.begin(), rest.end(), kSpan), end; it != end; ++it) code.push_back((*it)[1]);
    return code;
}

std::map<std::string, const TagEntry*> Entries() {
    std::map<std::string, const TagEntry*> entries;
    std::vector<TagTable> tables{EngineTags()};
    for (const TagTable& table : ThemeTagTables()) tables.push_back(table);
    for (const TagTable& table : tables)
        for (const TagEntry& entry : table) entries[entry.name] = &entry;
    return entries;
}

// The mistakes of one tag written in the docs; empty when there is none.
std::string Mistakes(const std::string& tag, const std::string& name, const std::vector<std::string>& keys,
                     const std::map<std::string, const TagEntry*>& entries, const std::set<std::string>& macros) {
    const auto directive = kDirectives.find(name);
    const auto entry = entries.find(name);
    if (directive == kDirectives.end() && entry == entries.end() && !kKeywords.count(name)) {
        return macros.count(name) ? "" : tag + ": no tag or macro of this name";
    }
    // A tag with an action's "handler" hands every attribute to the tag it names.
    const bool handing = entry != entries.end() && TakesAttribute(*entry->second, "handler");
    std::string mistakes;
    for (const std::string& key : keys) {
        if (key.find("…") != std::string::npos) continue;  // left for the reader to fill in
        bool taken = false;
        if (directive != kDirectives.end())
            taken = (" " + directive->second + " ").find(" " + key + " ") != std::string::npos;
        else if (entry != entries.end())
            taken = TakesAttribute(*entry->second, key) || handing;
        if (!taken) mistakes += tag + ": " + key + " is not an attribute of " + name + "\n";
    }
    return mistakes;
}

TEST(DocsTagsTest, EveryTagTheDocsWriteIsATagOrMacroWithItsOwnAttributes) {
    const std::vector<Document> docs = ReadDocs();
    ASSERT_GT(docs.size(), 5u) << VELMORA_DOCS;
    // The macros that the examples define: the labels of their blocks.
    std::set<std::string> macros;
    static const std::regex kLabel("(?:^|\n)\\*([^\\s|]+)");
    for (const Document& doc : docs)
        for (const std::string& code : CodeOf(doc.text))
            for (std::sregex_iterator it(code.begin(), code.end(), kLabel), end; it != end; ++it)
                macros.insert((*it)[1]);
    const auto entries = Entries();
    static const std::regex kTag("\\[([A-Za-z&/@][^\\[\\]\\s\"=]*)((?:\\s+[^\\[\\]\\s=]+(?:=(?:\"[^\"]*\"|[^\\]\\s]*))?)*)\\s*\\]");
    static const std::regex kKey("([^\\s=]+)(?:=(?:\"[^\"]*\"|\\S*))?");
    std::set<std::string> mistakesSeen;
    size_t checked = 0;
    for (const Document& doc : docs) {
        for (const std::string& code : CodeOf(doc.text)) {
            for (std::sregex_iterator it(code.begin(), code.end(), kTag), end; it != end; ++it) {
                const std::string tag = (*it)[0], name = (*it)[1], attributes = (*it)[2];
                if (kNoTags.count(name)) continue;
                if (kShownAsMistakes.count(tag)) {
                    mistakesSeen.insert(tag);
                    continue;
                }
                std::vector<std::string> keys;
                for (std::sregex_iterator key(attributes.begin(), attributes.end(), kKey); key != end; ++key)
                    keys.push_back((*key)[1]);
                EXPECT_EQ(Mistakes(tag, name, keys, entries, macros), "") << doc.name;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 100u);
    EXPECT_EQ(mistakesSeen, kShownAsMistakes) << "a mistake shown on purpose is no longer in the docs";
}

}  // namespace
}  // namespace velmora
