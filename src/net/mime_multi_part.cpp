// Parts of a "multipart/form-data" body and the writer of the body.
#include "net/mime_multi_part.h"

#include "resources/clock.h"

namespace velmora {

CMimeMultiPart::CMimeMultiPart(std::string header, std::string body)
    : m_header(std::move(header)), m_body(std::move(body)) {}

CMimeMultiPart::~CMimeMultiPart() = default;

std::shared_ptr<CMimeMultiPart> CMimeMultiPart::Create(std::string header, std::shared_ptr<CMemory> buffer) {
    auto part = std::make_shared<CMimeMultiPart>(std::move(header), std::string());
    part->m_buffer = std::move(buffer);
    return part;
}

// Passes the current clock as the boundary second; the three-argument form takes a fixed second
// instead, so its output can be reproduced.
std::string CMimeMultiPart::WriteBody(CBinaryStream& stream, const Parts& parts) {
    return WriteBody(stream, parts, GetTime());
}

std::string CMimeMultiPart::WriteBody(CBinaryStream& stream, const Parts& parts, int64_t now) {
    // The low 32 bits of the time, as a signed number.
    const std::string boundary = std::to_string(static_cast<int32_t>(static_cast<uint32_t>(now)));
    // The low 32 bits are read as signed: now = 4294967295 gives boundary "-1" and dashes "---1",
    // and now = 4294967296 + 7 gives "7".
    const std::string dashes = "--" + boundary;
    // Writes exactly the string's bytes, with no terminating NUL.
    const auto write = [&stream](const std::string& text) { stream.Write(text.data(), text.size()); };
    for (const auto& part : parts) {
        // The header carries no line end of its own, so CRLF ends it and a second CRLF separates
        // it from the body.
        write(dashes + "\r\n" + part->m_header + "\r\n\r\n");
        // A part made by Create has an empty text body and a set buffer, so only the buffer's
        // bytes go out.
        if (part->m_buffer)
            stream.Write(part->m_buffer->GetData(), part->m_buffer->GetLength());
        else
            write(part->m_body);
        write("\r\n");
    }
    // The closing delimiter is the opening one followed by "--".
    write(dashes + "--\r\n");
    return boundary;
}

}  // namespace velmora
