// The page record that message-text tags keep themselves in, so that a load
// can rebuild the page by running them again.
#include "save/save_data.h"
#include "engine/velmora.h"

namespace velmora {

void CVelmora::RecordTag(const CScriptBlock& tag, bool replay) {
    if (replay) return;  // the replayed tags are already the record
    m_saveData->RecordPageTag(m_messageLayer, tag);
}

}  // namespace velmora
