// The installed font families, from fontconfig.
#include "platform/posix/font_list.h"

#include <fontconfig/fontconfig.h>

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
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return families;
}

}  // namespace velmora::platform
