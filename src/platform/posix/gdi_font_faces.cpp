// Scalable faces from fontconfig and the Windows face-name table.
#include "platform/posix/gdi_font_faces.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <fontconfig/fontconfig.h>

namespace velmora::platform {

const char kFallbackFamily[] = "Noto Sans CJK JP";

const std::vector<FaceAlias>& WindowsFaceAliases() {
    static const std::vector<FaceAlias> aliases = {
        {"ＭＳ ゴシック", "IPAGothic"},   {"MS Gothic", "IPAGothic"},
        {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"MS PGothic", "IPAPGothic"}, {"MS UI Gothic", "IPAPGothic"},
        {"ＭＳ 明朝", "IPAMincho"},       {"MS Mincho", "IPAMincho"},
        {"ＭＳ Ｐ明朝", "IPAPMincho"},     {"MS PMincho", "IPAPMincho"},
        {"メイリオ", kFallbackFamily},    {"Meiryo", kFallbackFamily},
        {"Tahoma", "DejaVu Sans"},
    };
    return aliases;
}

namespace {

// ASCII letters compare without case, as Windows compares face names.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool IsInstalled(const std::string& family) {
    for (const ScalableFace& face : ScalableFaces())
        for (const std::string& name : face.families)
            if (SameName(name, family)) return true;
    return false;
}

std::vector<ScalableFace>* ReadScalableFaces() {
    // Kept for the whole process and never destroyed, like the faces opened from it.
    auto* faces = new std::vector<ScalableFace>;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return faces;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* fonts = FcFontList(config, pattern, objects);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        const FcPattern* font = fonts->fonts[i];
        ScalableFace face;
        FcChar8* text = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &text) != FcResultMatch) continue;
        face.file = reinterpret_cast<const char*>(text);
        for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &text) == FcResultMatch; ++n)
            face.families.emplace_back(reinterpret_cast<const char*>(text));
        FcPatternGetInteger(font, FC_INDEX, 0, &face.index);
        FcPatternGetInteger(font, FC_WEIGHT, 0, &face.weight);
        FcPatternGetInteger(font, FC_SLANT, 0, &face.slant);
        faces->push_back(std::move(face));
    }
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return faces;
}

}  // namespace

const std::vector<ScalableFace>& ScalableFaces() {
    static const std::vector<ScalableFace>* faces = ReadScalableFaces();
    return *faces;
}

namespace {
std::string NearestFamily(const std::string& name);
}  // namespace

std::string ResolveFaceFamily(const std::string& name, bool* standIn) {
    if (standIn) *standIn = false;
    if (IsInstalled(name)) return name;
    if (standIn) *standIn = true;  // another family draws it, and what it lacks comes from the fallback list
    for (const FaceAlias& alias : WindowsFaceAliases()) {
        if (!SameName(name, alias.windowsName)) continue;
        if (IsInstalled(alias.family)) return alias.family;
        return IsInstalled(kFallbackFamily) ? kFallbackFamily : std::string();
    }
    return NearestFamily(name);
}

const ScalableFace* FindStyledFace(const std::string& family, bool bold, bool italic) {
    const int weight = bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
    const ScalableFace* best = nullptr;
    int bestScore = 0;
    for (const ScalableFace& face : ScalableFaces()) {
        bool member = false;
        for (const std::string& name : face.families) member = member || SameName(name, family);
        if (!member) continue;
        // The slant matters more than any weight difference.
        const int score = ((face.slant != FC_SLANT_ROMAN) != italic ? 1000 : 0) + std::abs(face.weight - weight);
        if (!best || score < bestScore) {
            best = &face;
            bestScore = score;
        }
    }
    return best;
}

namespace {

struct FallbackEntry {
    ScalableFace face;
    FcCharSet* coverage = nullptr;  // kept for the process, as the list
};

// fontconfig's installed faces for the family in Japanese text, best match
// first: for a family not installed, the nearest ones.
std::vector<FallbackEntry>* ReadFallbackList(const std::string& family) {
    auto* list = new std::vector<FallbackEntry>;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return list;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* fonts = FcFontSort(config, pattern, FcTrue, nullptr, &result);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        const FcPattern* font = fonts->fonts[i];
        FcBool outline = FcFalse;
        FcChar8* file = nullptr;
        FcCharSet* coverage = nullptr;
        if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline ||
            FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetCharSet(font, FC_CHARSET, 0, &coverage) != FcResultMatch)
            continue;
        FallbackEntry entry;
        entry.face.file = reinterpret_cast<const char*>(file);
        FcChar8* name = nullptr;
        for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &name) == FcResultMatch; ++n)
            entry.face.families.emplace_back(reinterpret_cast<const char*>(name));
        FcPatternGetInteger(font, FC_INDEX, 0, &entry.face.index);
        entry.coverage = FcCharSetCopy(coverage);
        list->push_back(std::move(entry));
    }
    if (fonts) FcFontSetDestroy(fonts);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return list;
}

std::mutex g_listsLock;
// The lists, read once per family and kept for the process; under g_listsLock.
const std::vector<FallbackEntry>& FallbackList(const std::string& family) {
    static auto* lists = new std::map<std::string, std::vector<FallbackEntry>*>;  // never destroyed
    std::vector<FallbackEntry>*& list = (*lists)[family];
    if (!list) list = ReadFallbackList(family);
    return *list;
}

// The installed family that stands in for a name no face has: the first of
// fontconfig's list for it in Japanese text, which depends on the fonts
// installed; the fallback family, else any installed one, when the list has none.
std::string NearestFamily(const std::string& name) {
    {
        std::lock_guard<std::mutex> hold(g_listsLock);
        for (const FallbackEntry& entry : FallbackList(name))
            if (!entry.face.families.empty() && IsInstalled(entry.face.families.front()))
                return entry.face.families.front();
    }
    if (IsInstalled(kFallbackFamily)) return kFallbackFamily;
    const auto& faces = ScalableFaces();
    return faces.empty() || faces.front().families.empty() ? std::string() : faces.front().families.front();
}

}  // namespace

const ScalableFace* FindFallbackFace(const std::string& family, char32_t character) {
    std::lock_guard<std::mutex> hold(g_listsLock);
    for (const FallbackEntry& entry : FallbackList(family))
        if (FcCharSetHasChar(entry.coverage, character)) return &entry.face;
    return nullptr;
}

}  // namespace velmora::platform
