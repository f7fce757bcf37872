// No save container yet: saves write nothing and loads find nothing.
#include "save/save_data.h"

namespace velmora {

CSaveData::CSaveData(CVelmora*) {}

CSaveData::~CSaveData() = default;

void CSaveData::Save(const std::string&, int32_t, bool) {}

bool CSaveData::Load(const std::string&, int32_t) { return true; }

void CSaveData::ClearRecordedTags() {}

}  // namespace velmora
