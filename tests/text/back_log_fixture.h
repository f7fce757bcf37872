// A back-log over the fixed-advance text layer of text_layer_fixture.h, and
// the recorded tags its tests build pages of.
#pragma once
#include <memory>
#include <string>
#include <utility>

#include "text/back_log.h"
#include "text/text_layer_fixture.h"

namespace velmora::test {

inline CScriptBlock Tag(const std::string& name, CScriptBlock::Attributes attributes = {}) {
    CScriptBlock tag(name);
    tag.SetAttributes(std::move(attributes));
    return tag;
}
inline CScriptBlock Print(const std::string& text) { return Tag("print", {{"data", text}}); }

inline CFontProperty FontOfSize(uint32_t size) {
    CFontProperty font;
    font.face = font.rubyface = "fixed";
    font.size = size;
    return font;
}

class BackLogTest : public TextLayerTest {
protected:
    BackLogTest() { MakeBackLog(m_graphics, CBackLog::SHost{}); }
    // screen: the renderer whose output the scroll view fills.
    void MakeBackLog(std::shared_ptr<IGraphicsRenderer> screen, CBackLog::SHost host) {
        m_backLog = std::make_shared<CBackLog>(std::move(screen), m_layer.get(), std::move(host));
    }
    // A page of one print tag, recorded without fonts.
    void AddText(const std::string& text) { m_backLog->AddPage(*m_layer, {}, {Print(text)}, false, ""); }
    size_t PageCount() { return m_backLog->GetPages().size(); }
    // A fresh copy of the message layer with the tags replayed into it.
    std::shared_ptr<CLinkableTextLayer> Replay(const CBackLog::FontList& fonts, const CBackLog::TagList& tags) {
        auto layer = std::make_shared<CLinkableTextLayer>(m_fontRenderer, m_graphics);
        layer->GetProperty() = m_layer->GetProperty();
        m_backLog->RenderPage(layer, fonts, tags, false);
        return layer;
    }

    std::shared_ptr<CBackLog> m_backLog;
};

}  // namespace velmora::test
