// Serial forms of the execution position and the glyph and icon records.
#include "script/engine/caret.h"

#include "resources/serializer.h"

namespace velmora {

namespace {
// Saves and restores a CCaret (its status, file, block index, pending tags and held block) and the
// glyph and icon records, each field under its own tag number. Serialize rewrites the status so a
// save never records a transient wait. A caret waiting on a timer, reveal, sound, video, tween or
// text input is saved as running, with its real status as the previous one. Deserialize reads the
// same fields back under the same tags.
enum : uint32_t {
    kCaretStatus = 1,
    kCaretPreviousStatus = 2,
    kCaretFile = 3,
    kCaretIndex = 4,
    kCaretPendingTags = 6,
    kCaretHeldBlock = 8,
};
}  // namespace

STATUS CCaret::SetStatus(STATUS status) {
    const STATUS old = m_status;
    // The outgoing status always becomes the previous one, even when it equals the new one, so
    // setting a status twice loses the earlier previous status.
    m_previousStatus = old;
    m_status = status;
    return old;
}

bool CCaret::IsWaitingOnCondition() const {
    return m_timed || m_revealWait || m_outWait || m_soundWait || m_videoWait || m_tween != 0 || m_textInputWait;
}

void CCaret::Serialize(CSerializer& serializer) const {
    // A wait on a condition resumes running after a load; states above 4
    // (hidden window, back-log, video, HTTP, dialog, loading, quit) resume
    // in the state they interrupted.
    STATUS status = m_status;
    STATUS previous = m_previousStatus;
    if (IsWaitingOnCondition()) {
        status = kStateRun;
        previous = m_status;
    } else if (m_status > kStateWait) {
        // The previous status is left as it was, so both saved fields hold the interrupted state.
        status = m_previousStatus;
    }
    serializer.WriteInt32(status, kCaretStatus);
    serializer.WriteInt32(previous, kCaretPreviousStatus);
    serializer.WriteString(m_file, kCaretFile);
    serializer.WriteInt32(m_index, kCaretIndex);
    // The pending tags are written as a field mark, a count, then one record per tag closed by
    // EndRecord; Deserialize reads them back with SerializeBlockDeque under the same tag.
    serializer.MarkField(kCaretPendingTags, false);
    serializer.WriteInt32(static_cast<int32_t>(m_pendingTags.size()));
    for (const CScriptBlock& tag : m_pendingTags) {
        serializer.MarkField(0, true);
        tag.Serialize(serializer);
        serializer.EndRecord();
    }
    // The held block is written as one nested record, and Deserialize reads it back with
    // SerializeBlock under tag 8.
    serializer.MarkField(kCaretHeldBlock, true);
    m_heldBlock.Serialize(serializer);
    serializer.EndRecord();
}

void CCaret::Deserialize(CSerializer& serializer) {
    serializer.ReadInt32(m_status, kCaretStatus);
    serializer.ReadInt32(m_previousStatus, kCaretPreviousStatus);
    serializer.ReadString(m_file, kCaretFile);
    serializer.ReadInt32(m_index, kCaretIndex);
    serializer.SerializeBlockDeque(m_pendingTags, kCaretPendingTags);
    serializer.SerializeBlock(m_heldBlock, kCaretHeldBlock);
}

void CGlyphInfo::Serialize(CSerializer& serializer) const {
    serializer.WriteBool(m_homing, 1);
    serializer.WriteBool(m_lineGlyph, 2);
    serializer.WriteBool(m_pageGlyph, 3);
    serializer.WriteString(m_lineLayer, 4);
    serializer.WriteString(m_pageLayer, 5);
    serializer.WriteInt32(m_linePosition.GetX(), 6);
    serializer.WriteInt32(m_linePosition.GetY(), 7);
    serializer.WriteInt32(m_pagePosition.GetX(), 8);
    serializer.WriteInt32(m_pagePosition.GetY(), 9);
}

void CGlyphInfo::Deserialize(CSerializer& serializer) {
    // The tags 1 to 9 and their order must match Serialize.
    serializer.ReadBool(m_homing, 1);
    serializer.ReadBool(m_lineGlyph, 2);
    serializer.ReadBool(m_pageGlyph, 3);
    serializer.ReadString(m_lineLayer, 4);
    serializer.ReadString(m_pageLayer, 5);
    // The coordinates are read into locals primed with the current values, then the point is
    // rebuilt from them.
    int32_t x = m_linePosition.GetX(), y = m_linePosition.GetY();
    serializer.ReadInt32(x, 6);
    serializer.ReadInt32(y, 7);
    m_linePosition = TPoint<int32_t>(x, y);
    x = m_pagePosition.GetX();
    y = m_pagePosition.GetY();
    serializer.ReadInt32(x, 8);
    serializer.ReadInt32(y, 9);
    m_pagePosition = TPoint<int32_t>(x, y);
}

void CIconInfo::Serialize(CSerializer& serializer) const {
    serializer.WriteBool(m_enabled, 1);
    serializer.WriteString(m_layer, 2);
}

void CIconInfo::Deserialize(CSerializer& serializer) {
    // Tags 1 and 2 match CIconInfo::Serialize.
    serializer.ReadBool(m_enabled, 1);
    serializer.ReadString(m_layer, 2);
}

}  // namespace velmora
