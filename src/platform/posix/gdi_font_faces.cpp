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

// fontconfig's best installed family for a name it does not have, for
// Japanese text: a serif name finds a Mincho, any other a Gothic.
std::string MatchNearestFamily(const std::string& name) {
    std::string family;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return family;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
        FcChar8* text = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &text) == FcResultMatch)
            family = reinterpret_cast<const char*>(text);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return family;
}

// The installed family that stands in for a name no face has, chosen once
// per name; the fallback family, else any installed one, when fontconfig
// offers none.
std::string NearestFamily(const std::string& name) {
    static std::mutex lock;
    static auto* chosen = new std::map<std::string, std::string>;  // never destroyed
    std::lock_guard<std::mutex> hold(lock);
    const auto found = chosen->find(name);
    if (found != chosen->end()) return found->second;
    std::string family = MatchNearestFamily(name);
    if (!IsInstalled(family)) family = IsInstalled(kFallbackFamily) ? kFallbackFamily : std::string();
    if (family.empty() && !ScalableFaces().empty() && !ScalableFaces().front().families.empty())
        family = ScalableFaces().front().families.front();
    return (*chosen)[name] = family;
}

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
        FcPatternGetInteger(font, FC_INDEX, 0, &entry.face.index);
        entry.coverage = FcCharSetCopy(coverage);
        list->push_back(std::move(entry));
    }
    if (fonts) FcFontSetDestroy(fonts);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return list;
}

}  // namespace

const ScalableFace* FindFallbackFace(const std::string& family, char32_t character) {
    static std::mutex lock;
    static auto* lists = new std::map<std::string, std::vector<FallbackEntry>*>;  // never destroyed
    std::lock_guard<std::mutex> hold(lock);
    std::vector<FallbackEntry>*& list = (*lists)[family];
    if (!list) list = ReadFallbackList(family);
    for (const FallbackEntry& entry : *list)
        if (FcCharSetHasChar(entry.coverage, character)) return &entry.face;
    return nullptr;
}

}  // namespace velmora::platform
