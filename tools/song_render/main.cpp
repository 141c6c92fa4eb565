// song_render <out.wav> [seconds] [attenuation 0-63] [emulator: nuked|woody|mame|satoh|ken]
// Renders the built-in song at 48 kHz stereo.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/shipped_data.h"
#include "music/offline_render.h"
#include "wav_writer.h"

// Lays the positional arguments over the defaults of OfflineRenderOptions, renders the song into
// memory and only then has WriteWav create the file. The exit status is 2 without an output path,
// 1 when the file cannot be written and 0 otherwise.
int main(int argc, char** argv) {
  using kvt8::music::OplEmulator;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <out.wav> [seconds] [attenuation] [emulator]\n", argv[0]);
    return 2;
  }
  kvt8::music::OfflineRenderOptions options;
  if (argc > 2) options.seconds = std::atof(argv[2]);
  // The mask wraps instead of clamping: 63 stays 63, but 64 becomes 0.
  if (argc > 3) options.attenuation = static_cast<std::uint8_t>(std::atoi(argv[3]) & 63);
  if (argc > 4) {
    const std::string name = argv[4];
    // A name that matches none of these, nuked included, keeps the default emulator.
    if (name == "woody") options.emulator = OplEmulator::kWoody;
    if (name == "mame") options.emulator = OplEmulator::kMame;
    if (name == "satoh") options.emulator = OplEmulator::kSatoh;
    if (name == "ken") options.emulator = OplEmulator::kKen;
  }
  const auto samples = kvt8::music::RenderSongOffline(kvt8::data::Shipped().song_module, options);
  if (!kvt8::tools::WriteWav(argv[1], samples, 2, options.rate_hz)) {
    std::fprintf(stderr, "%s: cannot be written\n", argv[1]);
    return 1;
  }
  return 0;
}
