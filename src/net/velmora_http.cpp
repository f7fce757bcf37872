// The script request object until the HTTP client exists: nothing is ever pending.
#include "net/velmora_http.h"

namespace velmora {

CVelmoraHttp::CVelmoraHttp(CVelmora* engine) {}

CVelmoraHttp::~CVelmoraHttp() = default;

bool CVelmoraHttp::Poll() { return true; }

void CVelmoraHttp::Cancel() {}

}  // namespace velmora
