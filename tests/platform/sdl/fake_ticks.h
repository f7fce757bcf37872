// A frame pacer on a clock that stands still until a sleep, or a wait that
// no event ends, moves it to its deadline; it records both kinds of waits.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/frame_pacer.h"

namespace velmora::platform::testing {

struct FakeTicks {
    uint64_t now = 0;
    bool eventWaits = false;  // an event arrives during every wait
    std::vector<uint64_t> sleeps, waits;
    CFramePacer pacer{[this] { return now; },
                      [this](uint64_t deadline) {
                          sleeps.push_back(deadline);
                          now = deadline;
                      },
                      [this](uint64_t deadline) {
                          waits.push_back(deadline);
                          if (!eventWaits) now = deadline;
                          return eventWaits;
                      }};
};

}  // namespace velmora::platform::testing
