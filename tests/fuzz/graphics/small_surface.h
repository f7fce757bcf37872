// A surface that refuses images over a million pixels. It keeps the fuzzers
// within their memory limit: a real game image is allowed more, but every
// decoding path is exercised by a small image just as well.
#pragma once
#include <cstdint>

#include "graphics/surface.h"

namespace velmora {

class CSmallSurface : public CSurface {
public:
    bool Create(int width, int height, int format, int flags) override {
        if (int64_t{width} * height > (1 << 20)) return true;
        return CSurface::Create(width, height, format, flags);
    }
};

}  // namespace velmora
