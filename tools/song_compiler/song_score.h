// The background song as the score describes it: instruments as OPL2 register
// settings, sequences already turned into D00 row words, and one order list per
// voice. The parser builds it; the module writer lays it out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kvt8::tools {

// The 16 bytes of a D00 instrument, in the player's order (carrier first).
using InstrumentBytes = std::array<std::uint8_t, 16>;

struct ScoreInstrument {
  std::string name;
  InstrumentBytes bytes{};
};

struct ScoreSequence {
  std::string name;
  std::vector<std::uint16_t> words;  // rows and effects, without the FFFFh end
  int rows = 0;                      // how long the sequence plays, in rows
};

struct OrderEntry {
  std::size_t sequence = 0;  // index into SongScore::sequences
  int transpose = 0;         // semitones
};

struct ScoreVoice {
  bool present = false;
  std::uint8_t speed = 0;   // added to the row counter every tick; a row per 128/speed ticks
  std::uint8_t volume = 0;  // base level, 0 loudest
  std::vector<OrderEntry> order;
};

struct SongScore {
  std::string title;
  std::string author;
  std::string info;
  std::uint8_t rate = 70;
  std::vector<ScoreInstrument> instruments;  // index 0 is the silent instrument
  std::vector<ScoreSequence> sequences;
  std::array<ScoreVoice, 9> voices;
};

}  // namespace kvt8::tools
