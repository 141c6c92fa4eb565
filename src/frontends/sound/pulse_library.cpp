/*
 * Looks up libpulse's functions by name and hands out their table only when complete.
 */
#include "frontends/sound/pulse_library.h"

#include "frontends/sound/loaded_library.h"

namespace kvt8::sound {
namespace {

const PulseLibrary* Load() {
  static const LoadedLibrary library("libpulse.so.0");
  if (!library.Loaded()) return nullptr;
  static PulseLibrary functions;
  bool all = true;
// Find comes before &&, so the lookups go on after a miss.
#define KVT8_PULSE_FIND(name) all = library.Find(functions.name, "pa_" #name) && all;
  KVT8_PULSE_FUNCTIONS(KVT8_PULSE_FIND)
#undef KVT8_PULSE_FIND
  return all ? &functions : nullptr;
}

}  // namespace

const PulseLibrary* LoadPulseLibrary() {
  // Load runs once; a null result is kept too, not retried.
  static const PulseLibrary* const library = Load();
  return library;
}

}  // namespace kvt8::sound
