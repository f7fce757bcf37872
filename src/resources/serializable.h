// Objects that write and read themselves through a CSerializer.
#pragma once

namespace velmora {

class CSerializer;

class ISerializable {
public:
    virtual ~ISerializable() = default;
    virtual void Serialize(CSerializer& serializer) const = 0;
    // Fields that are absent keep the values the object had before the call,
    // so objects are constructed with their defaults and then read.
    virtual void Deserialize(CSerializer& serializer) = 0;
};

}  // namespace velmora
