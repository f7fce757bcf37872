// A back-log with no pages yet: opening fails and there is nothing to page.
#include "text/back_log.h"

namespace velmora {

CBackLog::CBackLog(CVelmora*, int32_t) {}

CBackLog::~CBackLog() = default;

bool CBackLog::Open(std::shared_ptr<CTextLayer>) { return true; }

// Open never binds a layer, so there is never one to page or to close.
bool CBackLog::Scroll(bool, bool) { return true; }

void CBackLog::Close() {}

}  // namespace velmora
