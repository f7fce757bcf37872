// The debug web server. It comes with the network subsystem: until then a
// service pass finds nothing to serve.
#pragma once

namespace velmora {

class CServerSocket {
public:
    virtual ~CServerSocket();
    virtual void Poll();  // one non-waiting service pass
};

}  // namespace velmora
