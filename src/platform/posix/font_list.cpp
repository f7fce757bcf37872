// The installed font families, from fontconfig.
#include "platform/font_list.h"

#include <algorithm>

#include <fontconfig/fontconfig.h>

#include "platform/posix/gdi_font_faces.h"

namespace velmora::platform {

std::vector<FontFamily> EnumFontFamilies() {
    std::vector<FontFamily> families;
    // A configuration of our own, released afterwards: the list is asked for
    // once, and nothing of fontconfig's stays behind.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return families;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_OUTLINE, FC_SPACING, FC_LANG, nullptr);
    FcFontSet* fonts = FcFontList(config, pattern, objects);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        const FcPattern* font = fonts->fonts[i];
        FcBool outline = FcFalse;
        int spacing = FC_PROPORTIONAL;
        FcLangSet* languages = nullptr;
        FcPatternGetBool(font, FC_OUTLINE, 0, &outline);
        FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
        const bool japanese = FcPatternGetLangSet(font, FC_LANG, 0, &languages) == FcResultMatch &&
                              FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
        FcChar8* name = nullptr;
        for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &name) == FcResultMatch; ++n)
            families.push_back({reinterpret_cast<const char*>(name), outline == FcTrue, spacing >= FC_DUAL, japanese});
    }
    // A Windows face name whose stand-in (or the fallback) is installed is
    // listed as that family, so that games asking for it find it.
    for (const FaceAlias& alias : WindowsFaceAliases()) {
        for (const char* target : {alias.family, kFallbackFamily}) {
            const auto found = std::find_if(families.begin(), families.end(), [target](const FontFamily& family) {
                return family.outline && family.name == target;
            });
            if (found == families.end()) continue;
            FontFamily stand = *found;
            stand.name = alias.windowsName;
            families.push_back(stand);
            break;
        }
    }
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return families;
}

}  // namespace velmora::platform
