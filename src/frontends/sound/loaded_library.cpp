/*
 * Wraps dlopen and dlsym; after a failed load the handle is null and each lookup gives null.
 */
#include "frontends/sound/loaded_library.h"

#include <dlfcn.h>

namespace kvt8::sound {

LoadedLibrary::LoadedLibrary(const char* soname) : handle_(::dlopen(soname, RTLD_NOW)) {}

void* LoadedLibrary::Symbol(const char* name) const {
  return handle_ == nullptr ? nullptr : ::dlsym(handle_, name);
}

}  // namespace kvt8::sound
