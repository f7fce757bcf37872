// The longest a movie may take to bring its next picture: every movie reader
// refuses at its header a movie whose frames lie further apart, and ends a
// movie whose next picture is due further on than this beyond what it has
// shown and sounded so far. Far above the stills that real movies hold, so
// that a damaged or hostile frame rate or time stamp cannot make a movie,
// and the script that waits for its end, stand still for ever.
#pragma once

namespace velmora::platform {

constexpr double kMaxFrameSeconds = 10.0;

}  // namespace velmora::platform
