// The glyph cache's map and its hash.
#include "text/glyph_cache.h"

#include <boost/functional/hash.hpp>

#include "resources/globals.h"

namespace velmora {

CGlyphCache::Map CGlyphCache::s_cells;

namespace {

const bool kCellsRegistered =
    (RegisterGlobalRelease(GlobalSlot::kGlyphCacheTable, [] { CGlyphCache::GetMap().clear(); }), true);

}  // namespace

bool CGlyphCache::Key::operator==(const Key& other) const {
    return face == other.face && size == other.size && shadow == other.shadow && outline == other.outline &&
           color == other.color && shadowcolor == other.shadowcolor && outlinecolor == other.outlinecolor &&
           styleCode == other.styleCode;
}

size_t CGlyphCache::HashKey::operator()(const Key& key) const {
    size_t seed = 0;
    // Every field that operator== compares enters the hash, the face's bytes as one range and then
    // the seven numbers in order, so equal keys always hash alike.
    const auto* face = reinterpret_cast<const signed char*>(key.face.data());
    boost::hash_combine(seed, boost::hash_range(face, face + key.face.size()));
    for (uint32_t value :
         {key.size, key.shadow, key.outline, key.color, key.shadowcolor, key.outlinecolor, key.styleCode})
        boost::hash_combine(seed, value);
    return seed;
}

const CFontRenderer::CClippedSurface* CGlyphCache::Find(const Key& key) {
    const auto found = s_cells.find(key);
    // The pointer points into the map and stays valid until that entry is erased or the map is
    // cleared; rehashing does not move entries.
    return found == s_cells.end() ? nullptr : &found->second;
}

// operator[] inserts a default cell, with no surface and a zero rectangle, when the key is absent,
// so callers test the surface before drawing.
CFontRenderer::CClippedSurface& CGlyphCache::Get(const Key& key) { return s_cells[key]; }

}  // namespace velmora
