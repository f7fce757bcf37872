// The execution position of the script (file, next block, queued tags, what
// it waits for, run state) and two per-message-layer records the engine keeps
// in maps. All three travel in slot saves.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

#include "resources/geometry.h"
#include "resources/serializable.h"
#include "resources/script_block.h"

namespace velmora {

// Run states; 10 to 12 and values above 14 come only from Lua.
using STATUS = int32_t;
enum : STATUS {
    kStateRun = 0,
    kStateClickWait = 1,
    kStateTransition = 2,
    kStateStopped = 3,
    kStateWait = 4,        // timed or conditional
    kStateHidden = 5,      // message window hidden
    kStateBackLog = 6,
    kStateVideo = 7,
    kStateHttp = 8,
    kStateDialog = 9,
    kStateLoading = 13,
    kStateQuit = 14,
};

class CCaret : public ISerializable {
public:
    CCaret() = default;
    CCaret(std::string file, int32_t index) : m_file(std::move(file)), m_index(index) {}

    // Records 1 and 2 the run state and the previous one as a load should
    // resume them, 3 the file, 4 the index, 6 the pending tags, 8 the held
    // block. The deadline and the wait fields are not saved.
    void Serialize(CSerializer& serializer) const override;
    // Absent records keep their fields. Record 5 (a deadline) is never
    // written, so it is never read either: in the untagged form a read of it
    // would take the bytes of the next record.
    void Deserialize(CSerializer& serializer) override;

    // Sets the run state and keeps the old one as the previous; returns the old one.
    STATUS SetStatus(STATUS status);
    bool IsWaitingOnCondition() const;  // any wait flag, the video, tween or text-input wait
    void SetDeadline(uint32_t at) {
        m_deadline = at;
        m_hasDeadline = true;
    }
    void ClearDeadline() {
        m_deadline = 0;
        m_hasDeadline = false;
    }
    // Compared across the wrap of the millisecond clock (every 49.7 days of
    // uptime): a deadline just past the wrap is not already over, one just
    // before it does not last 49 days.
    bool IsPastDeadline(uint32_t now) const { return m_hasDeadline && static_cast<int32_t>(now - m_deadline) > 0; }

    std::string m_file;         // the loaded-scripts key
    int32_t m_index = 0;        // the next block to run
    uint32_t m_deadline = 0;    // ms of the frame clock, any value once set
    bool m_hasDeadline = false;
    bool m_timed = false;
    bool m_revealWait = false;  // until the reveal tweens finish
    bool m_outWait = false;     // until the out tweens finish
    bool m_soundWait = false;
    std::string m_soundEffectId;
    int32_t m_soundEffectChannel = 0;
    bool m_videoWait = false;
    std::string m_videoLayer;
    // The tween whose end a sync "lytween" or a transition waits for (0 =
    // none): once it is gone, finished or stopped, the wait is over.
    uint32_t m_tween = 0;
    bool m_textInputWait = false;  // "ime": until its text entry ends or goes
    std::deque<CScriptBlock> m_pendingTags;  // run, oldest first, before the block at m_index
    size_t m_loadedTags = 0;  // how many of the first pending tags a load brought (not saved)
    CScriptBlock m_heldBlock;                // carried and saved with the position
    STATUS m_status = kStateRun;
    STATUS m_previousStatus = kStateRun;
    // On a call-stack entry that a macro pushed: "file(line)" of the macro's
    // tag, which a mistake inside the macro names too. Not saved.
    std::string m_macroCall;
};

// The click-wait glyph of one message layer set.
class CGlyphInfo : public ISerializable {
public:
    void Serialize(CSerializer& serializer) const override;  // records 1 to 9 in order
    void Deserialize(CSerializer& serializer) override;

    bool m_homing = false;  // follows the end of the text
    bool m_lineGlyph = false;
    bool m_pageGlyph = false;
    std::string m_lineLayer;
    std::string m_pageLayer;
    TPoint<int32_t> m_linePosition;
    TPoint<int32_t> m_pagePosition;
};

// An indicator layer of one message layer set (auto mode, back-log).
class CIconInfo : public ISerializable {
public:
    void Serialize(CSerializer& serializer) const override;  // records 1 and 2
    void Deserialize(CSerializer& serializer) override;

    bool m_enabled = false;
    std::string m_layer;
};

}  // namespace velmora
