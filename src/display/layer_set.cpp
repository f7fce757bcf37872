// Two-page layer sets: forwarding to the pages, copy-on-write child maps,
// dotted paths and flips.
#include "display/layer_set.h"

#include <cassert>
#include <unordered_set>

#include "resources/globals.h"
#include "resources/number_parsing.h"
#include "resources/string_helpers.h"

namespace velmora {
namespace {

// Cuts path at its first '.' that is a character of its own; true when there was one.
bool SplitLayerPath(const std::string& path, int charset, std::string& first, std::string& rest) {
    // For "bg.chara.face" this gives first "bg" and rest "chara.face"; each caller then hands rest
    // to the child named first, which splits it again. The charset is passed so a '.' byte inside
    // a multibyte character is not taken as the separator.
    const char* dot = FindCharSkippingMultibyte(path.c_str(), '.', &first, charset);
    // With no separator, rest keeps whatever it held. Callers read rest only when this returns
    // true, and otherwise use first as the name of the child itself.
    if (*dot != '.') return false;
    rest = dot + 1;
    return true;
}

}  // namespace

// Only a '-' in the first position is allowed, so "-5" and even a lone "-" count as numeric, while
// "1-2" and "" do not. "007" is numeric, which is why it shares a key with "7".
bool IsNumericName(const std::string& name) {
    if (name.empty()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (!digit && !(i == 0 && name[i] == '-')) return false;
    }
    return true;
}

// Comparing a numeric with another name byte-wise, as two names of one kind
// are, is not transitive (2 < 10 < 1a < 2), which a std::map must never see.
bool CompareLayerNames(const std::string& a, const std::string& b) {
    const bool numericA = IsNumericName(a), numericB = IsNumericName(b);
    // Numeric names compare by value: "2" < "10" holds here, although byte-wise "10" sorts first.
    if (numericA && numericB) return Atoi32(a.c_str()) < Atoi32(b.c_str());  // saturating, as the C runtime's
    // Exactly one name is numeric, so it goes first: for ("10", "1a") this returns true, and for
    // ("1a", "10") it returns false.
    if (numericA != numericB) return numericA;
    // Two non-numeric names keep plain byte order, so "B" sorts before "a".
    return a < b;
}

// ---- CPropertyHolder

CLayerSet::CPropertyHolder::CPropertyHolder(std::weak_ptr<CLayerSet> owner)
    : CLayer(nullptr), m_owner(std::move(owner)) {}

CLayerSet::CPropertyHolder::~CPropertyHolder() = default;

// A shallow clone is a fresh holder with default properties; a deep one copies this holder's
// properties. Both keep the same weak owner, so the back page that PrepareBackPage makes still
// draws that set's children.
std::unique_ptr<IDisplayObject> CLayerSet::CPropertyHolder::Clone(bool deep) {
    auto clone = std::make_unique<CPropertyHolder>(m_owner);
    if (deep) clone->CopyFrom(*this);
    return clone;
}

// The bits are not used. The owner's UpdateChildren reads its own back-page mode, so this one call
// serves both current and back passes. Once the owner is gone, nothing happens.
void CLayerSet::CPropertyHolder::OnUpdate(const CMatrix2D& world, float alpha, uint32_t bits) {
    if (auto owner = m_owner.lock()) owner->UpdateChildren(world, alpha);
}

void CLayerSet::CPropertyHolder::Draw(const CMatrix2D& world, float alpha, uint32_t bits) {
    if (auto owner = m_owner.lock()) owner->DrawChildren(world, alpha);
}

// The children lie in this page's space, so WithLocalTransform is applied to m first, according to
// localApplied, before the children add their bounds.
void CLayerSet::CPropertyHolder::UnionTransformedBounds(FloatRect& bounds, const CMatrix2D& m, bool localApplied) {
    if (auto owner = m_owner.lock()) owner->GetChildrenBounds(bounds, WithLocalTransform(m, localApplied));
}

void CLayerSet::CPropertyHolder::AppendTransformedQuad(std::vector<FloatPolygon>& polygons, const CMatrix2D& m,
                                                       bool localApplied) {
    if (auto owner = m_owner.lock()) owner->GetChildrenQuads(polygons, WithLocalTransform(m, localApplied));
}

// ---- CLayerSet

CLayerSet::CLayerSet(std::shared_ptr<IGraphicsRenderer> renderer)
    : m_selfToken(this), m_renderer(std::move(renderer)), m_charset(g_charset) {
    // The page holds only a weak view of the self token, a shared_ptr whose deleter does nothing,
    // so lock() succeeds only while this set lives. Back and current page start at index 0, so
    // setters touch one page until PrepareBackPage runs.
    m_pages[0] = std::make_shared<CPropertyHolder>(m_selfToken.Get());
}

CLayerSet::CLayerSet(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<ILayer> page)
    : m_selfToken(this), m_renderer(std::move(renderer)), m_kind(kSingleLayer),
      m_charset(g_charset) {
    // A single layer needs a page; there is no holder to fall back on.
    assert(page);
    m_pages[0] = std::move(page);
}

CLayerSet::~CLayerSet() = default;

// m_selfToken is built from this before the defaulted assignment runs, and CSelfToken's assignment
// does nothing, so the copy never takes the other set's token.
CLayerSet::CLayerSet(const CLayerSet& other) : m_selfToken(this) { *this = other; }

std::unique_ptr<IDisplayObject> CLayerSet::Clone(bool deep) {
    // Shallow gives an empty container whatever this set's kind is; ChangeChild relies on this to
    // make missing path containers.
    if (!deep) return std::make_unique<CLayerSet>(m_renderer);
    return std::unique_ptr<CLayerSet>(new CLayerSet(*this));
}

// The page is held for the pass: a handler run by it may flip this set.
void CLayerSet::Update(const CMatrix2D& parent, float parentAlpha) {
    // Without this copy, a Flip run by a handler could reset m_pages[m_currentPage] and destroy
    // the page in the middle of its own Update.
    const std::shared_ptr<ILayer> page = m_pages[m_currentPage];
    page->Update(parent, parentAlpha);
}

void CLayerSet::Render(const CMatrix2D& parent, float parentAlpha) {
    const std::shared_ptr<ILayer> page = m_pages[m_currentPage];
    page->Render(parent, parentAlpha);
}

void CLayerSet::UnionTransformedBounds(FloatRect& bounds, const CMatrix2D& m, bool localApplied) {
    CurrentPage()->UnionTransformedBounds(bounds, m, localApplied);
}

void CLayerSet::AppendTransformedQuad(std::vector<FloatPolygon>& polygons, const CMatrix2D& m, bool localApplied) {
    CurrentPage()->AppendTransformedQuad(polygons, m, localApplied);
}

void CLayerSet::ClearChangeFlags() {
    ForEachPage([](ILayer& page) { page.ClearChangeFlags(); });
    // Only a container goes on to its children and intermediate images.
    if (m_kind != kContainer) return;
    for (auto& entry : m_childMaps[m_currentMap]) entry.second->ClearChangeFlags();
    // When both states share one map, it is walked once.
    if (m_backMap != m_currentMap) {
        for (auto& entry : m_childMaps[m_backMap]) entry.second->ClearChangeFlags();
    }
    const auto& current = m_intermediate[kCurrentImage];
    const auto& back = m_intermediate[kBackImage];
    if (current) current->ClearChangeFlags();
    // After a Flip both image slots hold the same layer, so it is cleared once.
    if (back && back != current) back->ClearChangeFlags();
}

std::shared_ptr<ISurface> CLayerSet::GetSurface() {
    if (m_kind == kContainer && m_intermediate[kCurrentImage]) return m_intermediate[kCurrentImage]->GetSurface();
    return CurrentPage()->GetSurface();
}

std::shared_ptr<ISurface> CLayerSet::GetMask() {
    return m_kind == kContainer ? m_mask : CurrentPage()->GetMask();
}

void CLayerSet::SetSurface(std::shared_ptr<ISurface> surface) {
    ForEachPage([&](ILayer& page) { page.SetSurface(surface); });
}

void CLayerSet::SetMask(std::shared_ptr<ISurface> mask) {
    if (m_kind != kContainer) {
        ForEachPage([&](ILayer& page) { page.SetMask(mask); });
        return;
    }
    // A container does not pass its mask to its pages. AddChangeFlags reaches both pages, so the
    // next frame sees a content change in either state.
    m_mask = std::move(mask);
    AddChangeFlags(kChangeContent);
}

template <typename F>
void CLayerSet::InBackPageMode(F pass) {
    // The old value is restored instead of cleared, so a back pass started inside another back
    // pass leaves the outer one in back mode.
    const bool saved = m_backPageMode;
    m_backPageMode = true;
    pass(m_pages[m_backPage]);  // a shared copy: the pass may flip this set
    m_backPageMode = saved;
}

void CLayerSet::UpdateBackPage(const CMatrix2D& parent, float alpha) {
    // The page's update reaches UpdateChildren, which sees the mode set here and calls
    // UpdateBackPage on each child, so the whole subtree runs in its back state.
    InBackPageMode([&](std::shared_ptr<ILayer> page) { page->Update(parent, alpha); });
}

void CLayerSet::RenderBackPage(const CMatrix2D& parent, float alpha) {
    InBackPageMode([&](std::shared_ptr<ILayer> page) { page->Render(parent, alpha); });
}

void CLayerSet::UnionBackPageBounds(FloatRect& bounds, const CMatrix2D& m, bool localApplied) {
    InBackPageMode([&](std::shared_ptr<ILayer> page) { page->UnionTransformedBounds(bounds, m, localApplied); });
}

void CLayerSet::AppendBackPageQuad(std::vector<FloatPolygon>& polygons, const CMatrix2D& m, bool localApplied) {
    InBackPageMode([&](std::shared_ptr<ILayer> page) { page->AppendTransformedQuad(polygons, m, localApplied); });
}

std::shared_ptr<ILayer> CLayerSet::PrepareBackPage() {
    // For example, with current 0 and back 0, the current page is cloned into slot 1 and back
    // becomes 1. Later calls return that page until Flip makes it current and resets slot 0.
    if (m_backPage == m_currentPage) {
        std::shared_ptr<IDisplayObject> clone = CurrentPage()->Clone(true);
        auto page = std::dynamic_pointer_cast<ILayer>(clone);
        assert(page);  // a layer clones into a layer of its own class
        m_backPage = 1 - m_currentPage;
        m_pages[m_backPage] = std::move(page);
    }
    return m_pages[m_backPage];
}

std::shared_ptr<CLayerSet> CLayerSet::FindLayer(const std::string& path) {
    std::string first, rest;
    const bool dotted = SplitLayerPath(path, m_charset, first, rest);
    // The back map is searched, so a child stored by SetChild is found before the next Flip.
    const ChildMap& back = m_childMaps[m_backMap];
    const auto it = back.find(first);
    if (it == back.end()) return nullptr;
    if (!dotted) return it->second;
    // Only a container can hold the rest of a dotted path; a single layer there yields null.
    if (it->second->GetKind() != kContainer) return nullptr;
    return it->second->FindLayer(rest);
}

CLayerSet::Reach CLayerSet::Reaches(const std::string& path, bool back) {
    const std::shared_ptr<CLayerSet> target = FindLayer(path);
    // The target is found in the back state, but the walk below follows the state given by back.
    // If that path leads to another set, the walk ends with kNotInState.
    return target ? Reaches(path, *target, back, 1.0f) : Reach::kNotInState;
}

// As the passes go: a page collapsed or hidden is left with all below it (a
// movie's own page is tested as its layer tests it); a container draws its
// children while the alpha it is drawn with shows, into its image at full alpha.
CLayerSet::Reach CLayerSet::Reaches(const std::string& path, const CLayerSet& target, bool back, float alpha) {
    ILayer& page = *m_pages[back ? m_backPage : m_currentPage];
    // An invisible page hides everything below it, whatever the alpha or scale.
    if (!page.GetVisible()) return Reach::kHidden;
    if (path.empty()) {
        if (this != &target) return Reach::kNotInState;
        // At the target only visibility and a positive scale count; its own alpha is not
        // multiplied in.
        return page.GetScaleX() > 0.0f && page.GetScaleY() > 0.0f ? Reach::kReached : Reach::kHidden;
    }
    alpha *= page.GetAlpha();
    // Written as !(alpha >= kEpsilon) so a NaN alpha also counts as hidden.
    if (page.GetScaleX() <= 0.0f || page.GetScaleY() <= 0.0f || !(alpha >= CMatrix2D::kEpsilon))
        return Reach::kHidden;
    // The reset comes after the check, so this container's own alpha can still hide it; only its
    // children are drawn at full alpha.
    if (m_intermediate[back ? kBackImage : kCurrentImage]) alpha = 1.0f;
    std::string first, rest;
    const bool dotted = SplitLayerPath(path, m_charset, first, rest);
    const ChildMap& children = m_childMaps[back ? m_backMap : m_currentMap];
    const auto it = children.find(first);
    if (it == children.end()) return Reach::kNotInState;
    return it->second->Reaches(dotted ? rest : std::string(), target, back, alpha);
}

std::vector<FloatPolygon> CLayerSet::CurrentOutlines(const std::string& path) {
    return CurrentOutlines(path, CMatrix2D());
}

std::vector<FloatPolygon> CLayerSet::CurrentOutlines(const std::string& path, CMatrix2D matrix) {
    ILayer& page = *CurrentPage();
    std::vector<FloatPolygon> outlines;
    if (path.empty()) {
        // localApplied is false, so the page adds its own transform to matrix.
        page.AppendTransformedQuad(outlines, matrix, false);
        return outlines;
    }
    // Pages that are not CDisplayObjects have no local transform to apply, so the result is empty.
    auto* object = dynamic_cast<CDisplayObject*>(&page);  // a container's page is a layer of its own
    if (!object) return outlines;
    // matrix is a copy for each level, so this page's transform reaches only its descendants.
    object->ApplyLocalTransform(matrix);
    std::string first, rest;
    const bool dotted = SplitLayerPath(path, m_charset, first, rest);
    const ChildMap& children = m_childMaps[m_currentMap];
    const auto it = children.find(first);
    if (it == children.end()) return outlines;
    return it->second->CurrentOutlines(dotted ? rest : std::string(), matrix);
}

// Whether anything changed is not reported.
void CLayerSet::SetChild(const std::string& path, std::shared_ptr<CLayerSet> layer) { ChangeChild(path, layer); }

bool CLayerSet::ChangeChild(const std::string& path, const std::shared_ptr<CLayerSet>& layer) {
    // A set stored inside its own tree would make a loop that no pass leaves and no set outlives.
    if (layer && layer->IsInTree(this)) return false;
    std::string first, rest;
    if (SplitLayerPath(path, m_charset, first, rest)) {
        ChildMap& back = m_childMaps[m_backMap];
        const auto it = back.find(first);
        std::shared_ptr<CLayerSet> child;
        bool created = false;
        if (it != back.end()) {
            child = it->second;
            // A path cannot pass through a single layer.
            if (child->GetKind() != kContainer) return false;
        } else {
            // Removing through a missing container changes nothing.
            if (!layer) return false;
            CopyChildrenOnWrite();
            std::shared_ptr<IDisplayObject> clone = Clone(false);  // an empty container of this set's class
            child = std::dynamic_pointer_cast<CLayerSet>(clone);
            // The map is indexed afresh because CopyChildrenOnWrite may have moved m_backMap. The
            // reference back may now be the current map, and writing through it would change what
            // is shown.
            m_childMaps[m_backMap][first] = child;
            created = true;
        }
        // A container made here is kept, and true is returned, even when the inner change fails.
        // An existing child is shared by both maps, but the change goes to that child's own back
        // state.
        if (!child->ChangeChild(rest, layer) && !created) return false;
    } else {
        // Removing a missing name still splits off a back map and reports a change.
        CopyChildrenOnWrite();
        if (layer) {
            m_childMaps[m_backMap][first] = layer;
        } else {
            m_childMaps[m_backMap].erase(first);
        }
    }
    // A composed image must be redrawn for the back state.
    if (m_intermediate[kCurrentImage]) m_redrawBits |= kRedrawBack;
    return true;
}

// The first change after a flip gives the back state its own map, holding the same children.
void CLayerSet::CopyChildrenOnWrite() {
    if (m_backMap != m_currentMap) return;
    m_backMap = 1 - m_currentMap;
    // Copying the map copies shared_ptrs, so both states hold the same child objects until a name
    // is changed.
    m_childMaps[m_backMap] = m_childMaps[m_currentMap];
}

// Both maps are searched: the back state becomes current at the next flip.
bool CLayerSet::IsInTree(const CLayerSet* node) const {
    // The node is compared before the visited check, so a shared subtree is walked only once and a
    // cycle still ends.
    std::unordered_set<const CLayerSet*> visited;
    std::vector<const CLayerSet*> pending{this};
    while (!pending.empty()) {
        const CLayerSet* set = pending.back();
        pending.pop_back();
        if (set == node) return true;
        if (!visited.insert(set).second) continue;
        for (const ChildMap& map : set->m_childMaps) {
            for (const auto& entry : map) pending.push_back(entry.second.get());
        }
    }
    return false;
}

void CLayerSet::Flip() {
    // Only children of the incoming state flip; a child left only in the old map stays as it was.
    for (auto& entry : m_childMaps[m_backMap]) entry.second->Flip();
    const bool changed = m_backPage != m_currentPage || m_backMap != m_currentMap;
    // A pass that holds this page in a local shared_ptr keeps it alive after this reset.
    if (m_backPage != m_currentPage) m_pages[m_currentPage].reset();
    if (m_backMap != m_currentMap) m_childMaps[m_currentMap].clear();
    // From here on back equals current, so the next change clones or copies again.
    m_currentPage = m_backPage;
    m_currentMap = m_backMap;
    // A child that went leaves no bit of its own; what the set shows came
    // or went, which its page's visibility bit tells (a composed image of
    // the back state stays as it is).
    if (changed) m_pages[m_currentPage]->AddChangeFlags(kChangeVisibility);
    m_intermediate[kCurrentImage] = m_intermediate[kBackImage];
    // Any pending redraw becomes a redraw of the current image: for example, kRedrawBack (0x2)
    // becomes kRedrawCurrent (0x1).
    if (m_redrawBits != 0) m_redrawBits = kRedrawCurrent;
}

uint32_t CLayerSet::GetChangeFlags() {
    ILayer& page = *CurrentPage();
    const uint32_t bits = page.GetChangeFlags();
    // The content bit is added only when ShowsContent accepts the page, so changes below a hidden
    // page stay pending.
    return ShowsContent(page) && HasChanges(false) ? bits | kChangeContent : bits;
}

// A current child's change bits hold those of its own children already.
bool CLayerSet::HasChanges(bool back) {
    // A single layer reports no changes below it.
    if (m_kind != kContainer) return false;
    for (const auto& entry : back ? m_childMaps[m_backMap] : m_childMaps[m_currentMap]) {
        CLayerSet& child = *entry.second;
        if (!back) {
            // A child's GetChangeFlags already folds in its own subtree through this method, so no
            // recursion is needed here.
            if (child.GetChangeFlags() != 0) return true;
            continue;
        }
        // In the back state, descent happens only when that page shows content. GetBackPage gives
        // the current page when the two are in step.
        ILayer& page = *child.GetBackPage();
        if (page.GetChangeFlags() != 0 || (ShowsContent(page) && child.HasChanges(true))) return true;
    }
    return false;
}

std::vector<std::shared_ptr<CLayerSet>> CLayerSet::SnapshotChildren(bool back) const {
    std::vector<std::shared_ptr<CLayerSet>> children;
    const ChildMap& map = back ? m_childMaps[m_backMap] : m_childMaps[m_currentMap];
    // The vector holds the children alive even if a handler erases them or flips the maps during
    // the pass.
    children.reserve(map.size());
    for (const auto& entry : map) children.push_back(entry.second);
    return children;
}

// Topmost first, so the child drawn on top handles the pointer first.
void CLayerSet::UpdateChildren(const CMatrix2D& world, float alpha) {
    if (m_intermediate[kCurrentImage]) UpdateIntermediate(world, alpha);
    const bool back = m_backPageMode;
    const auto children = SnapshotChildren(back);
    // The map runs lowest first, so the reverse order starts with the topmost child.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (back) {
            (*it)->UpdateBackPage(world, alpha);
        } else {
            (*it)->Update(world, alpha);
        }
    }
}

void CLayerSet::DrawChildren(const CMatrix2D& world, float alpha) {
    // With an image, DrawIntermediate replaces the direct drawing of the children.
    if (m_intermediate[kCurrentImage]) return DrawIntermediate(world, alpha);
    const bool back = m_backPageMode;
    for (const auto& child : SnapshotChildren(back)) {
        if (back) {
            child->RenderBackPage(world, alpha);
        } else {
            child->Render(world, alpha);
        }
    }
}

void CLayerSet::GetChildrenBounds(FloatRect& bounds, const CMatrix2D& m) {
    // localApplied is false, so each child applies its own transform under m.
    for (const auto& entry : m_childMaps[m_backPageMode ? m_backMap : m_currentMap]) {
        if (m_backPageMode) {
            entry.second->UnionBackPageBounds(bounds, m, false);
        } else {
            entry.second->UnionTransformedBounds(bounds, m, false);
        }
    }
}

void CLayerSet::GetChildrenQuads(std::vector<FloatPolygon>& polygons, const CMatrix2D& m) {
    for (const auto& entry : m_childMaps[m_backPageMode ? m_backMap : m_currentMap]) {
        if (m_backPageMode) {
            entry.second->AppendBackPageQuad(polygons, m, false);
        } else {
            entry.second->AppendTransformedQuad(polygons, m, false);
        }
    }
}

}  // namespace velmora
