// Secret bytes through getrandom.
#include "platform/random_bytes.h"

#include <sys/random.h>

#include <cerrno>

namespace velmora::platform {

// False once all count bytes are filled, true when getrandom fails or gives none; an interrupted
// call is retried, and a short read resumes past what it filled.
bool FillRandomBytes(void* buffer, size_t count) {
    auto* at = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        const ssize_t got = getrandom(at, count, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return true;
        at += got;
        count -= static_cast<size_t>(got);
    }
    return false;
}

}  // namespace velmora::platform
