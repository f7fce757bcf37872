// The debug web server until the socket server exists: nothing to serve.
#include "net/server_socket.h"

namespace velmora {

CServerSocket::~CServerSocket() = default;

void CServerSocket::Poll() {}

}  // namespace velmora
