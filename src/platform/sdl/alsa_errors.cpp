// ALSA's error printing, switched off through the library SDL itself loads.
#include "platform/sdl/alsa_errors.h"

#include <dlfcn.h>

namespace velmora::platform {

namespace {

// snd_lib_error_handler_t: file, line, function, error number, printf format.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void SilenceAlsaErrors() {
    // The handler is the library's global: SDL's own dlopen of the same
    // soname later gets this very copy, which stays loaded for the process.
    static void* const library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    auto set = reinterpret_cast<SetAlsaErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
    if (set) set(IgnoreAlsaError);
}

}  // namespace velmora::platform
