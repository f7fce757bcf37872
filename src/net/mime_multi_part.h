// One part of a "multipart/form-data" request body, and the writer of a list
// of parts with a boundary taken from the clock.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "resources/binary_stream.h"
#include "resources/memory.h"

namespace velmora {

class CMimeMultiPart {
public:
    using Parts = std::vector<std::shared_ptr<CMimeMultiPart>>;

    // A text part; header is the part's header line without its line end.
    CMimeMultiPart(std::string header, std::string body);
    virtual ~CMimeMultiPart();
    // A file part: its body is the buffer's bytes.
    static std::shared_ptr<CMimeMultiPart> Create(std::string header, std::shared_ptr<CMemory> buffer);

    // Writes the parts in order, each after "--" and the boundary, then the
    // closing boundary; returns the boundary for the Content-Type header. The
    // boundary is the calendar second as a signed 32-bit decimal number.
    static std::string WriteBody(CBinaryStream& stream, const Parts& parts);
    static std::string WriteBody(CBinaryStream& stream, const Parts& parts, int64_t now);  // at a given second

private:
    std::string m_header;
    std::string m_body;                // a text part's body
    std::shared_ptr<CMemory> m_buffer;  // a file part's body; empty for a text part
};

}  // namespace velmora
