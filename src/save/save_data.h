// Slot, global and system save files as the engine and the main window call
// on them, and the recorded tags from which a load rebuilds the scene. The
// save container comes with the save-data subsystem: until then nothing is
// written and every load reports that nothing was loaded.
#pragma once
#include <boost/any.hpp>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "resources/serializer_extension.h"
#include "script/script_block.h"
#include "text/font_property.h"

namespace velmora {

class CSerializer;
class CVelmora;

class CSaveData {
public:
    // Writes and reads the text layers' tween descriptions inside saves.
    class CTweenInfoSerializer : public ISerializerExtension {
    public:
        bool Write(CSerializer& serializer, boost::any payload) override;  // false: not a tween description
        bool Read(CSerializer& serializer, boost::any payload) override;   // false: not a tween description
    };

    using BlockList = std::vector<CScriptBlock>;  // oldest first
    using FontStack = std::deque<CFontProperty>;  // bottom first
    // Every map walks its keys in byte order.
    using BlockLists = std::map<std::string, BlockList>;
    using Blocks = std::map<std::string, CScriptBlock>;
    using FontStacks = std::map<std::string, FontStack>;

    // Appends a new CTweenInfoSerializer to the serializer extensions.
    explicit CSaveData(CVelmora* engine);
    virtual ~CSaveData();

    // A non-empty name writes that slot save; force, or changed global or
    // system variables, also write "saveg.dat" and "system.dat"; with
    // "ini.NoSave" nothing is written.
    virtual void Save(const std::string& name, int32_t flag, bool force);
    // Loads a save file of any kind; true when nothing was loaded.
    [[nodiscard]] virtual bool Load(const std::string& name, int32_t flag);
    // The whole engine state into and out of the serializer's current scope; true on failure.
    [[nodiscard]] virtual bool WriteState(CSerializer& serializer, bool flag);
    [[nodiscard]] virtual bool ReadState(CSerializer& serializer);

    // The recorded tags, by message-layer name, layer id or sound-effect id.
    // Handlers append, replace or erase; nothing records while a load replays.
    BlockLists& GetPageTags() { return m_pageTags; }  // the tags that built each layer's current page
    FontStacks& GetFontStacks() { return m_fontStacks; }  // each layer's fonts when its page began
    Blocks& GetPendingProhibitTags() { return m_pendingProhibitTags; }  // the newest "prohibit" of the page
    Blocks& GetPageStartProhibitTags() { return m_pageStartProhibitTags; }
    Blocks& GetPendingLayoutTags() { return m_pendingLayoutTags; }  // the newest "indent" or "wordparts"
    Blocks& GetPageStartLayoutTags() { return m_pageStartLayoutTags; }
    BlockLists& GetLayerTags() { return m_layerTags; }  // the tags that rebuild each layer
    Blocks& GetSoundEffectTags() { return m_soundEffectTags; }  // the tag that started each effect
    bool IsMusicPlaying() const { return m_musicPlaying; }
    void SetMusicPlaying(bool playing) { m_musicPlaying = playing; }
    CScriptBlock& GetMusicTag() { return m_musicTag; }  // the tag that started the music

    void RecordPageTag(const std::string& messageLayer, const CScriptBlock& tag);
    // A new page of the message layer: its page tags go, its font stack is
    // taken anew, and the pending prohibit and layout tags become the page's start.
    void BreakPage(const std::string& messageLayer, const FontStack& fonts);
    // Records a layer tag under its "id" (none: nothing). The newest recorded
    // tag of the same name whose values of every key agree with the tag's
    // takes all the tag's attributes; without one the tag is appended. No
    // keys: any tag of the same name agrees.
    void RecordBlockById(const CScriptBlock& tag, const std::vector<std::string>& keys);
    // Erases every recorded tag of the id with that name and all those
    // attribute values. The id gets an entry even when it had none.
    void RemoveRecordedBlock(const std::string& id, const std::string& name,
                             const std::map<std::string, std::string>& attributes);
    // A renamed layer: the record of from goes to to, replacing what was
    // there, and each of its tags gets "id" to. True when from had no record.
    [[nodiscard]] bool MoveLayerRecord(const std::string& from, const std::string& to);
    // A renamed message layer: its page tags, font stack, prohibit and layout tags.
    void MoveMessageLayerRecords(const std::string& from, const std::string& to);
    // Boot and reset forget every recorded tag and the music.
    virtual void ClearRecordedTags();

private:
    BlockLists m_pageTags;
    FontStacks m_fontStacks;
    Blocks m_pageStartProhibitTags;
    Blocks m_pendingProhibitTags;
    Blocks m_pageStartLayoutTags;
    Blocks m_pendingLayoutTags;
    BlockLists m_layerTags;
    Blocks m_soundEffectTags;
    bool m_musicPlaying = false;
    CScriptBlock m_musicTag;
};

}  // namespace velmora
