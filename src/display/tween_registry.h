// The process-wide tween registry: it owns every running tween and names it
// by a number. Main thread, or the modal-loop thread while the main thread
// is blocked; never both at once, so there is no lock.
#pragma once
#include <cstdint>
#include <memory>

#include "display/tween.h"

namespace velmora {

constexpr uint32_t kNoTween = 0;  // never issued

// Takes the tween; ids run 1, 2, ... and are never reused. A tween registered
// while UpdateTweens runs (from a setter or on-finish) is first advanced in
// the next call.
uint32_t RegisterTween(std::unique_ptr<ITween> tween);
// Unknown ids are ignored; the tween leaves the registry at the next UpdateTweens.
void StopTween(uint32_t id);
void FinishTween(uint32_t id);
ITween* FindTween(uint32_t id);  // null when not registered (any more)
// Whether the id is still registered: a stopped or finished tween counts
// until the next UpdateTweens removes it.
bool IsTweenRunning(uint32_t id);

// Advances every tween with the frame time in ms and deletes those that end.
void UpdateTweens(uint32_t now);
// Deletes every tween without running its functions: at the engine's end,
// before what those functions reach goes, and again at exit.
void ClearGlobalTweens();

}  // namespace velmora
