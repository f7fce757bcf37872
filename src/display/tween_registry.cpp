// The tween tables and the registry's operations.
#include "display/tween_registry.h"

#include <cassert>
#include <unordered_map>
#include <utility>

#include "resources/globals.h"

namespace velmora {
namespace {

using TweenTable = std::unordered_map<uint32_t, std::unique_ptr<ITween>>;

// The two tween tables of the process: the active one, and the one that
// takes tweens registered while the active one is being walked.
TweenTable g_activeTweens;
TweenTable g_pendingTweens;
uint32_t g_nextTweenId = 1;

[[maybe_unused]] const bool g_releaseRegistered =
    (RegisterGlobalRelease(GlobalSlot::kTweenTables, ClearGlobalTweens), true);

}  // namespace

uint32_t RegisterTween(std::unique_ptr<ITween> tween) {
    assert(tween);
    const uint32_t id = g_nextTweenId++;
    if (g_nextTweenId == kNoTween) g_nextTweenId = 1;  // after 2^32 - 1 tweens
    (g_tweenUpdating ? g_pendingTweens : g_activeTweens).emplace(id, std::move(tween));
    return id;
}

ITween* FindTween(uint32_t id) {
    auto it = g_activeTweens.find(id);
    if (it != g_activeTweens.end()) return it->second.get();
    it = g_pendingTweens.find(id);
    return it != g_pendingTweens.end() ? it->second.get() : nullptr;
}

bool IsTweenRunning(uint32_t id) { return FindTween(id) != nullptr; }

void StopTween(uint32_t id) {
    if (ITween* tween = FindTween(id)) tween->Stop();
}

void FinishTween(uint32_t id) {
    if (ITween* tween = FindTween(id)) tween->Finish();
}

void UpdateTweens(uint32_t now) {
    g_tweenUpdating = true;
    for (auto it = g_activeTweens.begin(); it != g_activeTweens.end();) {
        if (!it->second->Update(now)) {
            ++it;
            continue;
        }
        // Erased before it is deleted: what its functions release may stop
        // other tweens, and must find the table whole.
        std::unique_ptr<ITween> finished = std::move(it->second);
        it = g_activeTweens.erase(it);
    }
    g_tweenUpdating = false;
    for (auto& [id, tween] : g_pendingTweens) g_activeTweens.emplace(id, std::move(tween));
    g_pendingTweens.clear();
}

void ClearGlobalTweens() {
    // Deleting a tween may release an owner that stops, or even registers,
    // tweens: the tables are emptied first and walked again until they stay empty.
    while (!g_activeTweens.empty() || !g_pendingTweens.empty()) {
        TweenTable active = std::move(g_activeTweens);
        TweenTable pending = std::move(g_pendingTweens);
        g_activeTweens.clear();
        g_pendingTweens.clear();
    }
}

}  // namespace velmora
