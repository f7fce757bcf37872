// What every font back end shares: its charset and the metrics of the open face.
#include "text/font.h"

#include "resources/globals.h"

namespace velmora {

CFont::CFont() : m_charset(g_charset) {}

CFont::~CFont() = default;

}  // namespace velmora
