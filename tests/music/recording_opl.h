// An OPL chip for tests: remembers every register write in order and the last
// value of each register, and renders silence.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "music/adplug_headers.h"

namespace kvt8::music {

class RecordingOpl final : public Copl {
 public:
  void write(int reg, int val) override {
    writes.emplace_back(reg, val);
    registers[static_cast<std::size_t>(reg & 0xFF)] = static_cast<std::uint8_t>(val);
  }
  void init() override {
    ++inits;
    registers.fill(0);
  }

  bool KeyOn(int voice) const {
    return (registers[static_cast<std::size_t>(0xB0 + voice)] & 0x20) != 0;
  }

  std::vector<std::pair<int, int>> writes;
  std::array<std::uint8_t, 256> registers{};
  int inits = 0;
};

}  // namespace kvt8::music
