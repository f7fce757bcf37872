// What a load from elsewhere may cost to rebuild its scene, counted on the
// work rather than on the records: the tags it runs again, the fonts it
// restores, the files it looks up and the pixels its layer edits copy and
// change. A save within the count bounds of replay_check.h could still
// freeze the game for minutes or take gigabytes; one over this budget is
// refused before the load changes anything. Each bound is far above what
// the engine writes for a real game; the player's own saves are not held to
// it, since what the engine made must load again.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/save/record_walk.h"
#include "resources/script_block.h"

namespace velmora {

class CSerializer;
class CVelmora;

class CLoadBudget : public record::IVisitor {
public:
    static constexpr int64_t kMaxTags = 32768;        // tags run again, in all parts together
    static constexpr int64_t kMaxFonts = 16384;       // fonts of all the font stacks together
    static constexpr int64_t kMaxFileLookups = 1024;  // files named by the tags run again, each name once
    // Pixels that "lyedit" copies (the first edit of a layer whose picture
    // other layers share) and changes (each edit the pixels it touches: a
    // filter its whole picture, a blend the picture it draws): 1 GiB at 32 bits.
    static constexpr int64_t kMaxEditPixels = int64_t{1} << 28;

    // The pixels of a picture file from its header, 0 when it cannot be read.
    using PicturePixels = std::function<int64_t(const std::string& file)>;
    CLoadBudget(PicturePixels picturePixels, record::BackLogMaker makeBackLog)
        : m_picturePixels(std::move(picturePixels)), m_makeBackLog(std::move(makeBackLog)) {}

    // Why rebuilding the scene of the tagged body would cost more tags,
    // fonts or files than the budget, in words that follow "since", or "".
    // Cheap: it stops reading where the budget runs out, so it comes first.
    std::string Walk(CSerializer& serializer);
    // Then, for a record that passed every other check: why its layer edits
    // would copy and change more pixels than the budget, or "". Only the
    // pictures of edited layers and the pictures they blend are measured,
    // each file once.
    std::string MeasureEdits();

    // The budget of the engine: pictures measured by the stage's image loaders.
    static CLoadBudget ForEngine(CVelmora& engine);

    std::string Count(const record::Part&, uint32_t, bool) override { return {}; }
    std::string Key(const record::Part&, const std::string&) override { return {}; }
    std::string Tag(const record::Part& part, const std::string& key, const CScriptBlock& tag) override;
    std::string Font(const record::Part& part, const std::string& key) override;

private:
    // A layer's pictures as its tags make them (files, and a rectangle's
    // pixels), and its edits: those that filter every pixel, and the
    // pictures the others blend onto it.
    struct Layer {
        std::vector<std::string> files;
        int64_t rectangle = 0;
        int64_t filters = 0;
        std::vector<std::string> blends;
        bool edited = false;
    };

    std::string Tag(const CScriptBlock& tag);
    void LayerTag(const std::string& id, const CScriptBlock& tag);
    int64_t Pixels(const std::string& file);  // measured once

    PicturePixels m_picturePixels;
    record::BackLogMaker m_makeBackLog;
    int64_t m_tags = 0;
    int64_t m_fonts = 0;
    std::set<std::string> m_files;
    std::map<std::string, Layer> m_layers;     // by layer id
    std::map<std::string, int64_t> m_measured;  // by file: layers often share one picture
};

}  // namespace velmora
