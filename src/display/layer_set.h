// Two-page layer sets: a layer that exists as a current page, which the screen
// shows, and a back page, which script changes for the next transition go to.
// A container's page draws the set's children, kept by name once for the
// current and once for the back state; Flip makes the back state current for
// a whole tree. Children are addressed by dotted paths ("bg.chara.face").
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display/layer.h"

namespace velmora {

// Drawing order of child names, lowest first. Names of decimal digits with an
// optional leading '-' are numeric and sort by their 32-bit value ("007" and
// "7" are one key); other names sort byte-wise; numeric names come before all
// others, so that the order stays consistent when both kinds are mixed.
bool IsNumericName(const std::string& name);
bool CompareLayerNames(const std::string& a, const std::string& b);
struct LayerNameLess {
    bool operator()(const std::string& a, const std::string& b) const { return CompareLayerNames(a, b); }
};

class CLayerSet : public ILayer {
public:
    using ChildMap = std::map<std::string, std::shared_ptr<CLayerSet>, LayerNameLess>;
    enum : int { kContainer = 0, kSingleLayer = 1 };

    // The page of a container: a complete layer holding the container's own
    // properties, whose passes update and draw the container's children.
    class CPropertyHolder : public CLayer {
    public:
        explicit CPropertyHolder(std::weak_ptr<CLayerSet> owner);
        ~CPropertyHolder() override;
        std::unique_ptr<IDisplayObject> Clone(bool deep) override;  // same owner
        void OnUpdate(const CMatrix2D& world, float alpha, uint32_t bits) override;
        void Draw(const CMatrix2D& world, float alpha, uint32_t bits) override;
        void UnionTransformedBounds(FloatRect& bounds, const CMatrix2D& m, bool localApplied) override;
        void AppendTransformedQuad(std::vector<FloatPolygon>& polygons, const CMatrix2D& m,
                                   bool localApplied) override;

    private:
        // Weak: a cloned page, or a page shared by a cloned set, may outlive
        // the set; it then has no children to pass on to.
        std::weak_ptr<CLayerSet> m_owner;
    };

    explicit CLayerSet(std::shared_ptr<IGraphicsRenderer> renderer);                       // a container
    CLayerSet(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<ILayer> page);  // a single layer
    ~CLayerSet() override;

    // A new container on the same renderer; deep shares this set's pages and children.
    std::unique_ptr<IDisplayObject> Clone(bool deep) override;
    // Passes, getters and the bounds go to the current page; setters to both pages.
    void Update(const CMatrix2D& parent, float parentAlpha) override;
    void Render(const CMatrix2D& parent, float parentAlpha) override;
    float GetX() override { return CurrentPage()->GetX(); }
    float GetY() override { return CurrentPage()->GetY(); }
    float GetRight() override { return CurrentPage()->GetRight(); }
    float GetBottom() override { return CurrentPage()->GetBottom(); }
    float GetWidth() override { return CurrentPage()->GetWidth(); }
    float GetHeight() override { return CurrentPage()->GetHeight(); }
    float GetAlpha() override { return CurrentPage()->GetAlpha(); }
    float GetAnchorX() override { return CurrentPage()->GetAnchorX(); }
    float GetAnchorY() override { return CurrentPage()->GetAnchorY(); }
    float GetScaleX() override { return CurrentPage()->GetScaleX(); }
    float GetScaleY() override { return CurrentPage()->GetScaleY(); }
    float GetRotate() override { return CurrentPage()->GetRotate(); }
    bool GetReverseX() override { return CurrentPage()->GetReverseX(); }
    bool GetReverseY() override { return CurrentPage()->GetReverseY(); }
    bool GetVisible() override { return CurrentPage()->GetVisible(); }
    // The current page's, with the content bit while something it shows
    // below has changes (HasChanges): what the set draws has changed.
    uint32_t GetChangeFlags() override;
    void SetX(float value) override { ForEachPage([&](ILayer& page) { page.SetX(value); }); }
    void SetY(float value) override { ForEachPage([&](ILayer& page) { page.SetY(value); }); }
    void SetAlpha(float value) override { ForEachPage([&](ILayer& page) { page.SetAlpha(value); }); }
    void SetAnchorX(float value) override { ForEachPage([&](ILayer& page) { page.SetAnchorX(value); }); }
    void SetAnchorY(float value) override { ForEachPage([&](ILayer& page) { page.SetAnchorY(value); }); }
    void SetScaleX(float value) override { ForEachPage([&](ILayer& page) { page.SetScaleX(value); }); }
    void SetScaleY(float value) override { ForEachPage([&](ILayer& page) { page.SetScaleY(value); }); }
    void SetRotate(float degrees) override { ForEachPage([&](ILayer& page) { page.SetRotate(degrees); }); }
    void SetReverseX(bool value) override { ForEachPage([&](ILayer& page) { page.SetReverseX(value); }); }
    void SetReverseY(bool value) override { ForEachPage([&](ILayer& page) { page.SetReverseY(value); }); }
    void SetVisible(bool value) override { ForEachPage([&](ILayer& page) { page.SetVisible(value); }); }
    void AddChangeFlags(uint32_t bits) override { ForEachPage([&](ILayer& page) { page.AddChangeFlags(bits); }); }
    void UnionTransformedBounds(FloatRect& bounds, const CMatrix2D& m, bool localApplied) override;
    void AppendTransformedQuad(std::vector<FloatPolygon>& polygons, const CMatrix2D& m, bool localApplied) override;
    void ClearChangeFlags() override;  // both pages, then the whole tree below

    // A container with an intermediate image gives that image.
    std::shared_ptr<ISurface> GetSurface() override;
    // A container keeps its own mask; a single layer's is its page's.
    std::shared_ptr<ISurface> GetMask() override;
    const FloatRect& GetClipRect() override { return CurrentPage()->GetClipRect(); }
    int GetLayerMode() override { return CurrentPage()->GetLayerMode(); }
    int GetColorKey() override { return CurrentPage()->GetColorKey(); }
    bool GetNegative() override { return CurrentPage()->GetNegative(); }
    bool GetGrayscale() override { return CurrentPage()->GetGrayscale(); }
    uint32_t GetColorMultiply() override { return CurrentPage()->GetColorMultiply(); }
    std::string GetShader() override { return CurrentPage()->GetShader(); }
    ShaderConstants GetShaderConstants() override { return CurrentPage()->GetShaderConstants(); }
    SurfaceList GetShaderTextures() override { return CurrentPage()->GetShaderTextures(); }
    void GetMaskTransition(int& vague, int& step) override { CurrentPage()->GetMaskTransition(vague, step); }
    int GetClickableThreshold() override { return CurrentPage()->GetClickableThreshold(); }
    bool GetDraggable() override { return CurrentPage()->GetDraggable(); }
    FloatRect GetDragArea() override { return CurrentPage()->GetDragArea(); }
    Handler GetHandler(int kind) override { return CurrentPage()->GetHandler(kind); }
    bool IsHandlerEnabled(int kind) override { return CurrentPage()->IsHandlerEnabled(kind); }
    void SetSurface(std::shared_ptr<ISurface> surface) override;
    void SetMask(std::shared_ptr<ISurface> mask) override;
    void SetClipRect(const FloatRect& rect) override { ForEachPage([&](ILayer& page) { page.SetClipRect(rect); }); }
    void SetLayerMode(int mode) override { ForEachPage([&](ILayer& page) { page.SetLayerMode(mode); }); }
    void SetColorKey(int color) override { ForEachPage([&](ILayer& page) { page.SetColorKey(color); }); }
    void SetNegative(bool value) override { ForEachPage([&](ILayer& page) { page.SetNegative(value); }); }
    void SetGrayscale(bool value) override { ForEachPage([&](ILayer& page) { page.SetGrayscale(value); }); }
    void SetColorMultiply(uint32_t color) override {
        ForEachPage([&](ILayer& page) { page.SetColorMultiply(color); });
    }
    void SetShader(const std::string& name) override { ForEachPage([&](ILayer& page) { page.SetShader(name); }); }
    void SetShaderConstants(const ShaderConstants& constants) override {
        ForEachPage([&](ILayer& page) { page.SetShaderConstants(constants); });
    }
    void SetShaderTextures(const SurfaceList& textures) override {
        ForEachPage([&](ILayer& page) { page.SetShaderTextures(textures); });
    }
    void SetMaskTransition(int vague, int step) override {
        ForEachPage([&](ILayer& page) { page.SetMaskTransition(vague, step); });
    }
    void SetClickableThreshold(int threshold) override {
        ForEachPage([&](ILayer& page) { page.SetClickableThreshold(threshold); });
    }
    void SetDraggable(bool value) override { ForEachPage([&](ILayer& page) { page.SetDraggable(value); }); }
    void SetDragArea(const FloatRect& area) override { ForEachPage([&](ILayer& page) { page.SetDragArea(area); }); }
    void SetHandler(int kind, const Handler& handler) override {
        ForEachPage([&](ILayer& page) { page.SetHandler(kind, handler); });
    }
    void SetHandlerEnabled(int kind, bool enabled) override {
        ForEachPage([&](ILayer& page) { page.SetHandlerEnabled(kind, enabled); });
    }
    void BeginDrag() override { ForEachPage([&](ILayer& page) { page.BeginDrag(); }); }

    virtual void UpdateBackPage(const CMatrix2D& parent, float alpha);
    virtual void RenderBackPage(const CMatrix2D& parent, float alpha);
    virtual int GetKind() { return m_kind; }
    virtual std::shared_ptr<ILayer> GetBackPage() { return m_pages[m_backPage]; }  // the current one while in step
    // Makes the back page, a deep clone of the current one, unless it exists.
    virtual std::shared_ptr<ILayer> PrepareBackPage();
    // Searches the back children, so a child set is found before the next Flip.
    virtual std::shared_ptr<CLayerSet> FindLayer(const std::string& path);
    // What a pass of this set does with the set at path (as FindLayer finds
    // it): reaches it, or leaves it out because the set is not in the state
    // the pass draws (back: the back state, which a transition draws; else
    // the current one) or because its page, or a container above it, is
    // hidden, collapsed or transparent. A movie's layer plays only where reached.
    enum class Reach { kReached, kNotInState, kHidden };
    Reach Reaches(const std::string& path, bool back);
    // The outlines of what the set at path (in the current state) covers, in
    // the coordinates this set is drawn in: its page's rectangle through every
    // position, anchor, scale and rotation on the way down (a container's:
    // those of its children). None when path names no set of the current state.
    std::vector<FloatPolygon> CurrentOutlines(const std::string& path);
    virtual ChildMap& GetChildren() { return m_childMaps[m_currentMap]; }
    virtual ChildMap& GetBackChildren() { return m_childMaps[m_backMap]; }
    // Whether a child below that would be drawn has pending changes (in the
    // back state when back is set); a hidden child's own changes wait.
    virtual bool HasChanges(bool back);
    virtual int GetCharset() { return m_charset; }
    // Stores layer at path in the back state (an empty layer removes it),
    // making missing containers on the way; a set is never stored below itself.
    virtual void SetChild(const std::string& path, std::shared_ptr<CLayerSet> layer);
    virtual void SetCharset(int charset) { m_charset = charset; }
    virtual void UnionBackPageBounds(FloatRect& bounds, const CMatrix2D& m, bool localApplied);
    virtual void AppendBackPageQuad(std::vector<FloatPolygon>& polygons, const CMatrix2D& m, bool localApplied);
    // The back state of the whole tree becomes current; a set whose page or
    // children change by it marks its page's visibility as changed.
    virtual void Flip();
    virtual void UpdateChildren(const CMatrix2D& world, float alpha);
    virtual void DrawChildren(const CMatrix2D& world, float alpha);
    virtual void GetChildrenBounds(FloatRect& bounds, const CMatrix2D& m);
    virtual void GetChildrenQuads(std::vector<FloatPolygon>& polygons, const CMatrix2D& m);
    // A container can compose its children into one image first, drawn with
    // the container's own mode, filters, shader, mask and alpha.
    virtual void SetIntermediateRender(bool on);      // a single layer ignores it
    virtual void SetIntermediateRenderMode(int format);  // kFormatAlpha or kFormatOpaque

protected:
    // Shares the other set's pages, children and intermediate images; the
    // token stays this set's own.
    CLayerSet(const CLayerSet& other);
    CLayerSet& operator=(const CLayerSet& other) = default;
    const std::shared_ptr<IGraphicsRenderer>& GetRenderer() const { return m_renderer; }
    int GetCurrentPageIndex() const { return m_currentPage; }
    int GetBackPageIndex() const { return m_backPage; }
    const std::shared_ptr<ILayer>& GetPage(int index) const { return m_pages[index]; }  // index 0 or 1

private:
    enum : size_t { kCurrentImage = 0, kBackImage = 1 };
    enum : uint32_t { kRedrawCurrent = 0x1, kRedrawBack = 0x2 };

    ILayer* CurrentPage() const { return m_pages[m_currentPage].get(); }
    // The current page, then the back page when it is another one.
    template <typename F>
    void ForEachPage(F apply) {
        apply(*m_pages[m_currentPage]);
        if (m_backPage != m_currentPage) apply(*m_pages[m_backPage]);
    }
    // Runs a pass with backPageMode set, restoring the old value after it.
    template <typename F>
    void InBackPageMode(F pass);
    // The children of one state, held for a pass whose handlers may change or flip the maps.
    std::vector<std::shared_ptr<CLayerSet>> SnapshotChildren(bool back) const;
    bool ChangeChild(const std::string& path, const std::shared_ptr<CLayerSet>& layer);  // true when changed
    // Reaches below this set, drawn with alpha; path is empty at target.
    Reach Reaches(const std::string& path, const CLayerSet& target, bool back, float alpha);
    // CurrentOutlines below this set, matrix holding the transforms above it.
    std::vector<FloatPolygon> CurrentOutlines(const std::string& path, CMatrix2D matrix);
    void CopyChildrenOnWrite();
    bool IsInTree(const CLayerSet* node) const;
    // The update and draw steps of a container with an intermediate image (layer_set_intermediate.cpp).
    void UpdateIntermediate(const CMatrix2D& world, float alpha);
    void DrawIntermediate(const CMatrix2D& world, float alpha);
    // Draws the children into the image; false when no surface could be had.
    bool ComposeIntermediate(ILayer& page);

    // Owns nothing: pages watch it to know the set is alive. Each set keeps
    // its own, so that a copy's pages never see the source as theirs.
    class CSelfToken {
    public:
        explicit CSelfToken(CLayerSet* set) : m_token(set, [](CLayerSet*) {}) {}
        CSelfToken(const CSelfToken&) = delete;
        CSelfToken& operator=(const CSelfToken&) { return *this; }
        const std::shared_ptr<CLayerSet>& Get() const { return m_token; }

    private:
        std::shared_ptr<CLayerSet> m_token;
    };
    CSelfToken m_selfToken;
    std::shared_ptr<IGraphicsRenderer> m_renderer;
    int m_kind = kContainer;
    std::array<std::shared_ptr<ILayer>, 2> m_pages;
    std::array<ChildMap, 2> m_childMaps;
    int m_currentPage = 0, m_backPage = 0;
    int m_currentMap = 0, m_backMap = 0;
    std::array<std::shared_ptr<ILayer>, 2> m_intermediate;  // images the children are composed into
    int m_intermediateFormat = 2;     // kFormatAlpha; the surface format of the images
    std::shared_ptr<ISurface> m_mask;
    int m_charset = 0;                // kind used to split paths
    uint32_t m_redrawBits = 0;
    bool m_backPageMode = false;      // a back-page pass runs on this set
};

}  // namespace velmora
