// Text layers of message windows: layers of the scene whose own image is never
// drawn. Print and PutText cut script text into blocks of glyphs, wrap them
// into lines inside the text box with the Japanese line-breaking rules, and
// report when the page is full; the lines are stacked and placed lazily
// before the next pass.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "display/layer.h"

namespace velmora {

class CFontRenderer;
class IGraphicsRenderer;

class CTextLayer : public CLayer {
public:
    // The text style and text-box geometry of a message layer; a plain value
    // whose field names are the font tags' attribute keys.
    struct CProperty {
        float left = 0.0f;           // text box in the layer, pixels
        float top = 0.0f;
        float width = 640.0f;        // wrap and alignment width
        float height = 480.0f;       // the page is full when a block would end below it
        float entireanchorx = 0.0f;  // pivot of the block transforms, text-box coordinates
        float entireanchory = 0.0f;
        bool anchorcenter = true;    // layout puts the pivot at the text's centre
        float entirealpha = 1.0f;    // 0..1, every block
        float entirexscale = 1.0f;   // 1.0 = 100 %
        float entireyscale = 1.0f;
        float entirerotate = 0.0f;   // degrees
        uint32_t layermode = 0;      // glyph blend: 0 normal, 1 add, 2 multiply, 4 screen
        bool visible = true;         // carried along; layout and drawing ignore it
        float alpha = 1.0f;          // 0..1, every glyph
        float xscale = 1.0f;
        float yscale = 1.0f;
        float rotate = 0.0f;         // degrees, about the glyph's centre
        std::string face = DefaultFace();     // in the layer's charset
        std::string rubyface = DefaultFace();
        uint32_t size = 24;          // pixels; 0 makes no base glyphs
        uint32_t shadow = 0;         // effect widths, pixels
        uint32_t outline = 0;
        uint32_t rubysize = 8;       // 0 makes no ruby glyphs
        uint32_t rubyshadow = 0;
        uint32_t rubyoutline = 0;
        float spacetop = 0.0f;       // above the ruby row
        float spacemiddle = 0.0f;    // between the ruby row and the base row
        float spacebottom = 0.0f;    // below the base row
        float kerning = 0.0f;        // added to each base advance
        float rubykerning = 0.0f;
        uint32_t color = 0xFFFFFF;   // 0xRRGGBB
        uint32_t shadowcolor = 0;
        uint32_t outlinecolor = 0;
        uint32_t align = 0;          // 0 left, 1 center, 2 right, 3 equalize
        uint32_t style = 0;          // kStyleBold | kStyleItalic | kStyleUnderline | kStyleStrikeout
        bool vertical = false;       // finished lines turn by 90 degrees
        bool hung = true;            // a line-start-prohibited character may hang past the edge

        // "ＭＳ ゴシック" in the engine's charset: every style that starts from
        // the defaults (a layer's, the engine's default font, a back-log
        // page's) names the face so that it draws in either charset.
        static const std::string& DefaultFace();

        // The height of a line of one row of ruby over one row of base text.
        float LineHeight() const;
        // Where the base row starts below the block's top.
        float BaseRowTop() const;
    };
    enum : uint32_t { kStyleBold = 0x08, kStyleItalic = 0x10, kStyleUnderline = 0x20, kStyleStrikeout = 0x40 };
    enum : uint32_t { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2, kAlignEqualize = 3 };
    // The results of Print and PutText besides the glyph count.
    enum : int32_t { kUnitTooWide = -1, kPageFull = -2 };

    // One reveal, scene-in or scene-out animation of the characters.
    struct CTweenInfo {
        int32_t param = 0;      // 0 x, 1 y, 2 alpha, 3 x scale, 4 y scale, 5 rotation; others make no tween
        bool entire = false;    // whole blocks instead of glyphs
        int32_t ease = 0;       // the tween registry's ease number
        float diff = 0.0f;      // displacement from the resting value, in the property's internal unit
        int32_t time = 0;       // ms
        int32_t delay = 0;      // ms per order step
        bool randomdelay = false;
        int32_t yoyo = 0;
        bool out = false;       // leave the resting value instead of arriving at it
    };
    // Where a glyph or a block rests once laid out. Every record of a list
    // brings its property back here (or takes it away from here), whatever
    // the object shows meanwhile: a second record of one property never
    // takes the first one's start for the rest.
    struct CRestingPose {
        float x = 0.0f;         // in the block (a glyph) or in the line (a block)
        float y = 0.0f;
        float alpha = 1.0f;     // 0..1
        float xscale = 1.0f;    // 1.0 = 100 %
        float yscale = 1.0f;
        float rotate = 0.0f;    // degrees
    };
    using TweenList = std::vector<CTweenInfo>;
    using TweenIds = std::unordered_set<uint32_t>;
    using OrderQueue = std::deque<int32_t>;       // reveal orders of base glyphs or blocks, front first
    using RubyOrderQueue = std::deque<float>;     // ruby glyphs spread over the base orders beneath them
    using StringSet = std::unordered_set<std::string>;
    using IndentPairs = std::unordered_map<std::string, std::string>;  // opening string to closing string
    // The indents open where the text ends, innermost last: the x of each
    // and the string that closes it.
    struct CIndents {
        std::deque<float> x;
        std::deque<std::string> closing;
    };

    // text_line.h: a line of blocks, a block of glyphs (a word, one character
    // or a ruby group, moved as a whole by line breaking), a glyph.
    class COneLine;
    class COneBlock;
    class COneChar;
    using Lines = std::vector<std::unique_ptr<COneLine>>;

    // The glyphs come from fontRenderer; renderer makes their layers and
    // surfaces. The style starts at its defaults, the face in the layer's
    // charset; the built-in line-breaking tables of that charset are installed.
    CTextLayer(std::shared_ptr<CFontRenderer> fontRenderer, std::shared_ptr<IGraphicsRenderer> renderer);
    // Finishes (not stops) every running character tween first, so that each
    // leaves its final value while its glyph still exists.
    ~CTextLayer() override;

    // A fresh layer on the same renderers; deep copies the page, with glyphs of its own.
    std::unique_ptr<IDisplayObject> Clone(bool deep) override;
    uint32_t GetChangeFlags() override;  // own bits and those of the lines
    void UnionTransformedBounds(FloatRect& bounds, const CMatrix2D& m, bool localApplied) override;
    void AppendTransformedQuad(std::vector<FloatPolygon>& polygons, const CMatrix2D& m, bool localApplied) override;
    void ClearChangeFlags() override;
    // Both passes lay out first when needed, then run over the retired lines and the lines.
    void OnUpdate(const CMatrix2D& world, float alpha, uint32_t bits) override;
    void Draw(const CMatrix2D& world, float alpha, uint32_t bits) override;

    virtual float GetTextWidth();       // the widest line up to the current one
    virtual float GetTextHeight();      // down to the current line's bottom when it holds a glyph
    virtual float GetLastLineWidth();
    // Where the next character goes, in the layer's coordinates: a caret as
    // tall as the current line, after its text (zero wide; a vertical line
    // turns it). Lays the page out first.
    virtual FloatRect GetCaretRect();
    // The caret's bounds where the last update pass placed the layer (the
    // window's client pixels for a layer of the stage).
    FloatRect GetCaretRectInWorld();
    virtual int32_t GetCharset();
    virtual void SetCharset(int32_t charset);  // also the renderer's and its fonts'; resets the tables
    // An empty set installs the built-in table of the current charset.
    virtual void SetProhibitChars(const StringSet& head, const StringSet& foot);
    virtual void ResetProhibitChars();
    virtual void SetIndent(const IndentPairs& pairs, int32_t range, bool nest);
    virtual void SetWordParts(const StringSet& parts);
    // Opens the indents that a page began with elsewhere (the page a load
    // rebuilds): its text goes on indented as after the page clear that began it.
    virtual void ResumeIndents(const CIndents& indents);
    // Adds the block at the end of the text. True when the page is full; the
    // block has then been destroyed.
    virtual bool AppendBlock(std::unique_ptr<COneBlock> block);
    // NUL-terminated text in the layer's charset, current style. The glyph
    // count of the page; kUnitTooWide or kPageFull with *resume at the run
    // that failed (nothing from it on was printed).
    virtual int32_t Print(const char* text, const char** resume);
    virtual int32_t Print(const char* text);
    // One block of text with ruby text over it; a leading line feed starts a
    // new line instead. The glyph count, kUnitTooWide or kPageFull.
    virtual int32_t PutText(const char* text, const char* ruby);
    virtual void NewLine(bool onlyIfNotEmpty);
    // The homing click-wait glyph after the last character; null removes it.
    virtual void AttachGlyph(std::shared_ptr<IDisplayObject> glyph);
    // Clears the page. With tweens, the old lines retire and keep being drawn
    // while the list animates them out; nothing happens on an empty page.
    virtual void TweenAllChars(const TweenList& tweens);
    virtual void StopAllTweens();  // clears the page at once
    // Animates in the glyphs made since the last call (every glyph of the page
    // unless continuing) and marks them shown; an empty list just marks them.
    virtual void TweenNewChars(const TweenList& tweens, bool continuing);
    virtual void FinishInTweens();           // every in-tween jumps to its end
    virtual void FinishInTweensAndReset();   // and the page is laid out again
    virtual bool AreInTweensFinished();      // no in-tween id is still registered
    virtual bool AreOutTweensFinished();
    // Empties the queues and fills them: base with 0, 1, ... per base glyph of
    // the blocks from firstIndex on, ruby with their ruby glyphs spread over
    // those orders, block with the base glyphs before each block of the page.
    virtual void CollectRevealOrders(int32_t firstIndex, OrderQueue& base, RubyOrderQueue& ruby, OrderQueue& block);
    // Factories, so that a derived layer can make its own glyphs.
    virtual std::unique_ptr<COneLine> CreateLine();
    virtual std::unique_ptr<COneBlock> CreateBlock(const char* text, const char* ruby);
    virtual std::unique_ptr<COneChar> CreateChar(uint16_t code, bool isRuby);
    // Stacks and places the lines; nothing while they are laid out.
    virtual void Layout();

    CProperty& GetProperty() { return m_property; }
    const CProperty& GetProperty() const { return m_property; }
    const std::shared_ptr<CFontRenderer>& GetFontRenderer() const { return m_fontRenderer; }
    const std::shared_ptr<IGraphicsRenderer>& GetTextRenderer() const { return m_textRenderer; }
    const Lines& GetLines() const { return m_lines; }
    const Lines& GetRetiredLines() const { return m_retiredLines; }
    const TweenIds& GetInTweens() const { return m_inTweens; }
    const TweenIds& GetOutTweens() const { return m_outTweens; }
    int32_t GetCharCount() const { return m_charCount; }
    // The face (or ruby face) that the last text could not be drawn in
    // because no font opens it, once: empty when there was none since the
    // last call. lackedMemory: a font might have opened it with more memory.
    std::string TakeUnusableFace(bool& lackedMemory) {
        lackedMemory = m_unusableFaceLackedMemory;
        return std::exchange(m_unusableFace, std::string());
    }
    int32_t GetShownCount() const { return m_shownCount; }
    int32_t GetLineIndex() const { return m_lineIndex; }
    float GetLineY() const { return m_lineY; }
    bool IsLaidOut() const { return m_laidOut; }
    const StringSet& GetProhibitHead() const { return m_prohibitHead; }
    const StringSet& GetProhibitFoot() const { return m_prohibitFoot; }
    const std::deque<float>& GetIndentStack() const { return m_indentStack; }
    CIndents GetOpenIndents() const { return {m_indentStack, m_indentCloseStack}; }
    std::shared_ptr<IDisplayObject> GetAttachedGlyph() const;  // the click-wait glyph, null when none

protected:
    // An empty shell for Clone: no lines, no tables.
    explicit CTextLayer(std::shared_ptr<CFontRenderer> fontRenderer, std::shared_ptr<IGraphicsRenderer> renderer,
                        bool shell);
    // Copies every field of other, with deep clones of its lines and no tweens.
    void CopyTextLayerFrom(const CTextLayer& other);

private:
    CTextLayer(const CTextLayer&) = delete;
    CTextLayer& operator=(const CTextLayer&) = delete;

    COneLine* CurrentLine() const { return m_lines[static_cast<size_t>(m_lineIndex)].get(); }
    // The style a line was printed in, or the current one while it has none.
    const CProperty& StyleOf(const COneLine& line) const;
    // Adds a block at the end of a line, which keeps the current style from its first text on.
    void AddToLine(COneLine& line, std::unique_ptr<COneBlock> block);
    // Finishes the current line and starts the next one below it.
    void StartNewLine();
    void AddIndentPlaceholder(COneLine* line, float width);
    bool WrapBlock(std::unique_ptr<COneBlock> block);  // AppendBlock for a block that does not fit
    void UpdateIndents(int32_t flags, const char* text);  // after an opening or closing block
    void FinishTweenSet(TweenIds& ids);
    // Every record of the list on the blocks from firstIndex on, the new ids into ids.
    void ApplyTweenList(const TweenList& tweens, int32_t firstIndex, TweenIds& ids);

    std::shared_ptr<CFontRenderer> m_fontRenderer;
    std::shared_ptr<IGraphicsRenderer> m_textRenderer;
    CProperty m_property;
    int32_t m_charset = 0;              // 0 Shift_JIS, 1 EUC-JP, 2 UTF-8
    StringSet m_prohibitHead;           // characters that may not begin a line
    StringSet m_prohibitFoot;           // characters that may not end a line
    IndentPairs m_indentPairs;
    int32_t m_indentRange = 0;          // 0: no limit, else the most base glyphs before an opening
    bool m_indentNest = false;
    StringSet m_wordParts;              // characters kept together in one block
    bool m_laidOut = false;
    bool m_afterNewLine = false;        // the next block follows an explicit line feed
    bool m_pulledBack = false;          // a block is moving back from the previous line
    bool m_faceFailed = false;          // the renderer's face opened in no font, the default face neither
    std::string m_unopenedFace;         // the face last asked for that opened in no font; the default draws it
    std::string m_unusableFace;         // the face of the last such failure, until taken
    bool m_unusableFaceLackedMemory = false;
    std::deque<std::string> m_indentCloseStack;
    std::deque<float> m_indentStack;    // x of the open indents
    int32_t m_lineIndex = 0;
    float m_lineY = 0.0f;               // top of the current line in the text box
    int32_t m_charCount = 0;            // glyphs made on this page; the next glyph's index
    int32_t m_shownCount = 0;           // glyphs already revealed
    Lines m_lines;                      // never empty outside the clone shell
    Lines m_retiredLines;               // a cleared page's lines still animating out
    TweenIds m_inTweens;                // ids stay until finished or the page clears; the registry says which run
    TweenIds m_outTweens;
};

// The message-window text layer with clickable links: the text printed
// between BeginLink and EndLink is one link, highlighted while the pointer is
// over any of its characters; a click disables every link of the layer and
// runs the link's click callback; a click that went nowhere (the callback
// says so) leaves them answering. Links last until the page is cleared.
class CLinkableTextLayer : public CTextLayer {
public:
    using Callback = std::function<void()>;
    using ClickCallback = std::function<bool()>;  // true when the click went nowhere
    using Colors = std::vector<uint32_t>;  // 0xRRGGBB body, shadow and outline
    // How a link is highlighted.
    enum : int32_t { kLinkGlow = 0, kLinkColors = 1 };
    // text_link.h: a character that can belong to a link, and a link.
    class CLinkableOneChar;
    class COneLink;

    CLinkableTextLayer(std::shared_ptr<CFontRenderer> fontRenderer, std::shared_ptr<IGraphicsRenderer> renderer);
    ~CLinkableTextLayer() override;

    // A deep copy takes the links over, with their highlights, re-targeted to
    // the copy and its characters: the source is left without links.
    std::unique_ptr<IDisplayObject> Clone(bool deep) override;
    bool AppendBlock(std::unique_ptr<COneBlock> block) override;  // the glyphs join the open link
    void TweenAllChars(const TweenList& tweens) override;  // also drops every link
    std::unique_ptr<COneChar> CreateChar(uint16_t code, bool isRuby) override;
    void Layout() override;  // a link never survives a layout: closes the open one first
    // The text layer's pass, then every link polls its characters.
    void OnUpdate(const CMatrix2D& world, float alpha, uint32_t bits) override;

    // Closes an open link and opens a new one highlighted by a glow; any callback may be empty.
    virtual void BeginLink(ClickCallback onClick, Callback onRollover, Callback onRollout);
    // The same, highlighted by showing the glyphs in the colours (padded with 0 to three).
    virtual void BeginLinkWithColors(ClickCallback onClick, Callback onRollover, Callback onRollout,
                                     const Colors& colors);
    virtual void EndLink();
    virtual void EnableLinks();   // the characters take the pointer again
    virtual void DisableLinks();  // every link goes dead and unlit

    int32_t GetLinkColorMode() const { return m_linkColorMode; }
    const Colors& GetLinkColors() const { return m_linkColors; }
    const std::vector<std::shared_ptr<COneLink>>& GetLinks() const { return m_links; }
    bool IsLinkOpen() const { return m_linkOpen; }

private:
    CLinkableTextLayer(std::shared_ptr<CFontRenderer> fontRenderer, std::shared_ptr<IGraphicsRenderer> renderer,
                       bool shell);
    void OpenLink(ClickCallback onClick, Callback onRollover, Callback onRollout);

    int32_t m_linkColorMode = kLinkGlow;
    Colors m_linkColors;
    std::vector<std::shared_ptr<COneLink>> m_links;  // every link of the page, newest last
    bool m_linkOpen = false;                         // new characters join the newest link
};

// What each element of a saved tween list starts as, so that the fields a
// record leaves out read as param 6 (no tween), ease 31 and zero for the rest.
inline constexpr CTextLayer::CTweenInfo kSavedTweenInfoDefault{6, false, 31};

// A new linkable text layer that owns the glyph renderer.
std::shared_ptr<CLinkableTextLayer> MakeLinkableTextLayer(std::shared_ptr<CFontRenderer> fontRenderer,
                                                          std::shared_ptr<IGraphicsRenderer> renderer);

}  // namespace velmora
