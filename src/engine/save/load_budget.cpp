// The load budget: a visitor of the walk over a record that counts the tags,
// fonts and files of the parts a load runs again, then the pixels of the
// edited layers' pictures, read from the pictures' headers.
#include "engine/save/load_budget.h"

#include <algorithm>
#include <cctype>

#include "engine/save/replay_check.h"
#include "engine/velmora.h"
#include "graphics/image_loaders.h"
#include "stage/stage.h"

namespace velmora {
namespace {

// The tags that look up the files their "file" and "mask" name when they run.
const std::set<std::string> kLookingUp = {"lyc",   "anime",   "video",   "lyedit",   "splay",
                                          "sfadein", "sxfade", "seplay", "sefadein", "voice"};
// The modes of "lyedit" that change every pixel of the picture; "blend"
// changes those of the picture it draws, and any other mode none.
const std::set<std::string> kFilters = {"negative", "gray", "sepia", "add", "multiply"};

std::string MoreThan(int64_t limit, const std::string& what) {
    return "rebuilding its scene would take more than " + std::to_string(limit) + " " + what;
}

// Names are looked up in any letter case: one file, one look-up.
std::string Folded(std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

std::string CLoadBudget::Tag(const record::Part& part, const std::string& key, const CScriptBlock& tag) {
    if (!part.rebuilds) return {};
    if (std::string why = Tag(tag); !why.empty()) return why;
    if (part.keys == record::Keys::kLayerIds) LayerTag(key, tag);  // the record's id is the one the tag runs on
    return {};
}

std::string CLoadBudget::Font(const record::Part& part, const std::string&) {
    return part.rebuilds && ++m_fonts > kMaxFonts ? MoreThan(kMaxFonts, "fonts") : std::string();
}

std::string CLoadBudget::Tag(const CScriptBlock& tag) {
    if (++m_tags > kMaxTags) return MoreThan(kMaxTags, "tags");
    if (!kLookingUp.count(tag.GetName())) return {};
    for (const char* key : {"file", "mask"}) {
        const std::string& name = tag.GetAttribute(key);
        if (!name.empty()) m_files.insert(Folded(name));
    }
    if (static_cast<int64_t>(m_files.size()) > kMaxFileLookups) return MoreThan(kMaxFileLookups, "files");
    return {};
}

void CLoadBudget::LayerTag(const std::string& id, const CScriptBlock& tag) {
    Layer& layer = m_layers[id];
    const std::string& name = tag.GetName();
    const std::string& file = tag.GetAttribute("file");
    const bool adds = name == "anime" && tag.GetAttribute("mode") == "add";
    if (name == "lyc" || name == "video" || (name == "anime" && !adds)) {
        layer = Layer{};
        if (name == "video") return;  // a movie's pictures are no one's to edit
        if (!file.empty()) layer.files.push_back(file);
        if (name == "lyc") layer.rectangle = replay::RectanglePixels(tag);  // filled when its picture does not load
    } else if (adds) {
        if (!file.empty()) layer.files.push_back(file);
    } else if (name == "lyedit") {
        layer.edited = true;
        const std::string mode = tag.GetAttribute("mode");
        if (kFilters.count(mode)) ++layer.filters;
        if (mode == "blend") layer.blends.push_back(file);
    }
}

int64_t CLoadBudget::Pixels(const std::string& file) {
    auto size = m_measured.find(file);
    if (size == m_measured.end()) size = m_measured.emplace(file, m_picturePixels(file)).first;
    return size->second;
}

std::string CLoadBudget::MeasureEdits() {
    std::map<std::string, int> users;  // layers by picture file
    for (const auto& entry : m_layers)
        for (const std::string& file : std::set<std::string>(entry.second.files.begin(), entry.second.files.end()))
            ++users[file];
    int64_t pixels = 0;
    for (const auto& entry : m_layers) {
        const Layer& layer = entry.second;
        if (!layer.edited) continue;
        // An edit works on each picture of the layer (the frames of an animation).
        std::vector<int64_t> pictures;
        if (layer.rectangle > 0) pictures.push_back(layer.rectangle);
        bool shared = false;
        for (const std::string& file : layer.files) {
            pictures.push_back(Pixels(file));
            shared = shared || users[file] > 1;
        }
        int64_t whole = 0;
        for (const int64_t picture : pictures) whole += picture;
        // The first edit copies a picture that other layers show too.
        pixels += (shared ? whole : 0) + layer.filters * whole;
        for (const std::string& file : layer.blends) {
            const int64_t drawn = Pixels(file);
            for (const int64_t picture : pictures) pixels += std::min(drawn, picture);
        }
        if (pixels > kMaxEditPixels) return MoreThan(kMaxEditPixels, "pixels of layer edits");
    }
    return {};
}

std::string CLoadBudget::Walk(CSerializer& serializer) { return record::Walk(serializer, *this, m_makeBackLog); }

CLoadBudget CLoadBudget::ForEngine(CVelmora& engine) {
    return CLoadBudget(
        [pictures = engine.GetStage().GetImageLoaders()](const std::string& file) -> int64_t {
            int width = 0, height = 0;
            if (!pictures || pictures->ReadSize(file, width, height)) return 0;
            return int64_t{width} * height;
        },
        [&engine] { return engine.MakeBackLog(); });
}

}  // namespace velmora
