// The process-wide cache of rendered glyph cells, keyed by the face and
// everything that changes a cell's pixels. Entries stay until the process ends.
#pragma once
#include <cstdint>
#include <string>

#include <boost/unordered_map.hpp>

#include "text/font_renderer.h"

namespace velmora {

class CGlyphCache {
public:
    struct Key {
        std::string face;
        uint32_t size = 0;
        uint32_t shadow = 0;
        uint32_t outline = 0;
        uint32_t color = 0;         // 0xRRGGBB
        uint32_t shadowcolor = 0;
        uint32_t outlinecolor = 0;
        uint32_t styleCode = 0;     // the renderer's style byte * 65536 + the character code
        bool operator==(const Key& other) const;
    };
    // The seven values after the face, combined into the face's hash.
    struct HashKey {
        size_t operator()(const Key& key) const;
    };
    using Map = boost::unordered_map<Key, CFontRenderer::CClippedSurface, HashKey>;

    static const CFontRenderer::CClippedSurface* Find(const Key& key);  // null when absent
    static CFontRenderer::CClippedSurface& Get(const Key& key);         // inserts an empty cell when absent
    static Map& GetMap() { return s_cells; }  // for the cache files, which list and fill it

private:
    static Map s_cells;
};

}  // namespace velmora
