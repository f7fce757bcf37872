// The history of past messages, paged onto a text layer. Until the text
// subsystem records pages, the back-log holds none, so it never opens.
#pragma once
#include <cstdint>
#include <memory>

namespace velmora {

class CTextLayer;
class CVelmora;

class CBackLog {
public:
    CBackLog(CVelmora* engine, int32_t flag);
    virtual ~CBackLog();

    // Binds the layer and shows the newest page; true (nothing shown) without
    // a layer or without pages.
    [[nodiscard]] virtual bool Open(std::shared_ptr<CTextLayer> layer);
    // back: one page older; else forward: one page newer. True when no layer
    // is bound or forward is asked at the newest page.
    [[nodiscard]] virtual bool Scroll(bool back, bool forward);
    virtual void Close();  // plays the closing tweens and unbinds the layer
};

}  // namespace velmora
