// A frame pacer on a clock that stands still until a sleep, or a wait that
// no event ends, moves it to its deadline; it records both kinds of waits.
// Input may be set to arrive at a time: a sleep past it leaves it waiting, a
// wait past it ends there. A real clock wakes a little after the deadline:
// lateness says how much.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/frame_pacer.h"

namespace velmora::platform::testing {

struct FakeTicks {
    uint64_t now = 0;
    bool eventWaits = false;  // an event arrives during every wait
    uint64_t inputAt = 0;     // when arrive is called (0: never)
    uint64_t lateness = 0;    // how long after its deadline a sleep or an unbroken wait returns
    std::function<void()> arrive;
    std::vector<uint64_t> sleeps, waits;

    bool InputBy(uint64_t deadline) {
        if (inputAt == 0 || inputAt > deadline) return false;
        inputAt = 0;
        arrive();
        return true;
    }
    CFramePacer pacer{[this] { return now; },
                      [this](uint64_t deadline) {
                          sleeps.push_back(deadline);
                          InputBy(deadline);
                          now = deadline + lateness;
                      },
                      [this](uint64_t deadline) {
                          waits.push_back(deadline);
                          const uint64_t at = inputAt;
                          if (InputBy(deadline)) {
                              now = at;
                              return true;
                          }
                          if (!eventWaits) now = deadline + lateness;
                          return eventWaits;
                      }};
};

}  // namespace velmora::platform::testing
