// What a load may run again from a slot save. Each record of the save holds
// only the tags that the engine itself writes there, in bounded numbers; a
// tag that acts beyond the scene (it writes, spawns, listens, sends, loads or
// quits) runs from a save only where the game's own scripts hold it, as
// written: an event block the game registered, or the tag it queues.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "resources/script_block.h"
#include "script/script_blocks.h"

namespace velmora {

class CCaret;
class CSerializer;
class CVelmora;

namespace replay {

// The most a save may record: the tags of one page, one layer or one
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

// True when the tag, run, acts beyond the scene.
bool ActsBeyondScene(const CScriptBlock& tag);

// Why the recorded tags, event blocks and queued tags of a tagged body must
// not be replayed, or "". positions are the save's own (read already);
// scripts are those the save names (macro files, the right-click script),
// fresh the positions' scripts as they read now: with the engine's loaded
// ones they are where a tag acting beyond the scene must stand.
std::string CheckReplay(CSerializer& serializer, CVelmora& engine, const std::vector<CCaret>& positions,
                        const std::vector<std::string>& scripts,
                        const std::map<std::string, CScriptBlocks>& fresh);

}  // namespace replay
}  // namespace velmora
