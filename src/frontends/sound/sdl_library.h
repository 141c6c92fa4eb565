// The functions of SDL2 (libSDL2-2.0.so.0) that the SDL output uses, loaded at
// run time, so that the terminal reader loads SDL, and the display and sound
// libraries it brings with it, only when it falls back on SDL for its sound. In
// the window, which links SDL itself, this finds the copy already loaded.
#pragma once

#include <SDL.h>

namespace kvt8::sound {

// Every function as a pointer named after it without its "SDL_" prefix.
#define KVT8_SDL_FUNCTIONS(X) \
  X(InitSubSystem)            \
  X(QuitSubSystem)            \
  X(OpenAudioDevice)          \
  X(CloseAudioDevice)         \
  X(PauseAudioDevice)         \
  X(GetAudioDeviceStatus)     \
  X(LogSetPriority)           \
  X(TLSCleanup)

struct SdlLibrary {
#define KVT8_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
  KVT8_SDL_FUNCTIONS(KVT8_SDL_POINTER)
#undef KVT8_SDL_POINTER
};

// The library, loaded by the first call; null when it, or one of its functions,
// is missing. Any thread.
const SdlLibrary* LoadSdlLibrary();

// Keeps the sound libraries' own diagnostics off standard error. ALSA's library
// prints a page of them on a machine without a sound card (every configuration
// lookup that fails), SDL's disk driver announces itself as critical, and on a
// terminal those would land on the reader's screen; where standard error is a
// file, the reader's own one-line messages would be lost among them. ALSA's
// error handler (where its library is there) is turned into one that drops them,
// and SDL's log drops what its audio side says; nothing is done to any file
// descriptor, so whatever standard error is stays as it was. Call it before each
// start of SDL's audio (SDL resets its log settings when it quits).
void QuietSoundLibraries(const SdlLibrary& sdl);

}  // namespace kvt8::sound
