// One walk over the parts of a slot save's record that hold tags, fonts and
// message-layer names, in the order record_parts.h gives, for every check a
// load makes before it changes anything: the replay check and the load
// budget are two visitors of it, so that neither can miss a part.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/save/record_parts.h"
#include "resources/script_block.h"

namespace velmora {

class CBackLog;
class CSerializer;

namespace record {

// What the walk meets. Each call returns why the load must be refused, which
// ends the walk, or "" to go on.
class IVisitor {
public:
    virtual ~IVisitor() = default;
    // The count a part gives as written: of its entries, or (inner) of the
    // items of one entry. The walk itself reads no more than the bytes hold.
    virtual std::string Count(const Part& part, uint32_t count, bool inner) = 0;
    // An entry's text key, or a name of a list of names.
    virtual std::string Key(const Part& part, const std::string& key) = 0;
    // A tag, under the key of its entry ("" in a part without keys).
    virtual std::string Tag(const Part& part, const std::string& key, const CScriptBlock& tag) = 0;
    // A font of the stack of a message layer.
    virtual std::string Font(const Part& part, const std::string& key) = 0;
};

using BackLogMaker = std::function<std::shared_ptr<CBackLog>()>;

// Walks the tagged body from its start; makeBackLog gives the back-log the
// pages are read into. Why the first visit refused, or "".
std::string Walk(CSerializer& serializer, IVisitor& visitor, const BackLogMaker& makeBackLog);

}  // namespace record
}  // namespace velmora
