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

class CTextLayer : public CLayer {
public:
    // The text style and text-box geometry of a message layer; a plain value.
    struct CProperty {
        uint32_t style = 0;  // font-style flags; 0x20 marks the input method's composition string
    };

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

    // The glyphs come from fontRenderer; renderer makes their layers and surfaces.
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

    // The style the next Print uses.
    CProperty& GetProperty() { return m_property; }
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

}  // namespace velmora
