// The font families installed on the system.
#pragma once
#include <string>
#include <vector>

namespace velmora::platform {

struct FontFamily {
    std::string name;  // UTF-8; a font known by several names gives one entry per name
    bool outline;      // scalable outlines (TrueType or OpenType), not a bitmap font
    bool fixedPitch;   // every character as wide as the others (or twice as wide)
    bool japanese;     // covers Japanese
};

// One entry per family name and kind of font, in fontconfig's order, then the
// Windows face names whose stand-in family is installed, each with that
// family's kind; empty when fontconfig fails.
std::vector<FontFamily> EnumFontFamilies();

}  // namespace velmora::platform
