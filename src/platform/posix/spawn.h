// Starting another program without a shell and without waiting for it.
#pragma once
#include <string>
#include <vector>

namespace velmora::platform {

// Runs arguments[0], found through PATH, with arguments as its argument list
// exactly (no shell sees them). The child is reaped in the background when it
// ends, so the caller never waits. True when it could not be started.
[[nodiscard]] bool SpawnDetached(const std::vector<std::string>& arguments);

}  // namespace velmora::platform
