// One parsed tag: its name, attributes, and where it came from. A value
// type: handlers keep copies, and slot saves hold the serialised form.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "resources/serializable.h"

namespace velmora {

// The parser's own blocks and attributes and the engine's marks begin with
// 0x0B, which no script can write: traces and checks leave them out.
inline bool IsInternalName(const std::string& name) { return !name.empty() && name[0] == '\v'; }

class CScriptBlock : public ISerializable {
public:
    // Attribute keys compare byte-wise; every written form follows this order.
    using Attributes = std::map<std::string, std::string>;

    CScriptBlock() = default;
    explicit CScriptBlock(std::string name) : m_name(std::move(name)) {}
    CScriptBlock(std::string name, int32_t line) : m_name(std::move(name)), m_line(line) {}
    CScriptBlock(const CScriptBlock&) = default;
    CScriptBlock(CScriptBlock&&) noexcept = default;
    CScriptBlock& operator=(const CScriptBlock&) = default;
    CScriptBlock& operator=(CScriptBlock&&) noexcept = default;
    ~CScriptBlock() override = default;

    // Field 2 the line, 3 the name, 4 the attribute count and then unmarked
    // key and value strings in key order. The source file is not stored.
    void Serialize(CSerializer& serializer) const override;
    // Absent fields keep their values. An older writer's field 1 holding 0
    // marks a text block: its name is the text, and it reads as "print".
    void Deserialize(CSerializer& serializer) override;

    // "[name key="value" ...]", values as they are (for error reports).
    std::string ToString() const;
    // "name,key,value,...", with every "," of a value written as "\,".
    std::string ToCommaList(int32_t charset) const;

    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const Attributes& GetAttributes() const { return m_attributes; }
    Attributes& GetAttributes() { return m_attributes; }
    void SetAttributes(Attributes attributes) { m_attributes = std::move(attributes); }
    // The value of key, or an empty string when the block has no such attribute.
    const std::string& GetAttribute(const std::string& key) const;
    void SetAttribute(const std::string& key, std::string value) { m_attributes[key] = std::move(value); }
    const std::string& GetSourceFile() const { return m_sourceFile; }
    void SetSourceFile(std::string file) { m_sourceFile = std::move(file); }
    // Script line (1-based); 0 for the parser's internal jumps; negative for
    // blocks made by the Lua bridge (minus the Lua line, or -1).
    int32_t GetLine() const { return m_line; }
    void SetLine(int32_t line) { m_line = line; }
    // A tag that an event runs (its "handler") stands in no script: its
    // reports name the place of the tag that set the event, "file(line): ".
    const std::string& GetOrigin() const { return m_origin; }
    void SetOrigin(std::string origin) { m_origin = std::move(origin); }

private:
    std::string m_name;
    Attributes m_attributes;
    std::string m_sourceFile;  // set when dispatched, so that a kept copy names where it stood
    std::string m_origin;      // not serialised, as the source file is not
    int32_t m_line = 0;
};

}  // namespace velmora
