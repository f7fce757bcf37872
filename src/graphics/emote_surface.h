// An image that an E-mote player draws: the surface hosts the player (and
// releases it when it goes), so a layer showing it owns the character. On the
// software renderer the surface stays empty; without a player library no
// character loads at all, and the layer that shows the surface stays empty.
#pragma once
#include <memory>
#include <vector>

#include "graphics/surface.h"

namespace velmora {

class CFile;
namespace platform {
class IEmotePlayer;
}

class CEmoteSurface : public CSurface {
public:
    CEmoteSurface();
    ~CEmoteSurface() override;  // the player's reference is given back

    // Makes the player from the open data files (read from their start).
    // width and height size the GPU renderer's target (0: the character's
    // own size) and autoProgress lets it advance the player each frame; the
    // software renderer draws no character. True on failure (no player then).
    [[nodiscard]] virtual bool Load(const std::vector<std::shared_ptr<CFile>>& files, int width, int height,
                                    bool autoProgress);
    virtual platform::IEmotePlayer* GetPlayer() const { return m_player; }  // borrowed; null without one
    bool IsAutoProgress() const { return m_autoProgress; }

private:
    platform::IEmotePlayer* m_player = nullptr;
    bool m_autoProgress = false;
};

}  // namespace velmora
