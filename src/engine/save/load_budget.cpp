// The load budget: one walk over the parts of a record that a load runs
// again, counting their tags, fonts and files, then the pixels of the edited
// layers' pictures, read from the pictures' headers.
#include "engine/save/load_budget.h"

#include <cctype>

#include "engine/save/record_fields.h"
#include "engine/tags/tag_attributes.h"
#include "engine/velmora.h"
#include "graphics/image_loaders.h"
#include "stage/stage.h"

namespace velmora {
namespace {

// The tags that look up the files their "file" and "mask" name when they run.
const std::set<std::string> kLookingUp = {"lyc",   "anime",   "video",   "lyedit",   "splay",
                                          "sfadein", "sxfade", "seplay", "sefadein", "voice"};

std::string MoreThan(int64_t limit, const std::string& what) {
    return "rebuilding its scene would take more than " + std::to_string(limit) + " " + what;
}

// Names are looked up in any letter case: one file, one look-up.
std::string Folded(std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// The lists of a record by key (page tags, layer tags, font stacks): the
// count of keys, then per key an unmarked count and the items, each in a
// scope of its own, read by item(key, done), which returns a refusal or sets
// done when the data has run out.
template <typename TItem>
std::string Lists(CSerializer& s, uint32_t id, TItem item) {
    uint32_t entries = 0;
    if (record::Count(s, id, entries, 4)) return {};
    for (; entries > 0; --entries) {
        std::string key;
        s.ReadString(key);
        uint32_t count = 0;
        s.ReadUInt32(count);
        for (bool done = false; count > 0 && !done; --count)
            if (std::string why = item(key, done); !why.empty()) return why;
    }
    return {};
}

}  // namespace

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

void CLoadBudget::LayerTag(const CScriptBlock& tag) {
    Layer& layer = m_layers[tag.GetAttribute("id")];
    const std::string& name = tag.GetName();
    const std::string& file = tag.GetAttribute("file");
    const bool adds = name == "anime" && tag.GetAttribute("mode") == "add";
    if (name == "lyc" || name == "video" || (name == "anime" && !adds)) {
        layer = Layer{};
        if (name == "video") return;  // a movie's pictures are no one's to edit
        if (!file.empty()) layer.files.push_back(file);
        // "lyc" fills a rectangle when its picture does not load.
        if (name == "lyc" && tag.GetAttributes().count("width") && tag.GetAttributes().count("height") && tag.GetAttributes().count("color")) {
            const int64_t width = ToInteger(tag.GetAttribute("width")), height = ToInteger(tag.GetAttribute("height"));
            if (width > 0 && height > 0) layer.rectangle = width * height;
        }
    } else if (adds) {
        if (!file.empty()) layer.files.push_back(file);
    } else if (name == "lyedit") {
        ++layer.edits;
    }
}

std::string CLoadBudget::TagLists(uint32_t id, bool layers) {
    return Lists(*m_s, id, [&](const std::string& key, bool& done) {
        CScriptBlock tag;
        if ((done = record::Object(*m_s, tag))) return std::string();
        if (std::string why = Tag(tag); !why.empty()) return why;
        if (layers) {
            tag.SetAttribute("id", key);  // the record's id is the one the tag runs on
            LayerTag(tag);
        }
        return std::string();
    });
}

std::string CLoadBudget::Tags(uint32_t id) {
    uint32_t entries = 0;
    if (record::Count(*m_s, id, entries, 4)) return {};
    for (; entries > 0; --entries) {
        std::string key;
        m_s->ReadString(key);
        CScriptBlock tag;
        if (record::Object(*m_s, tag)) break;
        if (std::string why = Tag(tag); !why.empty()) return why;
    }
    return {};
}

std::string CLoadBudget::FontStacks() {
    // A font holds no scope of its own: each is passed over unread.
    return Lists(*m_s, 25, [this](const std::string&, bool& done) {
        if ((done = record::InScope(*m_s, [] {}))) return std::string();
        return ++m_fonts > kMaxFonts ? MoreThan(kMaxFonts, "fonts") : std::string();
    });
}

std::string CLoadBudget::Music() {
    bool playing = false;
    m_s->ReadBool(playing, 28);
    CScriptBlock tag;
    if (!playing || record::Scope(*m_s, tag, 29)) return {};
    return Tag(tag);
}

std::string CLoadBudget::MeasureEdits() {
    std::map<std::string, int64_t> measured;  // by file: layers often share one picture
    int64_t pixels = 0;
    for (const auto& entry : m_layers) {
        const Layer& layer = entry.second;
        if (layer.edits == 0) continue;
        int64_t picture = layer.rectangle;
        for (const std::string& file : layer.files) {
            auto size = measured.find(file);
            if (size == measured.end()) size = measured.emplace(file, m_picturePixels(file)).first;
            picture += size->second;
        }
        // The first edit may copy the picture; each edit walks every pixel.
        pixels += picture * (layer.edits + 1);
        if (pixels > kMaxEditPixels) return MoreThan(kMaxEditPixels, "pixels of layer edits");
    }
    return {};
}

std::string CLoadBudget::Count(CSerializer& serializer) {
    m_s = &serializer;
    // The parts in writing order: the serializer meets unnamed scopes only forward.
    std::string why = TagLists(24, false);   // page tags
    if (why.empty()) why = FontStacks();
    if (why.empty()) why = Tags(66);         // page-start prohibit tags; the pending ones are not run
    if (why.empty()) why = Tags(75);         // page-start layout tags
    if (why.empty()) why = TagLists(26, true);
    if (why.empty()) why = Tags(53);         // sound effects
    if (why.empty()) why = Music();
    m_s = nullptr;
    return why;
}

CLoadBudget CLoadBudget::ForEngine(CVelmora& engine) {
    return CLoadBudget([pictures = engine.GetStage().GetImageLoaders()](const std::string& file) -> int64_t {
        int width = 0, height = 0;
        if (!pictures || pictures->ReadSize(file, width, height)) return 0;
        return int64_t{width} * height;
    });
}

}  // namespace velmora
