// Slot, global and system save files as the engine and the main window call
// on them, and the recorded tags from which a load rebuilds the scene.
// Save, Load and the whole-state record reach into the engine object, so
// they are built into the engine (engine/save/); the rest stands alone.
#pragma once
#include <boost/any.hpp>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "resources/serializer_extension.h"
#include "save/known_saves.h"
#include "save/save_container.h"
#include "save/save_key.h"
#include "resources/script_block.h"
#include "script/script_blocks.h"
#include "script/script_read.h"
#include "text/font_property.h"

namespace velmora {

class CSerializer;
class CVariables;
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
    using ReadMarks = std::map<std::string, std::unordered_set<int32_t>>;  // script file -> block indices
    // Scripts read to their end by a load's check, by the name they were found under.
    using FreshScripts = std::map<std::string, std::unique_ptr<CScriptRead>>;

    // First chunk sizes of the serializers of each kind; doubled up to the largest body written.
    static constexpr uint32_t kSlotBufferHint = 20480;
    static constexpr uint32_t kGlobalBufferHint = 2048;
    static constexpr uint32_t kSystemBufferHint = 10240;

    // Appends a new CTweenInfoSerializer to the serializer extensions.
    explicit CSaveData(CVelmora* engine);
    virtual ~CSaveData();

    // The "onSave" hook, then force, or changed global variables, write
    // "saveg.dat" and "system.dat", and a non-empty name writes that slot
    // save, each file on its own. With "ini.NoSave" nothing is written.
    // Names are relative to "SaveDataPath"; a slot cannot take the name of
    // the global or system file. True when a file was not written (its disk,
    // its name, or memory for it): that is logged, leaves the old file whole
    // and is shown to the player in a message box (the saves the player asks
    // for, with the back-log, every time; the engine's own once until a save
    // succeeds again), the slot's failure before the others'.
    bool Save(const std::string& name, bool withBackLog, bool force);
    // Why the last Save left a file unwritten (the slot, else the first such file); empty when it wrote them all.
    const std::string& GetLastFailure() const { return m_lastFailure; }
    // Loads a save file of any kind from the save folder, else the packs,
    // then calls the "onLoad" hook; true, with nothing changed, when the
    // file is missing or refused, which is logged with the reason (a missing
    // file only when saveGlobalFirst: the boot looks for global and system
    // files that a new game does not have). saveGlobalFirst writes the
    // global and system files before anything else. A load asked for while
    // a load runs (its replay, its hook) is refused. Every file written is
    // signed with the player's key (save_key.h); a save from elsewhere (not
    // signed with it) loads only when the player agrees.
    [[nodiscard]] bool Load(const std::string& name, bool saveGlobalFirst);
    bool IsLoadedFromElsewhere() const { return m_loadedForeign; }  // the last slot save a load took
    // At the start: removes what a run killed while it made the player's key
    // (or wrote the record beside it) left in the key's folder.
    void RemoveKeyLeftovers();
    bool IsLoading() const { return m_loading; }  // a load, with its hook, is being made
    // Brings one save file in step with the copy on a web server: the newer
    // of the two wins, by download or upload. Blocks until the exchange
    // ends; "" on success, else the message for the script (in the script's
    // charset) or the server's own "NG" text. Only "http://" servers are
    // spoken to, and a failed download leaves the local file as it was.
    // *detail, when given, receives what went wrong in words for the log
    // (failure numbers and their meaning), or "".
    // The window keeps answering while the exchange runs; a close or a
    // termination signal ends it, to be acted on once the tag returns.
    std::string Unison(const std::string& file, const std::string& server, const std::string& appname,
                       const std::string& id, const std::string& pass, std::string* detail = nullptr);
    // A step of the exchange in which no byte moves for this long fails, and
    // so does the whole exchange when it lasts longer than the deadline.
    static constexpr uint32_t kUnisonStallLimit = 30000;  // milliseconds
    static constexpr uint32_t kUnisonDeadline = 120000;
    void SetUnisonTimeOuts(uint32_t stallMilliseconds, uint32_t deadlineMilliseconds) {
        m_unisonStallLimit = stallMilliseconds;
        m_unisonDeadline = deadlineMilliseconds;
    }

    // The whole engine state into and out of the serializer's current scope;
    // true on failure. Reading first checks the state (CheckState) and, when
    // it fails, changes nothing and puts the reason in *refusal; then it
    // repairs the saved positions and rebuilds the scene. version is that of
    // the file read (a state written in memory is of this engine's version).
    // A foreign state (a save not known as the player's own, IsForeignSave)
    // is confined: see CheckState and MarkLoadedTags.
    [[nodiscard]] bool WriteState(CSerializer& serializer, bool withBackLog);
    [[nodiscard]] bool ReadState(CSerializer& serializer, int32_t version, std::string* refusal, bool foreign);
    // Why a load must not take the state of a tagged body, or "" (a state in
    // memory is always taken): the position, call stack and variables must be
    // there, every position complete, in a run state a game can resume in and
    // in a script of the game (never a file the engine wrote), inside it
    // unless it carries the block it stood on for the repair to find, the call
    // stack no deeper than calls go and matching the right-click depth, the
    // autosave and debug modes in range and the script names in the game;
    // and what the load would replay holds only what the engine records
    // (engine/save/replay_check.h). The positions' scripts as they are read
    // now go to *fresh, by the name they were found under; a close stops a
    // long one's read, and the load with it. A state from
    // elsewhere (foreign) must also have a script at its current position,
    // keep within the bounds and the cost a load takes (load_budget.h), and
    // what it queues beyond the scene must stand in the game's scripts (its
    // hooks are held to the game's own after the read: KeepOwnHooks).
    // The serializer is then back at the start of the body.
    [[nodiscard]] std::string CheckState(CSerializer& serializer, FreshScripts* fresh, bool foreign);
    int32_t GetLoadedVersion() const { return m_loadedVersion; }
    uint32_t GetSlotBufferHint() const { return m_slotBufferHint; }

    // The bodies of the global and system files. Variables are written as the
    // field marked, an int32 count and name and value strings, of the names
    // with the file's prefix; reading sets each variable named with that
    // prefix (a file made elsewhere may name others) and erases none.
    static void WriteVariables(const CVariables& variables, CSerializer& serializer, const std::string& prefix,
                               uint32_t fieldId);
    static void ReadVariables(CVariables& variables, CSerializer& serializer, const std::string& prefix,
                              uint32_t fieldId);
    // Field 1: an int32 count of files, then per file its name, an int32
    // count and the block indices.
    static void WriteReadMarks(const ReadMarks& marks, CSerializer& serializer);
    // Replaces marks when field 1 is present; true when it is absent.
    [[nodiscard]] static bool ReadReadMarks(ReadMarks& marks, CSerializer& serializer);
    static void ReadReadMarkers(CSerializer& serializer, std::pair<std::string, std::unordered_set<int32_t>>& entry);

    // The recorded tags, by message-layer name, layer id or sound-effect id.
    // Handlers append, replace or erase; nothing records while a load replays.
    BlockLists& GetPageTags() { return m_pageTags; }  // the tags that built each layer's current page
    FontStacks& GetFontStacks() { return m_fontStacks; }  // each layer's fonts when its page began
    using IndentMap = std::map<std::string, CTextLayer::CIndents>;
    IndentMap& GetPageStartIndents() { return m_pageStartIndents; }  // the indents open when it began, where any were
    Blocks& GetPendingProhibitTags() { return m_pendingProhibitTags; }  // the newest "prohibit" of the page
    Blocks& GetPageStartProhibitTags() { return m_pageStartProhibitTags; }
    Blocks& GetPendingLayoutTags() { return m_pendingLayoutTags; }  // the newest "indent" or "wordparts"
    Blocks& GetPageStartLayoutTags() { return m_pageStartLayoutTags; }
    BlockLists& GetLayerTags() { return m_layerTags; }  // the tags that rebuild each layer
    Blocks& GetSoundEffectTags() { return m_soundEffectTags; }  // the tag that started each effect
    bool IsMusicPlaying() const { return m_musicPlaying; }
    void SetMusicPlaying(bool playing) { m_musicPlaying = playing; }
    CScriptBlock& GetMusicTag() { return m_musicTag; }  // the tag that started the music
    // The tags of every script of the game that a save from elsewhere is
    // held to (those acting beyond the scene and macro calls), and the names
    // of scripts found, gathered once at first need (engine/save/game_scripts.cpp).
    struct GameScripts {
        bool read = false;  // every one
        std::vector<CScriptBlock> tags;
        // The indices of tags by the name a saved tag matches them under: their
        // own, and the handler that an event block of theirs queues.
        std::map<std::string, std::vector<size_t>> byName;
        std::set<std::string> names;
        // What is left to read: the game folder's listing, then each script
        // and each pack.
        struct Pending {
            std::string name;
            bool pack = false;
        };
        bool listed = false;
        std::deque<Pending> pending;
        // The script being read, a part at a time: its text, then its tags.
        std::unique_ptr<CScriptRead> reading;
        std::string readingName;
        size_t readingTag = 0;  // the next of its tags to look at
    };
    const GameScripts& GetGameScripts() const { return m_gameScripts; }
    // Reads the game's scripts on for about that long (a part of a file at
    // least), or until a close is asked for; true once every one is read.
    bool ReadGameScripts(uint32_t milliseconds);
    static constexpr uint32_t kAllScripts = UINT32_MAX;
    static constexpr uint32_t kScriptSlice = 8;  // milliseconds of a frame
    // Reads a script of that name into the game's scripts, unless it is
    // there. A close asked for stops the read: the name is not found, and
    // is left to read (the scripts are not all read then).
    void ReadGameScript(std::string name);
    // Whether a load of the file must wait for the game's scripts, which a
    // slot save from elsewhere is held to: before its first load they are
    // read a piece in each frame. Reads a piece; true while more are left.
    bool ReadsGameScriptsFirst(const std::string& name);

    void RecordPageTag(const std::string& messageLayer, const CScriptBlock& tag);
    // A new page of the message layer: its page tags go, its font stack and
    // the indents still open are taken anew, and the pending prohibit and
    // layout tags become the page's start.
    void BreakPage(const std::string& messageLayer, const FontStack& fonts, const CTextLayer::CIndents& indents);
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
    // A renamed message layer: its page tags, font stack, indents, prohibit and layout tags.
    void MoveMessageLayerRecords(const std::string& from, const std::string& to);
    // Boot and reset forget every recorded tag and the music.
    virtual void ClearRecordedTags();

private:
    // A file a save did not write: its name, why, and whether an older file of
    // that name was there (and so is kept).
    struct SaveFailure {
        std::string name;
        std::string why;
        bool hadOld = false;
    };
    // Before a write of name: a global or system file of that name that the
    // run did not load is renamed aside (never deleted), so that neither its
    // progress nor the run's is lost. True when it could not be: it is then
    // kept as it is, and not written in this run.
    bool SetAsideNotLoaded(const std::string& name);
    // Fills a body (true when it could not be recorded).
    using Record = std::function<bool(CSerializer& body)>;
    // Records one body and writes it as a container into the save folder;
    // true, logged, on failure, with failure filled: memory that cannot be
    // had among the reasons, the old file kept. The first write into a
    // folder removes the temporary files that a killed save left there.
    bool WriteFile(const std::string& name, char kind, uint32_t& bufferHint, const Record& record,
                   SaveFailure& failure);
    // A save file as a load reads it, before anything of the game changes.
    struct SaveFileRead {
        CSerializer body;
        char kind = 0;
        SaveSignature signature;
        bool foreign = false;  // IsForeignSave
        bool missing = false;  // neither the save folder nor the packs have it
    };
    // Reads the save file name whole into read and judges where it comes
    // from: null, else why it cannot be read (memory that cannot be had among
    // the reasons). version becomes its header's, once that is read.
    const char* ReadSaveFileWhole(const std::string& name, SaveFileRead& read, int32_t& version);
    // Reads a save file into the engine by its kind: "", else why it was not.
    std::string ReadFile(const std::string& name, bool& missing);
    // The player's key (save_key.h), read, or made when make (the first
    // write); why it cannot be used is said at level 1 once for each reason.
    // Usable or unusable, that holds for the rest of the run: a run that took
    // files it could not check never signs what they gave it.
    const SaveKey& LookUpKey(bool make);
    // The record of what the engine wrote unsigned (known_saves.h), read at first need.
    CKnownSaves& KnownSaves();
    // Whether the bytes of the save file name (of that kind) come from
    // elsewhere (save_origin.cpp): not signed with the player's key, nor
    // bytes that the engine wrote unsigned (whose sources, if any, must be
    // signed with it). Where the key cannot be used, the signed global and
    // system files cannot be checked and are taken as the player's, held as
    // the sources of what the run writes. fromPack tells an entry of the
    // game's packs, which is the game's own as its scripts are.
    bool IsForeignSave(const std::string& name, char kind, const std::vector<uint8_t>& bytes,
                       const SaveSignature& signature, bool fromPack);
    // The kind of file a name reaches: kGlobalSave for the global file,
    // kSystemSave for the system file, else 0.
    static char GlobalFileKind(const std::string& name);
    // A file that a run without a usable key wrote: its bytes become known,
    // and those of the file it replaced (when there was one) known in one
    // file fewer.
    void KnowUnsigned(const std::string& name, const Sha1Digest& written, const Sha1Digest* replaced);
    // Asks the player whether to load the save from elsewhere: "" for yes,
    // else why it is not loaded (no one could be asked, or the player said no).
    std::string AskToLoadForeignSave(const std::string& name, const SaveSignature& signature);
    // CheckState's reading, in the record's writing order.
    std::string CheckRecord(CSerializer& serializer, FreshScripts& fresh, bool foreign);
    // After a read: every position's queued tags count as the load's own
    // (a load they ask for is refused); from a foreign state, they and the
    // handlers of its event blocks are marked to run as written, never
    // evaluated.
    void MarkLoadedTags(bool foreign);
    // The message box of a failed save, unless one was shown for an earlier
    // failure and the player did not ask for this save.
    void ShowSaveFailure(const SaveFailure& failure, bool asked);
    void CallSaveHook(bool onLoad, const std::string& name);  // "onSave" or "onLoad"
    // The record's fields in their one order, written or read by the
    // serializer's direction; layerTree is field 64; foreign tells a state
    // read from elsewhere.
    void ExchangeState(CSerializer& serializer, bool withBackLog, std::vector<std::string>& layerTree, bool foreign);
    // After a read: a position waiting without a condition of its own (the
    // end of a transition, a tween or a text field, none of which a save
    // holds), or in a transition that a click may cut, would wait for ever;
    // it runs on as if the wait were over.
    void ResumeWaits();
    // After the read of a save from elsewhere: a hook that names a Lua
    // function other than the run's own (ownHooks, in the record's hook
    // order) keeps the run's own, with a line.
    void KeepOwnHooks(const std::vector<std::string>& ownHooks);
    // Before a read of a file: a loaded script that differs from its fresh
    // read (edited since it was loaded) is dropped, so that the repair and the
    // game run it as a new process would; unchanged ones stay as they are, and
    // their Lua is not run again.
    void ForgetEditedScripts(const FreshScripts& fresh);
    // After a read: loads the positions' scripts (those not loaded from
    // their fresh reads) and moves each position (bottom of the call stack
    // first, the current one last) back onto the block it was saved on when
    // an edit of its script moved that block.
    void RepairPositions(FreshScripts& fresh);
    // After the repair: the scene of the save from the recorded tags, in its
    // one order (layerTree is field 64), and the modes off.
    void RebuildScene(const std::vector<std::string>& layerTree, int32_t version);
    void ReplayPageTags();       // each message layer's page, with its scene-in or scene-out effect
    // Runs a recorded tag again, unless a close waits; true when it did not.
    bool ReplayTag(const CScriptBlock& tag);
    void MigrateColorMultiply();  // colour multiply 0 meant none before white did

    BlockLists m_pageTags;
    FontStacks m_fontStacks;
    IndentMap m_pageStartIndents;
    Blocks m_pageStartProhibitTags;
    Blocks m_pendingProhibitTags;
    Blocks m_pageStartLayoutTags;
    Blocks m_pendingLayoutTags;
    BlockLists m_layerTags;
    Blocks m_soundEffectTags;
    bool m_musicPlaying = false;
    CScriptBlock m_musicTag;
    GameScripts m_gameScripts;
    CVelmora* m_engine;  // the owner
    bool m_noSave;       // "ini.NoSave"
    uint32_t m_slotBufferHint = kSlotBufferHint;
    uint32_t m_globalBufferHint = kGlobalBufferHint;
    uint32_t m_systemBufferHint = kSystemBufferHint;
    int32_t m_loadedVersion = 0;  // of the last file whose header read "BOW"
    uint32_t m_unisonStallLimit = kUnisonStallLimit;
    bool m_failureShown = false;               // since the last save that succeeded
    std::string m_lastFailure;
    bool m_loading = false;                    // a load and its hook run
    bool m_loadedForeign = false;              // the last slot save loaded came from elsewhere
    bool m_replayStopped = false;              // a close came during the rebuild
    uint32_t m_replayLook = 0;                 // when the rebuild last looked for a close
    std::set<std::string> m_sweptFolders;      // leftover temporaries removed there
    // Global or system files from elsewhere not loaded: set aside before this
    // run's own take their place; true once it was said that one cannot be.
    std::map<std::string, bool> m_notLoaded;
    SaveKey m_key;                             // the player's key, as last looked up
    std::string m_keyFailure;                  // why there was none, as last said
    CKnownSaves m_knownSaves;
    bool m_knownSavesRead = false;
    CKnownSaves::Sources m_unchecked;          // files this run took without a key to check them
    bool m_knownFailureSaid = false;           // the record could not be written or kept
    // Files written unsigned that a shortage of memory kept out of the record
    // yet, each with what it replaced: added with the next file written.
    std::vector<std::pair<Sha1Digest, std::optional<Sha1Digest>>> m_unrecorded;
    uint32_t m_unisonDeadline = kUnisonDeadline;
};

}  // namespace velmora
