// Frame animation by wall-clock time.
#include "display/animation_layer.h"

#include "resources/clock.h"

namespace velmora {

namespace {
// While set, every animation's Tick reads s_heldTime instead of the millisecond clock.
bool s_clockHeld = false;
uint32_t s_heldTime = 0;
}  // namespace

// Saves the previous hold so that nested holds restore it in reverse order when they end.
CAnimationClockHold::CAnimationClockHold(uint32_t now) : m_wasHeld(s_clockHeld), m_previous(s_heldTime) {
    s_clockHeld = true;
    s_heldTime = now;
}

CAnimationClockHold::~CAnimationClockHold() {
    s_clockHeld = m_wasHeld;
    s_heldTime = m_previous;
}

CAnimationLayer::CAnimationLayer() : CLayer(nullptr) {}

CAnimationLayer::~CAnimationLayer() = default;

std::unique_ptr<IDisplayObject> CAnimationLayer::Clone(bool deep) {
    if (!deep) return std::make_unique<CAnimationLayer>();
    // The private copy constructor shares the frame layers and copies the start time, the current
    // frame and the loop count.
    return std::unique_ptr<CAnimationLayer>(new CAnimationLayer(*this));
}

ILayer* CAnimationLayer::FirstFrame() const {
    const auto found = m_frames.find(0);
    return found == m_frames.end() ? nullptr : found->second.get();
}

ILayer* CAnimationLayer::CurrentFrame() const {
    const auto found = m_frames.find(m_currentFrameTime);
    return found == m_frames.end() ? nullptr : found->second.get();
}

float CAnimationLayer::GetWidth() {
    ILayer* first = FirstFrame();
    return first ? first->GetWidth() : 0.0f;
}

float CAnimationLayer::GetHeight() {
    ILayer* first = FirstFrame();
    return first ? first->GetHeight() : 0.0f;
}

float CAnimationLayer::GetRight() {
    ILayer* first = FirstFrame();
    return first ? first->GetRight() : GetX();
}

float CAnimationLayer::GetBottom() {
    ILayer* first = FirstFrame();
    return first ? first->GetBottom() : GetY();
}

uint32_t CAnimationLayer::GetChangeFlags() {
    // If a frame change is already pending, no tick runs here, so that change is reported before
    // the animation moves on.
    if ((GetPendingChangeBits() & kChangeContent) == 0) Tick();
    return GetVisible() ? GetPendingChangeBits() : GetPendingChangeBits() & kChangeVisibility;
}

void CAnimationLayer::OnUpdate(const CMatrix2D& world, float alpha, uint32_t bits) {
    Tick();
    if (ILayer* frame = CurrentFrame()) frame->Update(world, alpha);
}

void CAnimationLayer::Draw(const CMatrix2D& world, float alpha, uint32_t bits) {
    Tick();
    if (ILayer* frame = CurrentFrame()) frame->Render(world, alpha);
}

void CAnimationLayer::SetFirstFrame(std::shared_ptr<ILayer> layer) {
    m_frames.clear();
    m_frames[0] = std::move(layer);
    // A start of 0 makes the next tick take its time as the start of the first loop.
    m_startTime = 0;
    m_currentFrameTime = 0;
    m_loopCount = -1;
    AddChangeFlags(kChangeContent);
}

void CAnimationLayer::AddFrame(std::shared_ptr<ILayer> layer, uint32_t time) {
    if (time == 0) return;  // the first frame comes only from SetFirstFrame
    m_frames[time] = std::move(layer);
}

bool CAnimationLayer::HasNextFrame() {
    auto current = m_frames.find(m_currentFrameTime);
    if (current == m_frames.end()) return false;
    const auto next = std::next(current);
    // A null next entry is the end marker, so the frame before it counts as the last.
    return next != m_frames.end() && next->second != nullptr;
}

void CAnimationLayer::Tick() { TickAt(s_clockHeld ? s_heldTime : GetTickMilliseconds()); }

// Frames whose time has passed are stepped over in one tick, and a long gap
// runs through several loops; an end marker is never at 0, so each loop
// moves the start on and the walk ends.
void CAnimationLayer::TickAt(uint32_t now) {
    if (m_startTime == 0) m_startTime = now;
    auto current = m_frames.find(m_currentFrameTime);
    while (current != m_frames.end()) {
        const auto next = std::next(current);
        // Elapsed time is an unsigned difference, so it stays right across a wrap of the 32-bit
        // clock. Example: frames at 0 and 100, end marker at 250, start 1000, now 1300. The
        // elapsed 300 passes 100, then the loop point; the start becomes 1250, and 50 < 100 stops
        // the walk at frame 0.
        if (next == m_frames.end() || now - m_startTime < next->first) return;
        if (!next->second) {  // the loop point
            // With no loops left, the walk stays on the last frame and never goes back to 0.
            if (m_loopCount == 0) return;
            if (m_loopCount > 0) --m_loopCount;
            // Moving the start by the loop's length keeps the surplus time for the next loop.
            m_startTime += next->first;
            m_currentFrameTime = 0;
            current = m_frames.find(0);
        } else {
            m_currentFrameTime = next->first;
            current = next;
        }
        AddChangeFlags(kChangeContent);
    }
}

}  // namespace velmora
