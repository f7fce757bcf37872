// The recorded tags: what each message layer's page, each layer, each sound
// effect and the music were built from, kept for the scene rebuild of a load.
#include <algorithm>

#include "save/save_data.h"

namespace velmora {

namespace {

// True when both blocks hold key with one value.
bool Agree(const CScriptBlock& a, const CScriptBlock& b, const std::string& key) {
    const auto& first = a.GetAttributes();
    const auto& second = b.GetAttributes();
    const auto x = first.find(key);
    const auto y = second.find(key);
    return x != first.end() && y != second.end() && x->second == y->second;
}

// The pending tag of the layer, when there is one, becomes its page-start tag.
void StartPage(CSaveData::Blocks& pending, CSaveData::Blocks& pageStart, const std::string& messageLayer) {
    const auto found = pending.find(messageLayer);
    if (found == pending.end()) return;
    // The tag is moved into the page-start map and then erased from the pending map, so the layer
    // has no pending tag left; a later break with nothing pending returns early and keeps this
    // page-start tag.
    pageStart[messageLayer] = std::move(found->second);
    pending.erase(found);
}

// The entry of from, when there is one, replaces that of to.
template <typename TMap>
void MoveEntry(TMap& map, const std::string& from, const std::string& to) {
    const auto found = map.find(from);
    if (found == map.end()) return;
    // The value is moved out and its entry erased before to is written, so from equal to to puts
    // the entry back rather than erasing what was just stored.
    auto value = std::move(found->second);
    map.erase(found);
    map[to] = std::move(value);
}

}  // namespace

void CSaveData::RecordPageTag(const std::string& messageLayer, const CScriptBlock& tag) {
    m_pageTags[messageLayer].push_back(tag);
}

void CSaveData::BreakPage(const std::string& messageLayer, const FontStack& fonts,
                          const CTextLayer::CIndents& indents) {
    // Clearing keeps an empty list for the layer rather than erasing its entry.
    m_pageTags[messageLayer].clear();
    m_fontStacks[messageLayer] = fonts;
    // An indent a page leaves open goes on into the next: its tags cannot say so.
    if (indents.x.empty())
        m_pageStartIndents.erase(messageLayer);
    else
        m_pageStartIndents[messageLayer] = indents;
    // Prohibit and layout tags are handled alike: a layer with nothing pending keeps the start tag
    // of its earlier page.
    StartPage(m_pendingProhibitTags, m_pageStartProhibitTags, messageLayer);
    StartPage(m_pendingLayoutTags, m_pageStartLayoutTags, messageLayer);
}

void CSaveData::RecordBlockById(const CScriptBlock& tag, const std::vector<std::string>& keys) {
    const auto& attributes = tag.GetAttributes();
    const auto id = attributes.find("id");
    if (id == attributes.end()) return;
    BlockList& list = m_layerTags[id->second];
    // Searching from the newest means only the newest agreeing tag is updated; with two "move"
    // tags of x=1 and keys {"x"}, a new "move" x=1 updates the second.
    for (auto element = list.rbegin(); element != list.rend(); ++element) {
        if (element->GetName() != tag.GetName()) continue;
        // With no keys, all_of is true, so the first same-name tag from the end agrees.
        if (!std::all_of(keys.begin(), keys.end(), [&](const std::string& key) { return Agree(*element, tag, key); }))
            continue;
        // Only the new tag's keys are set, so a key that only the recorded tag has stays.
        for (const auto& [key, value] : attributes) element->SetAttribute(key, value);
        return;
    }
    list.push_back(tag);
}

void CSaveData::RemoveRecordedBlock(const std::string& id, const std::string& name,
                                    const std::map<std::string, std::string>& attributes) {
    // operator[] makes the entry for an unknown id.
    BlockList& list = m_layerTags[id];
    const auto matches = [&](const CScriptBlock& element) {
        if (element.GetName() != name) return false;
        const auto& held = element.GetAttributes();
        for (const auto& [key, value] : attributes) {
            const auto found = held.find(key);
            // Only the given attributes are compared, so a recorded tag with more still matches;
            // empty attributes remove every tag of that name.
            if (found == held.end() || found->second != value) return false;
        }
        return true;
    };
    // The erase-remove pass keeps the remaining tags oldest first.
    list.erase(std::remove_if(list.begin(), list.end(), matches), list.end());
}

bool CSaveData::MoveLayerRecord(const std::string& from, const std::string& to) {
    const auto found = m_layerTags.find(from);
    // Here to is left as it was.
    if (found == m_layerTags.end()) return true;
    BlockList list = std::move(found->second);
    m_layerTags.erase(found);
    // Rewriting "id" keeps each tag naming the layer it is now filed under.
    for (CScriptBlock& tag : list) tag.SetAttribute("id", to);
    // Assigning replaces any record to had.
    m_layerTags[to] = std::move(list);
    return false;
}

void CSaveData::MoveMessageLayerRecords(const std::string& from, const std::string& to) {
    MoveEntry(m_pageTags, from, to);
    MoveEntry(m_fontStacks, from, to);
    MoveEntry(m_pageStartIndents, from, to);
    // m_soundEffectTags is not moved: it is keyed by sound-effect id, not by message layer.
    for (Blocks* blocks : {&m_pageStartProhibitTags, &m_pendingProhibitTags, &m_pageStartLayoutTags,
                           &m_pendingLayoutTags})
        MoveEntry(*blocks, from, to);
}

void CSaveData::ClearRecordedTags() {
    m_pageTags.clear();
    m_fontStacks.clear();
    m_pageStartIndents.clear();
    for (Blocks* blocks : {&m_pageStartProhibitTags, &m_pendingProhibitTags, &m_pageStartLayoutTags,
                           &m_pendingLayoutTags, &m_soundEffectTags})
        blocks->clear();
    m_layerTags.clear();
    m_musicPlaying = false;
    // The music tag goes back to a default block along with the playing flag.
    m_musicTag = CScriptBlock();
}

}  // namespace velmora
