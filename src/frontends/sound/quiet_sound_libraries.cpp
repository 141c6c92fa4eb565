#include "frontends/sound/quiet_sound_libraries.h"

#include <SDL.h>

#include <mutex>

#ifdef KVT8_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace kvt8::sound {
namespace {

#ifdef KVT8_HAVE_ALSA
// The library calls this instead of printing. SDL loads the same shared library
// (libasound.so.2) when it tries ALSA, so the handler holds there too.
void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
#endif

}  // namespace

void QuietSoundLibraries() {
  // Messages below a category's priority are dropped: none reaches this one.
  SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, SDL_NUM_LOG_PRIORITIES);
  static std::once_flag once;
  std::call_once(once, [] {
#ifdef KVT8_HAVE_ALSA
    snd_lib_error_set_handler(&DropAlsaMessage);
#endif
  });
}

}  // namespace kvt8::sound
