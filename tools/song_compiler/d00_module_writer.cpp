/*
 * Builds the module as a zero-filled image of its final size and writes into it by absolute
 * position. Header, tables, instruments and info text have places given by the layout. Voice
 * tracks and sequences vary in length, so they are fitted into two gaps and their addresses are
 * then entered in the tables. Words are little-endian. A score too big for the layout ends in a
 * LayoutError.
 */
#include "song_compiler/d00_module_writer.h"

#include <algorithm>
#include <string>

namespace kvt8::tools {
namespace {

constexpr std::uint8_t kSignature[6] = {0x4A, 0x43, 0x48, 0x26, 0x02, 0x66};
constexpr std::size_t kHeaderSize = 0x77;
constexpr std::size_t kTextField = 32;
constexpr std::size_t kSubsongRecord = 32;
constexpr std::size_t kInstrumentSize = 16;
constexpr std::uint16_t kJump = 0xFFFF;
constexpr std::uint16_t kSequenceEnd = 0xFFFF;

class ModuleImage {
 public:
  explicit ModuleImage(std::size_t size) : bytes_(size, 0) {}

  // A position outside the image throws std::out_of_range, since at() checks it.
  void Byte(std::size_t at, std::uint8_t value) { bytes_.at(at) = value; }
  void Word(std::size_t at, std::uint16_t value) {
    Byte(at, static_cast<std::uint8_t>(value & 0xFF));
    Byte(at + 1, static_cast<std::uint8_t>(value >> 8));
  }
  void Words(std::size_t at, const std::vector<std::uint16_t>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) Word(at + 2 * i, words[i]);
  }
  // Fills the whole field, padding with blanks, and refuses a longer text rather than cutting it.
  void Text(std::size_t at, const std::string& text, std::size_t field, const char* what) {
    if (text.size() > field)
      throw LayoutError(std::string(what) + " is longer than " + std::to_string(field));
    for (std::size_t i = 0; i < field; ++i) {
      Byte(at + i, i < text.size() ? static_cast<std::uint8_t>(text[i]) : std::uint8_t{' '});
    }
  }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A stretch of the module that order lists and sequences are packed into.
struct Room {
  // The next free byte; end is the first byte past the room, so a block that stops exactly there
  // still fits.
  std::size_t next;
  std::size_t end;
  bool Fits(std::size_t size) const { return next + size <= end; }
};

std::uint16_t TransposeEntry(int semitones) {
  // The direction goes into bit 8 and the size of the step into the low byte: 3 gives 8003h, -5
  // gives 8105h.
  return static_cast<std::uint16_t>(semitones >= 0 ? 0x8000 | semitones : 0x8100 | -semitones);
}

}  // namespace

std::vector<std::uint8_t> WriteD00Module(const SongScore& score, const D00Layout& layout) {
  ModuleImage module(layout.module_size);
  for (std::size_t i = 0; i < sizeof kSignature; ++i) module.Byte(i, kSignature[i]);
  module.Byte(0x06, 0);  // type
  module.Byte(0x07, 4);  // version
  module.Byte(0x08, score.rate);
  module.Byte(0x09, 1);  // one subsong
  module.Byte(0x0A, 0);  // sound-card byte
  module.Text(0x0B, score.title, kTextField, "the title");
  module.Text(0x2B, score.author, kTextField, "the author");
  module.Word(0x6B, layout.subsong_table);
  module.Word(0x6D, layout.sequence_table);
  module.Word(0x6F, layout.instrument_table);
  module.Word(0x71, layout.info_block);
  module.Word(0x73, layout.spfx_table);
  module.Word(0x75, 0xFFFF);

  // Two rooms for the variable parts: between the header and the subsong table,
  // and between the sequence-pointer table and the instruments.
  const std::size_t pointer_table_end = layout.sequence_table + 2 * score.sequences.size();
  // Keeps the second room from starting behind its own end.
  if (pointer_table_end > layout.instrument_table) throw LayoutError("too many sequences");
  Room rooms[2] = {{kHeaderSize, layout.subsong_table},
                   {pointer_table_end, layout.instrument_table}};
  // First fit: the first room is tried for each block, so a short one can still land there after a
  // longer one had to go to the second.
  auto place = [&](std::size_t size, const std::string& what) -> std::size_t {
    for (Room& room : rooms) {
      if (room.Fits(size)) {
        const std::size_t at = room.next;
        room.next += size;
        return at;
      }
    }
    throw LayoutError(what + " does not fit the module");
  };

  // Subsong 0: a track per voice, each its speed word then its order list, which
  // ends by jumping back to its first entry.
  for (std::size_t v = 0; v < score.voices.size(); ++v) {
    const ScoreVoice& voice = score.voices[v];
    // Nine 2-byte track pointers take the first 18 bytes of the record, then comes one volume byte
    // per voice. Voice 3 has its pointer at +6 and its volume at +21. An absent voice leaves both
    // zero.
    const std::size_t volume_at = layout.subsong_table + 18 + v;
    if (!voice.present) continue;
    // Speed 16 and a single entry, sequence 2 raised by 3 semitones, give 0010h 8003h 0002h FFFFh
    // 0000h, 10 bytes.
    std::vector<std::uint16_t> track{voice.speed};
    for (const OrderEntry& entry : voice.order) {
      track.push_back(TransposeEntry(entry.transpose));
      track.push_back(static_cast<std::uint16_t>(entry.sequence));
    }
    track.push_back(kJump);
    track.push_back(0);
    const std::size_t at = place(2 * track.size(), "the track of voice " + std::to_string(v));
    module.Words(at, track);
    module.Word(layout.subsong_table + 2 * v, static_cast<std::uint16_t>(at));
    module.Byte(volume_at, voice.volume);
  }
  static_assert(kSubsongRecord == 32);

  for (std::size_t s = 0; s < score.sequences.size(); ++s) {
    std::vector<std::uint16_t> words = score.sequences[s].words;
    words.push_back(kSequenceEnd);
    const std::size_t at = place(2 * words.size(), "sequence '" + score.sequences[s].name + "'");
    module.Words(at, words);
    // Slot s matches the sequence numbers in the tracks, which index the same vector.
    module.Word(layout.sequence_table + 2 * s, static_cast<std::uint16_t>(at));
  }

  // The default layout leaves 352 bytes here, room for 22 instruments including the silent one.
  if (layout.instrument_table + kInstrumentSize * score.instruments.size() > layout.info_block) {
    throw LayoutError("too many instruments");
  }
  for (std::size_t i = 0; i < score.instruments.size(); ++i) {
    const auto& bytes = score.instruments[i].bytes;
    for (std::size_t b = 0; b < kInstrumentSize; ++b) {
      module.Byte(layout.instrument_table + kInstrumentSize * i + b, bytes[b]);
    }
  }

  // The info block: the text in blanks, closed by the FFh FFh pair.
  const std::size_t info_room = layout.module_size - layout.info_block;
  // In the default layout the room is 9 bytes, so the text may have 7.
  if (info_room < 2) throw LayoutError("no room for the info block");
  module.Text(layout.info_block, score.info, info_room - 2, "the info text");
  module.Byte(layout.module_size - 2, 0xFF);
  module.Byte(layout.module_size - 1, 0xFF);
  return module.Take();
}

}  // namespace kvt8::tools
