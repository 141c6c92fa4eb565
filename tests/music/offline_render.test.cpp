// The song rendered through the real emulator: it sounds, and the quietest
// attenuation is quieter but not silent.
#include "music/offline_render.h"

#include <gtest/gtest.h>

#include <cmath>

#include "data/shipped_data.h"

namespace kvt8::music {
namespace {

double Rms(const std::vector<std::int16_t>& samples) {
  double sum = 0;
  for (const std::int16_t s : samples) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

TEST(OfflineRender, TheSongSoundsAndIsFaintestNotSilentAt63) {
  OfflineRenderOptions options;
  options.seconds = 6.0;
  const auto full = RenderSongOffline(data::Shipped().song_module, options);
  options.attenuation = 63;
  const auto faint = RenderSongOffline(data::Shipped().song_module, options);
  const double full_rms = Rms(full);
  const double faint_rms = Rms(faint);
  EXPECT_GT(full_rms, 1000.0);  // well above any noise floor on a 16-bit scale
  EXPECT_LT(faint_rms, full_rms / 20);
  EXPECT_GT(faint_rms, 0.5);
}

}  // namespace
}  // namespace kvt8::music
