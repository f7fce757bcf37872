// Writers and readers of payloads the serializer does not know itself, tried
// in registration order (g_serializerExtensions) until one recognises the payload.
#pragma once
#include <boost/any.hpp>

namespace velmora {

class CSerializer;

class ISerializerExtension {
public:
    virtual ~ISerializerExtension() = default;
    // Both answer true when they recognised the payload and wrote or read it.
    virtual bool Write(CSerializer& serializer, boost::any payload) = 0;
    virtual bool Read(CSerializer& serializer, boost::any payload) = 0;
};

}  // namespace velmora
