// The text style of a message layer as the script side keeps it: parsed from
// font tags, printed by the var tag, stored by the back-log and the saves.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "resources/serializable.h"
#include "resources/script_block.h"
#include "text/text_layer.h"

namespace velmora {

// The attributes ParseTag reads, as a tag's attribute list.
#define VELMORA_FONT_ATTRIBUTES                                                                     \
    "left top width height alpha xscale yscale rotate entirealpha entirexscale entireyscale "     \
    "entirerotate entireanchorx entireanchory anchorcenter:switch size rubysize shadow outline rubyshadow " \
    "rubyoutline spacetop spacemiddle spacebottom kerning rubykerning overflow color:color shadowcolor:color "  \
    "outlinecolor:color face rubyface visible:switch vertical:switch hung:switch layermode align style"

class CFontProperty : public ISerializable, public CTextLayer::CProperty {
public:
    CFontProperty() = default;
    CFontProperty(const CFontProperty&) = default;
    CFontProperty(CFontProperty&& other) noexcept { *this = std::move(other); }
    CFontProperty& operator=(const CFontProperty&) = default;
    CFontProperty& operator=(CFontProperty&& other) noexcept;  // the source's two faces are left empty

    // Sets the fields whose keys the tag has; numbers that do not parse read
    // as 0, unknown layermode, align and style words change nothing.
    void ParseTag(const CScriptBlock::Attributes& attributes);
    // "font,left,0,top,0,..." in the order the font tag takes them.
    std::string ToString() const;
    // Every field as the font tag's attributes: ParseTag of them gives this style again.
    CScriptBlock::Attributes ToAttributes() const;

    void Serialize(CSerializer& serializer) const override;
    // Absent fields keep their values; data without a version is the older
    // integer form, data before version 2 the one with byte sizes and style effects.
    void Deserialize(CSerializer& serializer) override;

    int32_t overflow = 0;  // a full page: 0 queues the rest of the text after a click, else drops it

private:
    using PairVisitor = std::function<void(const char* key, const std::string& value)>;
    // Each key with its text, in ToString's order; style words joined by styleSeparator.
    void ForEachPair(const PairVisitor& visit, const char* styleSeparator) const;
};

}  // namespace velmora
