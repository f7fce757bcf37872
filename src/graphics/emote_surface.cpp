// Loading an E-mote character through the process's E-mote device.
#include "graphics/emote_surface.h"

#include <algorithm>
#include <cstdint>

#include "platform/emote/emote_player.h"
#include "resources/file.h"

namespace velmora {

CEmoteSurface::CEmoteSurface() = default;

CEmoteSurface::~CEmoteSurface() {
    if (m_player) m_player->release();
}

bool CEmoteSurface::Load(const std::vector<std::shared_ptr<CFile>>& files, int width, int height,
                         bool autoProgress) {
    std::vector<std::vector<uint8_t>> blocks;
    for (const auto& file : files) {
        std::vector<uint8_t>& bytes = blocks.emplace_back(static_cast<size_t>(std::max(file->GetSize(), 0)));
        bytes.resize(static_cast<size_t>(file->Read(bytes.data(), bytes.size())));
    }
    platform::IEmotePlayer* player = platform::EmoteCreate()->CreatePlayer(blocks);
    if (!player) return true;
    if (m_player) m_player->release();
    m_player = player;
    m_autoProgress = autoProgress;
    (void)width;  // the size of a render target, which only the GPU renderer would make
    (void)height;
    player->show();
    return false;
}

}  // namespace velmora
