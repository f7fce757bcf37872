// The common base of this layer's objects, so that the context can keep a
// counted reference to what the caller binds through a plain pointer.
#pragma once

#include <memory>

namespace velmora::platform {

class CGlObject : public std::enable_shared_from_this<CGlObject> {
public:
    virtual ~CGlObject() = default;
};

// A counted reference to one of our objects seen through one of its
// interfaces; null for null or for an object this layer did not make.
template <class Impl, class Interface>
std::shared_ptr<Impl> Hold(Interface* object) {
    Impl* impl = dynamic_cast<Impl*>(object);
    if (!impl) return nullptr;
    return std::shared_ptr<Impl>(impl->shared_from_this(), impl);
}

} // namespace velmora::platform
