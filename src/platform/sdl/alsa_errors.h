// ALSA prints its own errors on standard error while SDL probes for a card;
// with no card that is a page of "cannot find card" lines for a fallback
// that works. The sound device says in one line what happened instead.
#pragma once

namespace velmora::platform {

// Routes ALSA's error printing to nowhere; nothing happens where ALSA is absent.
void SilenceAlsaErrors();

}  // namespace velmora::platform
