// The back-log: the message pages already read, kept as the tags that printed
// them and the fonts needed to replay them. A page view shows one page at a
// time in a message layer; placed in the scene, the back-log is itself a layer
// that stacks every page in one scrolling column (the scroll view).
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/layer.h"
#include "resources/serializable.h"
#include "resources/script_block.h"
#include "text/font_property.h"
#include "text/text_layer.h"

namespace velmora {

class CBackLog : public CLayer, public ISerializable {
public:
    // One recorded page; its extent is that of the message layer's lines when it was added.
    class CPage : public ISerializable {
    public:
        // Field 0 to 3 the extent (floats), field 4 the annotation; nothing of the scroll view.
        void Serialize(CSerializer& serializer) const override;
        void Deserialize(CSerializer& serializer) override;

        float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
        std::array<float, 4> placed{};  // the extent moved down by offset: left, top, right, bottom
        std::string annotation;
        std::shared_ptr<CLinkableTextLayer> layer;  // while the scroll view shows the page
        float offset = 0.0f;                        // y of the page in the scroll view
    };
    using FontList = std::deque<CFontProperty>;  // bottom first
    using TagList = std::vector<CScriptBlock>;
    using TweenList = CTextLayer::TweenList;
    enum TweenKind : int { kDownIn = 0, kDownOut = 1, kUpIn = 2, kUpOut = 3 };  // page-turn lists
    enum : size_t { kMaxPages = 101 };

    // What the back-log asks of the engine that owns it.
    struct SHost {
        std::function<void(CScriptBlock& voice)> playVoice;  // the "seplay" handler, replaying (not recorded)
        std::function<FloatPoint()> stageMargins;             // the stage's centring margins, window pixels
    };

    // renderer: the graphics renderer whose output the scroll view fills;
    // messageLayer: copied (without its links) as the prototype of every page layer.
    CBackLog(std::shared_ptr<IGraphicsRenderer> renderer, CLinkableTextLayer* messageLayer, SHost host);
    ~CBackLog() override;

    // Records the page the message layer shows: nothing without a "print" tag;
    // above 100 pages the oldest goes. With includeFonts the tags are kept
    // whole and the fonts the page needs from fontStack with them.
    virtual void AddPage(CTextLayer& messageLayer, const FontList& fontStack, const TagList& tags, bool includeFonts,
                         const std::string& annotation);
    // Replays a page's tags into layer in the fonts given; scrollView starts
    // the text at the layer's top. A voice tag's text becomes a link that plays it again.
    virtual void RenderPage(const std::shared_ptr<CLinkableTextLayer>& layer, const FontList& fonts,
                            const TagList& tags, bool scrollView);
    // A voice link was clicked: plays the voice again and enables the layer's
    // links. Static: the link may outlive this back-log (a load makes a new one).
    static void OnVoiceClick(const SHost& host, CScriptBlock voice, const std::weak_ptr<CLinkableTextLayer>& layer);

    // Page view. Binds layer and shows the newest page; true (nothing shown)
    // without a layer or without pages.
    [[nodiscard]] virtual bool Open(std::shared_ptr<CLinkableTextLayer> layer);
    // back: one page older; else forward: one page newer. True when no layer
    // is bound or forward is asked at the newest page.
    [[nodiscard]] virtual bool Scroll(bool back, bool forward);
    // Turns the page view's text out and unbinds its layer; without one, ends the scroll view.
    virtual void Close();
    // Empties the pages; a running view ends first, so that it never shows a page that is gone.
    virtual void Clear();

    // Scroll view: the layer passes and the y setter that keeps the column in range.
    virtual void UpdatePages(const CMatrix2D& world, float alpha);
    virtual void DrawPages(const CMatrix2D& world, float alpha);
    void SetY(float value) override;  // clamped to [scroll limit, 0] while the limit is negative
    void OnUpdate(const CMatrix2D& world, float alpha, uint32_t) override { UpdatePages(world, alpha); }
    void Draw(const CMatrix2D& world, float alpha, uint32_t) override { DrawPages(world, alpha); }
    // Own bits and, while shown, those of the page layers the column draws, which no tree holds.
    uint32_t GetChangeFlags() override;
    void ClearChangeFlags() override;
    // Back to "not started": the next update pass lays the pages out again from the bottom.
    virtual void ResetScrollView();
    // Both views end at once, without page-turn tweens (the back-log goes into the scene anew).
    virtual void ResetViews();

    // Fields 7 (pages), 1 (font lists), 2 (tag lists), 3 to 6 (the page-turn tween lists).
    void Serialize(CSerializer& serializer) const override;
    // Present fields replace their containers; the three page containers are then
    // brought to the page count, so that a damaged save never leaves a page without its lists.
    void Deserialize(CSerializer& serializer) override;

    std::deque<CPage>& GetPages() { return m_pages; }
    std::deque<FontList>& GetPageFonts() { return m_pageFonts; }
    std::deque<TagList>& GetPageTags() { return m_pageTags; }
    TweenList& GetTweens(TweenKind kind) { return m_tweens[static_cast<size_t>(kind)]; }
    const std::shared_ptr<CLinkableTextLayer>& GetPrototype() const { return m_prototype; }
    const std::shared_ptr<CLinkableTextLayer>& GetBoundLayer() const { return m_boundLayer; }
    int32_t GetFirstShown() const { return m_firstShown; }
    int32_t GetLastShown() const { return m_lastShown; }
    float GetScrollLimit() const { return m_scrollLimit; }
    float GetMarginTop() const { return m_marginTop; }
    float GetMarginMiddle() const { return m_marginMiddle; }
    float GetMarginBottom() const { return m_marginBottom; }
    void SetMarginTop(float value) { m_marginTop = value; }
    void SetMarginMiddle(float value) { m_marginMiddle = value; }
    void SetMarginBottom(float value) { m_marginBottom = value; }

private:
    // Page view: one page older or newer, with the out-list on the old text and the in-list on the new.
    void TurnPage(int32_t step, TweenKind out, TweenKind in);
    // Scroll view.
    void PlacePages();  // from the oldest, below marginTop; the content height becomes m_contentHeight
    void ShowPage(size_t index);    // a copy of the prototype with the page replayed into it
    void HidePage(size_t index);    // its layer goes, and the column shows less
    void DropOldestPage();
    void Exchange(CSerializer& serializer);  // Serialize and Deserialize by the serializer's direction

    SHost m_host;
    std::shared_ptr<CLinkableTextLayer> m_prototype;
    std::deque<CPage> m_pages;        // oldest first; the three deques always have one length
    std::deque<FontList> m_pageFonts;
    std::deque<TagList> m_pageTags;
    float m_marginTop = 0.0f;         // scroll view: above the first page, between pages, below the last
    float m_marginMiddle = 0.0f;
    float m_marginBottom = 0.0f;
    int32_t m_firstShown = -1;        // scroll view's displayed range; the page view's page in m_firstShown
    int32_t m_lastShown = -1;
    float m_scrollLimit = 0.0f;       // the lowest y the scroll view may take
    size_t m_placedCount = 0;         // pages the running scroll view has placed; later ones wait for its restart
    float m_contentHeight = 0.0f;
    std::shared_ptr<CLinkableTextLayer> m_boundLayer;  // the page view's layer
    std::array<TweenList, 4> m_tweens;  // by TweenKind
};

}  // namespace velmora
