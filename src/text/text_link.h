// Links of a linkable text layer: the characters printed while a link is
// open carry a highlight layer that is their hit area, and each link polls
// its characters once per update pass.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "display/layer.h"
#include "text/text_line.h"

namespace velmora {

class CLinkableTextLayer::CLinkableOneChar : public CTextLayer::COneChar {
public:
    // The glyph; while the layer has a link open, also its highlight: a white
    // cell that glows in add mode (kLinkGlow) or the glyph again in the link
    // colours (kLinkColors), whose pointer handlers feed the flags below.
    CLinkableOneChar(CLinkableTextLayer& layer, uint16_t code, bool isRuby);
    ~CLinkableOneChar() override;  // stops the glow

    // A deep copy takes the highlight over, with its handlers bound to the copy.
    std::unique_ptr<IDisplayObject> Clone(bool deep) override;
    uint32_t GetChangeFlags() override;  // the glyph's, the sprite's and the highlight's
    void ClearChangeFlags() override;
    void OnUpdate(const CMatrix2D& world, float alpha, uint32_t bits) override;  // sprite, then highlight
    // The glow is drawn over the glyph; a highlighted colour link shows the
    // coloured glyph instead.
    void Draw(const CMatrix2D& world, float alpha, uint32_t bits) override;

    virtual void Enable();         // the highlight's handlers armed again
    virtual void Disable();        // flags cleared, glow off, handlers emptied
    virtual void HighlightOn();    // an endless 0 <-> 0.5 glow, or the colours shown
    virtual void HighlightOff();   // the glow ends at 0 after its current swing
    virtual void OnClick() { m_clicked = true; }
    virtual void OnRollover() { m_hovered = true; }
    virtual void OnRollout() { m_hovered = false; }

    bool IsClicked() const { return m_clicked; }
    void ClearClicked() { m_clicked = false; }
    bool IsHovered() const { return m_hovered; }
    int32_t GetMode() const { return m_mode; }
    const std::shared_ptr<ILayer>& GetHighlight() const { return m_highlight; }
    uint32_t GetHighlightTween() const { return m_highlightTween; }

private:
    CLinkableOneChar() = default;  // the shallow clone
    CLinkableOneChar(const CLinkableOneChar&) = default;  // the deep clone's first step
    void BindHandlers();

    bool m_clicked = false;   // set by the highlight's click handler, cleared by the link's poll
    bool m_hovered = false;
    int32_t m_mode = kLinkGlow;         // the layer's colour mode when the glyph was made
    std::shared_ptr<ILayer> m_highlight;  // empty for a glyph made outside a link
    uint32_t m_highlightTween = 0;      // glow: the tween's id (0 none); colours: 1 while highlighted
};

class CLinkableTextLayer::COneLink {
public:
    COneLink(CLinkableTextLayer* owner, ClickCallback onClick, Callback onRollover, Callback onRollout);
    virtual ~COneLink() = default;

    // Once per update pass of the owner. A click on any character disables
    // every link of the layer and runs onClick, and enables them again when
    // onClick says the click went nowhere; otherwise the highlight
    // follows the pointer over any of the characters, so moving from one to
    // the next does not flicker.
    virtual void Poll();

    void AddChar(CLinkableOneChar* glyph) { m_chars.push_back(glyph); }
    const std::vector<CLinkableOneChar*>& GetChars() const { return m_chars; }
    CLinkableTextLayer* GetOwner() const { return m_owner; }
    bool IsHovered() const { return m_hovered; }
    // For a copy of the layer that takes the link over.
    void Retarget(CLinkableTextLayer* owner, std::vector<CLinkableOneChar*> chars);

private:
    std::vector<CLinkableOneChar*> m_chars;  // not owned: the lines own them; a glyph may appear twice
    CLinkableTextLayer* m_owner;
    ClickCallback m_onClick;  // each may be empty
    Callback m_onRollover;
    Callback m_onRollout;
    bool m_hovered = false;  // highlighted
};

}  // namespace velmora
