#include "frontends/sound/sdl_library.h"

#include <mutex>

#include "frontends/sound/loaded_library.h"

namespace kvt8::sound {
namespace {

const SdlLibrary* Load() {
  static const LoadedLibrary library("libSDL2-2.0.so.0");
  if (!library.Loaded()) return nullptr;
  static SdlLibrary functions;
  bool all = true;
#define KVT8_SDL_FIND(name) all = library.Find(functions.name, "SDL_" #name) && all;
  KVT8_SDL_FUNCTIONS(KVT8_SDL_FIND)
#undef KVT8_SDL_FIND
  return all ? &functions : nullptr;
}

// ALSA's library calls this instead of printing. SDL's ALSA driver uses the same
// shared library (libasound.so.2), so the handler holds there too.
void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
  static const LoadedLibrary alsa("libasound.so.2");
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  int (*set_error_handler)(Handler) = nullptr;
  if (alsa.Find(set_error_handler, "snd_lib_error_set_handler"))
    set_error_handler(&DropAlsaMessage);
}

}  // namespace

const SdlLibrary* LoadSdlLibrary() {
  static const SdlLibrary* const library = Load();
  return library;
}

void QuietSoundLibraries(const SdlLibrary& sdl) {
  // Messages below a category's priority are dropped: none reaches this one.
  sdl.LogSetPriority(SDL_LOG_CATEGORY_AUDIO, SDL_NUM_LOG_PRIORITIES);
  static std::once_flag once;
  std::call_once(once, &QuietAlsa);
}

}  // namespace kvt8::sound
