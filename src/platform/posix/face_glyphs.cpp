// A look at a face's first glyphs for one that draws.
#include "platform/face_glyphs.h"

#include <algorithm>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace velmora::platform {
namespace {
constexpr FT_Long kProbedGlyphs = 256;  // a text face has drawn one long before
}  // namespace

bool FaceDrawsGlyphs(FT_Face face) {
    const FT_Long last = std::min(face->num_glyphs - 1, kProbedGlyphs);
    for (FT_Long index = 1; index <= last; ++index) {
        if (FT_Load_Glyph(face, static_cast<FT_UInt>(index), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING)) continue;
        const FT_GlyphSlot slot = face->glyph;
        if ((slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0) ||
            (slot->format == FT_GLYPH_FORMAT_BITMAP && slot->bitmap.width > 0 && slot->bitmap.rows > 0))
            return true;
    }
    return false;
}

}  // namespace velmora::platform
