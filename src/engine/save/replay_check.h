// What a load may run again from a slot save. Each record of the save holds
// only the tags that the engine itself writes there. A save made elsewhere
// holds them in bounded numbers, and a tag of it that acts beyond the scene
// (it writes, spawns, listens, sends, loads, quits, calls Lua or writes a
// lasting variable the save names) or calls a macro runs only where one of
// the game's scripts holds it, as written: an event block, or the tag it queues.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "resources/script_block.h"

namespace velmora {

class CCaret;
class CSerializer;
class CVelmora;

namespace replay {

// The most a save from elsewhere may record (the player's own saves come
// back as the engine wrote them): the tags of one page, one layer or one
// position's queue, and the entries of one record (message layers, layer
// ids, effect ids, keys); the pictures of a layer tag, the threads of a
// video and the voices of the sound device are bounded apart.
constexpr size_t kMaxTags = 65536;
constexpr size_t kMaxEntries = 65536;
constexpr size_t kMaxFonts = 65536;        // in one message layer's font stack
constexpr size_t kMaxMessageLayers = 256;  // each a text layer with its glyph renderer
constexpr size_t kMaxVideoLayers = 64;     // each movie decodes on threads of its own
// The filled rectangles of the "lyc" tags together, in pixels (256 MiB, 32
// screens of 1920 x 1080): the only pictures whose size the save itself gives.
constexpr int64_t kMaxRectanglePixels = int64_t{1} << 26;
// The comparisons of a save from elsewhere's tags with the script tags of
// their names, in all (each distinct tag is compared once).
constexpr size_t kMaxScriptComparisons = size_t{1} << 22;

// The pixels of the rectangle that "lyc" fills when it has a size and a
// colour (no picture), else 0.
int64_t RectanglePixels(const CScriptBlock& tag);

// True when the tag, run, acts beyond the scene.
bool ActsBeyondScene(const CScriptBlock& tag);
// True when the tag calls a macro: its name is no tag of the engine.
bool IsMacroCall(const CScriptBlock& tag, const CVelmora& engine);
// A tag a save from elsewhere may queue only as the game's scripts hold it:
// one acting beyond the scene, or a macro call.
bool IsConfined(const CScriptBlock& tag, const CVelmora& engine);

// Why the recorded tags, event blocks and queued tags of a tagged body must
// not be replayed, or "". positions are the save's own (read already). A
// foreign save (not known as the player's own) is also held to the bounds
// above and to the game's scripts: every "*.iet" of its folder and packs,
// read once per engine.
std::string CheckReplay(CSerializer& serializer, CVelmora& engine, const std::vector<CCaret>& positions,
                        bool foreign);

}  // namespace replay
}  // namespace velmora
