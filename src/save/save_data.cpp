// No save container yet: saves write nothing and loads find nothing.
#include "save/save_data.h"

#include <memory>

#include "resources/globals.h"

namespace velmora {

CSaveData::CSaveData(CVelmora* engine) {
    g_serializerExtensions.push_back(std::make_shared<CTweenInfoSerializer>());
}

CSaveData::~CSaveData() = default;

void CSaveData::Save(const std::string& name, int32_t flag, bool force) {}

bool CSaveData::Load(const std::string& name, int32_t flag) { return true; }

bool CSaveData::WriteState(CSerializer& serializer, bool flag) { return true; }

bool CSaveData::ReadState(CSerializer& serializer) { return true; }

}  // namespace velmora
