#include "music/adplug_music_player.h"

#include <string>
#include <vector>

namespace kvt8::music {
namespace {

constexpr std::size_t kSubsongCountOffset = 0x09;
constexpr std::array<int, kVoices> kModulatorOffset = {0x00, 0x01, 0x02, 0x08, 0x09,
                                                       0x0A, 0x10, 0x11, 0x12};
constexpr std::uint8_t kLowestLevel = 0x3F;
constexpr std::uint8_t kFastestRelease = 0xFF;  // sustain 15, release 15: silent at once

// Hands AdPlug's loader a module that lives in memory rather than in a file.
class MemoryModule final : public CFileProvider {
 public:
  explicit MemoryModule(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}

  binistream* open(std::string) const override {
    // binisstream reads through a non-const pointer but never writes.
    auto* stream = new binisstream(const_cast<std::uint8_t*>(bytes_.data()), bytes_.size());
    stream->setFlag(binio::BigEndian, false);
    return stream;
  }
  void close(binistream* stream) const override { delete stream; }

 private:
  std::vector<std::uint8_t> bytes_;
};

std::unique_ptr<Cd00Player> LoadModule(Copl& chip, std::span<const std::uint8_t> module) {
  auto player = std::make_unique<Cd00Player>(&chip);
  // No ".d00" in the name: AdPlug then also accepts version 0 and 1 headers, which
  // almost any bytes pass for.
  if (module.empty() || !player->load("song", MemoryModule(module))) return nullptr;
  return player;
}

}  // namespace

AdplugMusicPlayer::AdplugMusicPlayer(Copl& chip) : opl_(chip) {}

AdplugMusicPlayer::~AdplugMusicPlayer() = default;

void AdplugMusicPlayer::InitPlayer(std::span<const std::uint8_t> first_module,
                                   std::span<const std::uint8_t> second_module) {
  active_ = nullptr;
  first_ = LoadModule(opl_, first_module);
  second_ = LoadModule(opl_, second_module);
  first_subsongs_ =
      first_module.size() > kSubsongCountOffset ? first_module[kSubsongCountOffset] : 0;
  ResetPlayer();
}

void AdplugMusicPlayer::ResetPlayer() {
  // AdPlug's loader has already rewound to subsong 0; idle is our own state.
  active_ = nullptr;
  attenuation_.fill(0);
  attenuation_changed_ = false;
  opl_.SetAttenuation(attenuation_);
  for (int voice = 0; voice < kVoices; ++voice) {
    const int frequency_high = 0xB0 + voice;
    opl_.write(frequency_high, opl_.Written(frequency_high) & 0x1F);  // key off
    const int modulator = kModulatorOffset[static_cast<std::size_t>(voice)];
    for (const int op : {modulator, modulator + 3}) {
      opl_.write(0x80 + op, kFastestRelease);
      opl_.write(0x40 + op, kLowestLevel);
    }
  }
}

void AdplugMusicPlayer::StartSubsong(std::uint16_t subsong) {
  if (subsong < first_subsongs_) {
    active_ = first_.get();
    if (active_ != nullptr) active_->rewind(subsong);
  } else {
    active_ = second_.get();
    if (active_ != nullptr) active_->rewind(subsong - static_cast<int>(first_subsongs_));
  }
}

void AdplugMusicPlayer::AdvancePlayer() {
  if (active_ == nullptr) return;
  if (attenuation_changed_) {
    opl_.SetAttenuation(attenuation_);
    attenuation_changed_ = false;
  }
  // The return value says when every voice has looped once; the song goes on.
  active_->update();
}

void AdplugMusicPlayer::SetPlayerAttenuation(std::uint8_t low, std::uint8_t high,
                                             std::uint8_t first_high_voice) {
  for (int voice = 0; voice < kVoices; ++voice) {
    attenuation_[static_cast<std::size_t>(voice)] =
        static_cast<std::uint8_t>((voice < first_high_voice ? low : high) & 0x3F);
  }
  attenuation_changed_ = true;
}

}  // namespace kvt8::music
