// Reveal tweens: the orders that turn a per-character delay into a wave, the
// tweens that bring new glyphs in and take a cleared page out, and the two id
// sets a text layer keeps of them.
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>

#include "display/tween.h"
#include "display/tween_registry.h"
#include "text/reveal_tween.h"
#include "text/text_line.h"

namespace velmora {
namespace {

using Pose = CTextLayer::CRestingPose;
using Setter = void (IDisplayObject::*)(float);

// By the record's param.
const struct { float Pose::*rest; Setter set; } kRevealProperties[] = {
    {&Pose::x, &IDisplayObject::SetX},           {&Pose::y, &IDisplayObject::SetY},
    {&Pose::alpha, &IDisplayObject::SetAlpha},   {&Pose::xscale, &IDisplayObject::SetScaleX},
    {&Pose::yscale, &IDisplayObject::SetScaleY}, {&Pose::rotate, &IDisplayObject::SetRotate},
};

// A uniform permutation drawn with rand(), so that seeding rand() repeats it.
template <typename T>
std::deque<T> Shuffled(std::deque<T> queue) {
    // Walks from the back: for each i the entry at i - 1 is swapped with one of the first i
    // entries, so it is settled. For 3 entries, i = 3 swaps position 2 with position rand() % 3,
    // then i = 2 swaps position 1 with position rand() % 2. A queue of 0 or 1 entries comes back
    // unchanged.
    for (size_t i = queue.size(); i > 1; --i) std::swap(queue[i - 1], queue[static_cast<size_t>(std::rand()) % i]);
    return queue;
}

// The front order, taken off the queue; 0 when the queue has run out.
template <typename T>
T PopFront(std::deque<T>& queue) {
    // T() is 0 for the int queues and 0.0f for the ruby queue, so a glyph beyond the collected
    // orders starts with no delay.
    if (queue.empty()) return T();
    const T front = queue.front();
    queue.pop_front();
    return front;
}

// delay × order in 32-bit arithmetic that wraps instead of being undefined.
int32_t StepDelay(int32_t delay, int32_t order) {
    // The product is formed in 64 bits and then cut to 32 through uint32_t. For example 100000 ×
    // 30000 = 3,000,000,000 comes out as -1,294,967,296.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(delay) * order));
}

// delay × a ruby order, in floating point and truncated; bounded so that the
// conversion stays defined.
int32_t StepDelay(int32_t delay, float order) {
    const double value = static_cast<double>(delay) * static_cast<double>(order);
    // The negated test also catches NaN and sends it to the minimum. In range, 30 × 1.5 gives 45.
    if (!(value > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (value >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// Unpacks a record for the public overload; delay arrives already scaled by the caller.
uint32_t MakeRevealTween(IDisplayObject& target, const Pose& pose, const CTextLayer::CTweenInfo& tween,
                         int32_t delay) {
    return MakeRevealTween(target, pose, tween.param, tween.ease, tween.diff, tween.time, delay, tween.yoyo,
                           tween.out);
}

}  // namespace

uint32_t MakeRevealTween(IDisplayObject& target, const Pose& pose, int32_t param, int32_t ease, float diff,
                         int32_t time, int32_t delay, int32_t yoyo, bool out) {
    // param indexes kRevealProperties, so only its six entries make a tween.
    if (param < 0 || param >= static_cast<int32_t>(std::size(kRevealProperties))) return kNoTween;
    const float rest = pose.*kRevealProperties[param].rest;
    const Setter set = kRevealProperties[param].set;
    const float shifted = rest + diff;
    // An in-tween puts the target at the shifted value before registering, so it already shows
    // that value before the tween first drives it.
    if (!out) (target.*set)(shifted);
    IDisplayObject* object = &target;
    // The setter captures a raw pointer to the target, hence the header's rule that the target
    // outlive the tween or finish it first.
    auto made = std::make_unique<TTween<float>>([object, set](float value) { (object->*set)(value); },
                                                out ? rest : shifted, out ? shifted : rest, time, delay);
    // The reference is taken before the unique_ptr moves into the registry. Moving the unique_ptr
    // does not move the tween, so ease and yoyo can still be set afterwards.
    TTween<float>& registered = *made;
    const uint32_t id = RegisterTween(std::move(made));
    registered.SetEaseType(ease);
    registered.SetYoyo(yoyo);
    return id;
}

// ---- lines and blocks ----

void CTextLayer::COneLine::ApplyTweens(int32_t firstIndex, const CTweenInfo& tween, OrderQueue& base,
                                       RubyOrderQueue& ruby, TweenIds& ids) {
    // Uses the same firstIndex test as CollectRevealOrders, so the blocks visited here match the
    // orders that were queued.
    for (const auto& block : m_blocks)
        if (block->FirstCharIndex() >= firstIndex) block->ApplyTweens(tween, base, ruby, ids);
}

void CTextLayer::COneBlock::ApplyTweens(const CTweenInfo& tween, OrderQueue& base, RubyOrderQueue& ruby,
                                        TweenIds& ids) {
    // In entire mode the block itself is tweened once, and it takes one order from the block
    // queue.
    if (tween.entire) {
        ids.insert(MakeRevealTween(*this, m_rest, tween, StepDelay(tween.delay, PopFront(base))));  // the block order
        return;
    }
    for (const auto& glyph : m_chars) {
        const int32_t order = PopFront(base);  // a glyph without sprite keeps its place in the wave
        if (glyph->GetSprite())
            ids.insert(MakeRevealTween(*glyph, glyph->GetRestingPose(), tween, StepDelay(tween.delay, order)));
    }
    for (const auto& glyph : m_rubyChars) {
        // Ruby orders are fractional, so the float overload of StepDelay scales them.
        const float order = PopFront(ruby);
        if (glyph->GetSprite())
            ids.insert(MakeRevealTween(*glyph, glyph->GetRestingPose(), tween, StepDelay(tween.delay, order)));
    }
}

// ---- the layer ----

void CTextLayer::CollectRevealOrders(int32_t firstIndex, OrderQueue& base, RubyOrderQueue& ruby, OrderQueue& block) {
    base.clear();
    ruby.clear();
    block.clear();
    // k numbers the base characters of the collected blocks in reading order. start keeps the
    // first order of each block so its ruby can be spread over it.
    int32_t k = 0;
    for (const auto& line : m_lines) {
        for (const auto& each : line->GetBlocks()) {
            if (each->FirstCharIndex() < firstIndex) continue;
            const int32_t start = k;
            const size_t baseCount = each->GetChars().size();
            for (size_t i = 0; i < baseCount; ++i) base.push_back(k++);
            const size_t rubyCount = each->GetRubyChars().size();
            // Ruby is spread evenly across its base. A block of 4 base characters starting at k =
            // 6 with 2 ruby characters has step 2, giving ruby orders 6 and 8.
            const float step = rubyCount ? static_cast<float>(baseCount) / static_cast<float>(rubyCount) : 0.0f;
            for (size_t i = 0; i < rubyCount; ++i)
                ruby.push_back(static_cast<float>(start) + step * static_cast<float>(i));
        }
    }
    // A block's order is the number of base characters in every block before it. Blocks of 3 and 5
    // characters get orders 0 and 3.
    int32_t before = 0;
    for (const auto& line : m_lines) {
        for (const auto& each : line->GetBlocks()) {
            block.push_back(before);
            before += static_cast<int32_t>(each->GetChars().size());
        }
    }
}

void CTextLayer::ApplyTweenList(const TweenList& tweens, int32_t firstIndex, TweenIds& ids) {
    OrderQueue base, block;
    RubyOrderQueue ruby;
    CollectRevealOrders(firstIndex, base, ruby, block);
    // Each queue is shuffled once per list, so every randomdelay record in it follows the same
    // permutation.
    const OrderQueue randomBase = Shuffled(base);
    const RubyOrderQueue randomRuby = Shuffled(ruby);
    const OrderQueue randomBlock = Shuffled(block);
    for (const CTweenInfo& tween : tweens) {
        const OrderQueue& baseSource = tween.randomdelay ? (tween.entire ? randomBlock : randomBase)
                                                         : (tween.entire ? block : base);
        const RubyOrderQueue& rubySource = tween.randomdelay ? randomRuby : ruby;
        // Each record consumes fresh copies.
        OrderQueue baseQueue = baseSource;
        RubyOrderQueue rubyQueue = rubySource;
        for (const auto& line : m_lines) line->ApplyTweens(firstIndex, tween, baseQueue, rubyQueue, ids);
    }
}

void CTextLayer::TweenNewChars(const TweenList& tweens, bool continuing) {
    Layout();  // positions are final before they are read
    // Unless continuing, every character is tweened in again from index 0.
    if (!continuing) m_shownCount = 0;
    ApplyTweenList(tweens, m_shownCount, m_inTweens);
    // The next continuing call starts after the characters tweened here.
    m_shownCount = m_charCount;
}

void CTextLayer::TweenAllChars(const TweenList& tweens) {
    // An empty layer still on its first line has nothing to clear.
    if (m_charCount == 0 && m_lineIndex == 0) return;
    FinishInTweens();
    // Running out-tweens hold raw pointers into m_retiredLines, so they are finished before those
    // lines are freed.
    FinishTweenSet(m_outTweens);
    m_retiredLines.clear();
    if (tweens.empty()) {
        m_lines.clear();
    } else {
        Layout();
        ApplyTweenList(tweens, 0, m_outTweens);
        // The lines are kept alive so the new out-tweens' pointers stay valid while they run.
        m_retiredLines = std::move(m_lines);  // drawn where their out-tweens leave them
        m_lines.clear();
    }
    m_laidOut = false;
    m_charCount = m_shownCount = m_lineIndex = 0;
    m_lineY = 0.0f;
    // The new page starts with one line and keeps the current indentation.
    m_lines.push_back(CreateLine());
    if (!m_indentStack.empty()) AddIndentPlaceholder(m_lines.back().get(), m_indentStack.back());
}

// An empty list finishes all tweens and drops the lines with no out-tween.
void CTextLayer::StopAllTweens() { TweenAllChars(TweenList()); }

void CTextLayer::FinishTweenSet(TweenIds& ids) {
    // FinishTween may run completions that touch the layer: finish a copy.
    const TweenIds finishing = std::move(ids);
    ids.clear();
    for (uint32_t id : finishing) FinishTween(id);
}

void CTextLayer::FinishInTweens() { FinishTweenSet(m_inTweens); }

void CTextLayer::FinishInTweensAndReset() {
    FinishInTweens();
    // Clearing m_laidOut makes the next Layout() recompute positions.
    m_laidOut = false;
}

bool CTextLayer::AreInTweensFinished() {
    // Ids stay in the set after their tweens end, so each one is checked with IsTweenRunning. An
    // empty set counts as finished.
    for (uint32_t id : m_inTweens)
        if (IsTweenRunning(id)) return false;
    return true;
}

bool CTextLayer::AreOutTweensFinished() {
    for (uint32_t id : m_outTweens)
        if (IsTweenRunning(id)) return false;
    return true;
}

}  // namespace velmora
