// The save data's construction; the files and the record are in engine/save/.
#include "save/save_data.h"

#include <memory>

#include "resources/dynamic_variables.h"
#include "resources/globals.h"

namespace velmora {

CSaveData::CSaveData(CVelmora* engine)
    : m_engine(engine), m_noSave(CDynamicVariables::GetInstance()->GetBool("ini.NoSave")) {
    g_serializerExtensions.push_back(std::make_shared<CTweenInfoSerializer>());
}

CSaveData::~CSaveData() = default;

}  // namespace velmora
