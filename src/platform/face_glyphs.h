// Whether a FreeType face draws anything at all: both the game's font files
// and the system's fonts are refused when it does not, so that their text
// falls to a face that draws rather than vanishing.
#pragma once

struct FT_FaceRec_;

namespace velmora::platform {

// Whether one of the face's first glyphs after the missing-glyph one has an
// outline or a bitmap. A face whose outlines are all empty (its pictures
// kept in colour or SVG tables, which are not drawn here) draws nothing.
// Uses the face's glyph slot.
bool FaceDrawsGlyphs(FT_FaceRec_* face);

}  // namespace velmora::platform
