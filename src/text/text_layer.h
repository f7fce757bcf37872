// Text layers of message windows as the engine drives them: layers of the
// scene whose own image is never drawn. Until the text subsystem lays text
// out and reveals it with tweens, a text layer keeps the text it was given,
// shows every character at once and draws nothing.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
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
        std::string face = kDefaultFace;      // in the layer's charset
        std::string rubyface = kDefaultFace;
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

        static const char kDefaultFace[];  // "ＭＳ ゴシック" in Shift_JIS
    };
    enum : uint32_t { kStyleBold = 0x08, kStyleItalic = 0x10, kStyleUnderline = 0x20, kStyleStrikeout = 0x40 };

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
    using TweenList = std::vector<CTweenInfo>;

    // The glyphs come from fontRenderer; renderer makes their layers and
    // surfaces. The style starts at its defaults, the face in the layer's charset.
    CTextLayer(std::shared_ptr<CFontRenderer> fontRenderer, std::shared_ptr<IGraphicsRenderer> renderer);
    ~CTextLayer() override;

    virtual void Print(const std::string& text);  // in the layer's charset and current style
    virtual void NewLine();
    // Finishes the character tweens and deletes the lines: the text is empty afterwards.
    virtual void StopAllTweens();
    // Applies the list to the characters not yet shown and marks every character shown.
    virtual void TweenNewChars(const TweenList& tweens, bool markShown);
    virtual void FinishInTweens();
    virtual void FinishInTweensAndReset();
    virtual bool AreInTweensFinished() const;
    virtual bool AreOutTweensFinished() const;
    // The homing click-wait glyph after the last character; null removes it.
    virtual void AttachGlyph(std::shared_ptr<IDisplayObject> glyph);

    CProperty& GetProperty() { return m_property; }
    const CProperty& GetProperty() const { return m_property; }
    const std::string& GetText() const { return m_text; }
    const std::shared_ptr<IDisplayObject>& GetAttachedGlyph() const { return m_glyph; }
    const std::shared_ptr<CFontRenderer>& GetFontRenderer() const { return m_fontRenderer; }
    const std::shared_ptr<IGraphicsRenderer>& GetTextRenderer() const { return m_textRenderer; }

protected:
    CTextLayer(const CTextLayer&) = default;
    void CopyFrom(const CTextLayer& other) { *this = other; }

private:
    CTextLayer& operator=(const CTextLayer&) = default;

    std::shared_ptr<CFontRenderer> m_fontRenderer;
    std::shared_ptr<IGraphicsRenderer> m_textRenderer;
    CProperty m_property;
    std::string m_text;  // lines end with "\n"
    std::shared_ptr<IDisplayObject> m_glyph;
};

// The message-window text layer with clickable links.
class CLinkableTextLayer : public CTextLayer {
public:
    using CTextLayer::CTextLayer;
    // A linkable text layer on the same renderers; deep copies the text and the links' state.
    std::unique_ptr<IDisplayObject> Clone(bool deep) override;
    virtual void EnableLinks() { m_linksEnabled = true; }
    virtual void DisableLinks() { m_linksEnabled = false; }
    bool AreLinksEnabled() const { return m_linksEnabled; }

private:
    bool m_linksEnabled = true;
};

// What each element of a saved tween list starts as, so that the fields a
// record leaves out read as param 6 (no tween), ease 31 and zero for the rest.
inline constexpr CTextLayer::CTweenInfo kSavedTweenInfoDefault{6, false, 31};

// A new linkable text layer that owns the glyph renderer.
std::shared_ptr<CLinkableTextLayer> MakeLinkableTextLayer(std::shared_ptr<CFontRenderer> fontRenderer,
                                                          std::shared_ptr<IGraphicsRenderer> renderer);

}  // namespace velmora
