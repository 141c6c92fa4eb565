/*
 * Turns the lines of a score into a SongScore, throwing SourceError at the first fault. An
 * unindented line closes the open block and goes to TopLevel, which may open a new one; indented
 * lines go to the handler of the open block. Sequence lines are turned into row words at once,
 * appended to the newest sequence, while voice lines just note sequence names, since a sequence
 * may be defined further down. After the last line Parse resolves those names and checks that the
 * voices loop together.
 */
#include "song_compiler/song_score_parser.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include "compiler_support/tokens.h"

namespace kvt8::tools {
namespace {

// D00 row words.
constexpr std::uint16_t kRest = 0x00;
// In a row word the low byte is a note, rest or hold and the high byte counts further rows, so
// 037Eh holds for 4 rows.
constexpr std::uint16_t kHold = 0x7E;
// 7 * 12 + 11 = 95, with C0 counted as 0.
constexpr int kHighestNote = 0x5F;     // B7: the block field holds octaves 0 to 7
// Five bits, which leaves 20h free for the tie flag in the same byte. One word thus covers up to
// 32 rows.
constexpr int kMaxStrikeCount = 0x1F;  // further rows a struck note can hold
// One word covers up to 64 rows. With this limit row words stay below 4000h, clear of the effect
// words built below, which start at 7000h.
constexpr int kMaxRestCount = 0x3F;
constexpr std::uint16_t kTieFlag = 0x20;
constexpr int kSoftHitLevel = 12;  // a grid's "o" is this much quieter than its "x"

int ParseNumber(const std::string& text, int low, int high, int line_number) {
  std::size_t used = 0;
  int value = 0;
  try {
    // stoi throws when there are no digits or the value overflows an int, and the handler turns
    // both into used = 0. It stops quietly at trailing text, so "12x" gives used = 2 against a
    // size of 3 and is refused below.
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size()) {
    throw SourceError(line_number, "'" + text + "' is not a number");
  }
  if (value < low || value > high) {
    throw SourceError(line_number, "'" + text + "' is outside " + std::to_string(low) + " to " +
                                       std::to_string(high));
  }
  return value;
}

// key=value, as the instrument lines write operator settings.
std::pair<std::string, std::string> SplitSetting(const std::string& text, int line_number) {
  const auto eq = text.find('=');
  if (eq == std::string::npos || eq == 0 || eq + 1 == text.size()) {
    throw SourceError(line_number, "expected name=value, found '" + text + "'");
  }
  return {text.substr(0, eq), text.substr(eq + 1)};
}

// These values hold for settings a line leaves out. Level is an attenuation, so an operator
// without "tl" is as quiet as it can be.
struct OperatorSettings {
  int attack = 15, decay = 0, sustain = 0, release = 15, level = 63, key_scale = 0;
  int multiplier = 1, wave = 0, tremolo = 0, vibrato = 0, sustained = 0, rate_scaling = 0;
};

OperatorSettings ParseOperator(const std::vector<Token>& tokens, int line_number) {
  OperatorSettings op;
  // Maps a key to the field it sets and the highest value allowed, which is what fits the field's
  // bits in OperatorBytes. The pointers lead into the local op, so the map must not outlive this
  // call.
  const std::map<std::string, std::pair<int*, int>> fields{
      {"ar", {&op.attack, 15}},       {"dr", {&op.decay, 15}},    {"sl", {&op.sustain, 15}},
      {"rr", {&op.release, 15}},      {"tl", {&op.level, 63}},    {"ksl", {&op.key_scale, 3}},
      {"mult", {&op.multiplier, 15}}, {"wave", {&op.wave, 3}},    {"am", {&op.tremolo, 1}},
      {"vib", {&op.vibrato, 1}},      {"eg", {&op.sustained, 1}}, {"ksr", {&op.rate_scaling, 1}}};
  // Token 0 is the keyword itself. If a key is repeated, the last value wins.
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    const auto [key, value] = SplitSetting(tokens[i].text, line_number);
    const auto field = fields.find(key);
    if (field == fields.end()) throw SourceError(line_number, "no operator setting '" + key + "'");
    *field->second.first = ParseNumber(value, 0, field->second.second, line_number);
  }
  return op;
}

// The five register values of one operator: AD, SR, KSL/TL, flags/multiplier, wave.
std::array<std::uint8_t, 5> OperatorBytes(const OperatorSettings& op) {
  // The shifts rely on the ranges checked in ParseOperator; a larger value would spill into the
  // neighbouring field. Attack 15 and decay 2 give F2h.
  return {static_cast<std::uint8_t>(op.attack << 4 | op.decay),
          static_cast<std::uint8_t>(op.sustain << 4 | op.release),
          static_cast<std::uint8_t>(op.key_scale << 6 | op.level),
          static_cast<std::uint8_t>(op.tremolo << 7 | op.vibrato << 6 | op.sustained << 5 |
                                    op.rate_scaling << 4 | op.multiplier),
          static_cast<std::uint8_t>(op.wave)};
}

// Keeping + - and * out of names matters to VoiceLine, which cuts an order such as bass+3*2 at
// those characters.
bool IsName(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::islower(static_cast<unsigned char>(c)) ||
           std::isdigit(static_cast<unsigned char>(c)) || c == '_';
  });
}

class ScoreParser {
 public:
  SongScore Parse(const std::vector<SourceLine>& lines);

 private:
  enum class Block { kNone, kInstrument, kSequence, kVoice };

  void TopLevel(const std::vector<Token>& tokens, int line_number);
  void InstrumentLine(const std::vector<Token>& tokens, int line_number);
  void SequenceLine(const std::vector<Token>& tokens, int line_number);
  void VoiceLine(const std::vector<Token>& tokens, int line_number);
  void FinishInstrument();

  void Note(std::uint16_t note, bool tie, int rows, int line_number);
  void Rest(std::uint16_t kind, int rows);
  void Grid(const std::string& token, int line_number);
  std::size_t InstrumentIndex(const std::string& name, int line_number) const;

  SongScore score_;
  Block block_ = Block::kNone;
  // Optional, so that FinishInstrument can tell a missing operator line from one that left
  // everything at its default.
  std::optional<OperatorSettings> modulator_, carrier_;
  int feedback_ = 0, additive_ = 0, finetune_ = 0;
  // Points into the fixed array score_.voices, so it stays valid; TopLevel sets it before it opens
  // a voice block.
  ScoreVoice* voice_ = nullptr;
  std::map<std::string, std::size_t> sequence_index_;
  std::vector<std::uint16_t> hit_effects_;  // effect words since the last row, for grids
  // Three parallel vectors: index i in them describes one order. The int is the source line, kept
  // for the message about an unknown name.
  std::vector<std::pair<std::string, int>> pending_orders_;  // names resolved at the end
  std::vector<std::size_t> pending_voice_;
  std::vector<int> pending_transpose_;
};

SongScore ScoreParser::Parse(const std::vector<SourceLine>& lines) {
  // Instrument 0 is what the cut effect plays: keyed on, but inaudible.
  ScoreInstrument silent{"silent", {}};
  // Same byte order as in FinishInstrument: bytes 2 and 7 are the operators' levels at 3Fh, the
  // strongest attenuation, and byte 13 repeats the carrier's sustain and release in byte 1.
  silent.bytes = {0xFF, 0x0F, 0x3F, 0x00, 0x00, 0xFF, 0x0F, 0x3F,
                  0x00, 0x00, 0x00, 0,    0,    0x0F, 0,    0};
  // Must come before any instrument of the score, to get index 0. It also makes "silent" a taken
  // name that a sequence can select with @silent.
  score_.instruments.push_back(silent);

  for (const SourceLine& line : lines) {
    if (IsBlankOrComment(line.text)) continue;
    const auto tokens = Tokenize(line.text, line.number);
    if (IndentOf(line.text, line.number) == 0) {
      // Has to run before TopLevel: it fills instruments.back() from the collected settings, and a
      // new instrument line would append another entry and reset them.
      if (block_ == Block::kInstrument) FinishInstrument();
      TopLevel(tokens, line.number);
      continue;
    }
    switch (block_) {
      case Block::kInstrument:
        InstrumentLine(tokens, line.number);
        break;
      case Block::kSequence:
        SequenceLine(tokens, line.number);
        break;
      case Block::kVoice:
        VoiceLine(tokens, line.number);
        break;
      case Block::kNone:
        throw SourceError(line.number, "indented line outside a block");
    }
  }
  // An instrument at the end of the score has no unindented line after it to close it.
  if (block_ == Block::kInstrument) FinishInstrument();

  // Orders are resolved in the sequence they were read, so the plays of a voice keep their source
  // order.
  for (std::size_t i = 0; i < pending_orders_.size(); ++i) {
    const auto& [name, line_number] = pending_orders_[i];
    const auto found = sequence_index_.find(name);
    if (found == sequence_index_.end())
      throw SourceError(line_number, "no sequence '" + name + "'");
    score_.voices[pending_voice_[i]].order.push_back({found->second, pending_transpose_[i]});
  }
  // Every voice must loop after the same number of rows, or they drift apart.
  std::optional<int> loop_rows;
  for (const ScoreVoice& voice : score_.voices) {
    if (!voice.present) continue;
    if (voice.order.empty()) throw SourceError(0, "a voice has an empty order list");
    int rows = 0;
    // A voice that plays a 64-row sequence four times comes to 256 rows, and the other voices must
    // then reach 256 as well.
    for (const OrderEntry& entry : voice.order) rows += score_.sequences[entry.sequence].rows;
    if (loop_rows && *loop_rows != rows) {
      throw SourceError(0, "voices loop after different lengths: " + std::to_string(*loop_rows) +
                               " and " + std::to_string(rows) + " rows");
    }
    loop_rows = rows;
  }
  if (!loop_rows) throw SourceError(0, "the score has no voice");
  return score_;
}

void ScoreParser::TopLevel(const std::vector<Token>& tokens, int line_number) {
  const std::string& keyword = tokens[0].text;
  // Turns a missing value into an error with its line instead of an access past the end of tokens.
  auto argument = [&](std::size_t i) -> const Token& {
    if (tokens.size() <= i) throw SourceError(line_number, "'" + keyword + "' needs more values");
    return tokens[i];
  };
  // A one-line setting such as title also ends the block before it, so an indented line below it
  // is refused.
  block_ = Block::kNone;
  if (keyword == "title") {
    score_.title = argument(1).text;
  } else if (keyword == "author") {
    score_.author = argument(1).text;
  } else if (keyword == "info") {
    score_.info = argument(1).text;
  } else if (keyword == "rate") {
    score_.rate = static_cast<std::uint8_t>(ParseNumber(argument(1).text, 1, 255, line_number));
  } else if (keyword == "instrument") {
    const std::string& name = argument(1).text;
    if (!IsName(name)) throw SourceError(line_number, "'" + name + "' is no name");
    for (const auto& instrument : score_.instruments) {
      if (instrument.name == name)
        throw SourceError(line_number, "instrument '" + name + "' twice");
    }
    score_.instruments.push_back({name, {}});
    // Clears what the previous instrument left behind; otherwise one without a carrier line would
    // pass with its predecessor's carrier.
    modulator_.reset();
    carrier_.reset();
    feedback_ = additive_ = finetune_ = 0;
    block_ = Block::kInstrument;
  } else if (keyword == "sequence") {
    const std::string& name = argument(1).text;
    if (!IsName(name)) throw SourceError(line_number, "'" + name + "' is no name");
    // The size before push_back is the index the new sequence is about to get. emplace leaves an
    // existing name alone and reports false, which is the duplicate check.
    if (!sequence_index_.emplace(name, score_.sequences.size()).second) {
      throw SourceError(line_number, "sequence '" + name + "' twice");
    }
    score_.sequences.push_back({name, {}, 0});
    block_ = Block::kSequence;
  } else if (keyword == "voice") {
    // voice N speed S volume V
    if (tokens.size() != 6 || tokens[2].text != "speed" || tokens[4].text != "volume") {
      throw SourceError(line_number, "expected: voice N speed S volume V");
    }
    const int number = ParseNumber(tokens[1].text, 0, 8, line_number);
    voice_ = &score_.voices[static_cast<std::size_t>(number)];
    // The flag that marks a voice as used also catches a second block for the same number.
    if (voice_->present) throw SourceError(line_number, "voice " + tokens[1].text + " twice");
    voice_->present = true;
    voice_->speed = static_cast<std::uint8_t>(ParseNumber(tokens[3].text, 1, 255, line_number));
    voice_->volume = static_cast<std::uint8_t>(ParseNumber(tokens[5].text, 0, 63, line_number));
    block_ = Block::kVoice;
  } else {
    throw SourceError(line_number, "unknown keyword '" + keyword + "'");
  }
}

void ScoreParser::InstrumentLine(const std::vector<Token>& tokens, int line_number) {
  const std::string& keyword = tokens[0].text;
  auto value = [&](int high) {
    if (tokens.size() != 2) throw SourceError(line_number, "'" + keyword + "' takes one value");
    return ParseNumber(tokens[1].text, 0, high, line_number);
  };
  if (keyword == "modulator") {
    modulator_ = ParseOperator(tokens, line_number);
  } else if (keyword == "carrier") {
    carrier_ = ParseOperator(tokens, line_number);
  } else if (keyword == "feedback") {
    feedback_ = value(7);
  } else if (keyword == "finetune") {
    finetune_ = value(255);
  } else if (keyword == "connection") {
    if (tokens.size() != 2 || (tokens[1].text != "fm" && tokens[1].text != "additive")) {
      throw SourceError(line_number, "connection is fm or additive");
    }
    additive_ = tokens[1].text == "additive" ? 1 : 0;
  } else {
    throw SourceError(line_number, "unknown instrument setting '" + keyword + "'");
  }
  if (!modulator_ || !carrier_) return;
}

// Runs when the block closes, so the setting lines may come in any order. The error carries 0
// because the lack shows only after the last line of the block.
void ScoreParser::FinishInstrument() {
  ScoreInstrument& instrument = score_.instruments.back();
  if (!modulator_ || !carrier_) {
    throw SourceError(0, "instrument '" + instrument.name + "' needs a modulator and a carrier");
  }
  const auto car = OperatorBytes(*carrier_);
  const auto mod = OperatorBytes(*modulator_);
  InstrumentBytes& b = instrument.bytes;
  // Carrier in bytes 0 to 4, modulator in 5 to 9.
  std::copy(car.begin(), car.end(), b.begin());
  std::copy(mod.begin(), mod.end(), b.begin() + 5);
  // Feedback 6 with additive connection gives 6 * 2 + 1 = 0Dh.
  b[10] = static_cast<std::uint8_t>(feedback_ << 1 | additive_);
  b[11] = static_cast<std::uint8_t>(finetune_);
  // No hard restart: the timer never matches, the value is the carrier's own.
  b[12] = 0;
  b[13] = car[1];
  block_ = Block::kNone;
}

// Searches what has been read so far, so an instrument must stand above the sequences that use it.
std::size_t ScoreParser::InstrumentIndex(const std::string& name, int line_number) const {
  for (std::size_t i = 0; i < score_.instruments.size(); ++i) {
    if (score_.instruments[i].name == name) return i;
  }
  throw SourceError(line_number, "no instrument '" + name + "'");
}

// Writes the strike and, if it is too long for one word, hold words for the remainder. C4 (30h)
// for 40 rows becomes 1F30h for 32 rows and 077Eh for the other 8. Sequence rows are counted along
// with the words, because Parse compares voices by them.
void ScoreParser::Note(std::uint16_t note, bool tie, int rows, int line_number) {
  if (rows < 1) throw SourceError(line_number, "a note lasts at least one row");
  ScoreSequence& seq = score_.sequences.back();
  const int first = std::min(rows - 1, kMaxStrikeCount);
  const int count = tie ? first | kTieFlag : first;
  seq.words.push_back(static_cast<std::uint16_t>(count << 8 | note));
  seq.rows += first + 1;
  if (rows - 1 > first) Rest(kHold, rows - 1 - first);
}

// Splits a long stretch into words of at most 64 rows: a rest of 100 rows becomes 3F00h and 2300h,
// that is 64 and 36. With rows at 0 nothing is written.
void ScoreParser::Rest(std::uint16_t kind, int rows) {
  ScoreSequence& seq = score_.sequences.back();
  while (rows > 0) {
    const int part = std::min(rows, kMaxRestCount + 1);
    seq.words.push_back(static_cast<std::uint16_t>((part - 1) << 8 | kind));
    seq.rows += part;
    rows -= part;
  }
}

// NOTE|x..o.-x. : x strikes, o strikes softer, . keeps the hit sounding, - keys off.
void ScoreParser::Grid(const std::string& token, int line_number) {
  // The caller passes only tokens that contain a bar, so the position is valid.
  const auto bar = token.find('|');
  const int note = ParseNoteName(token.substr(0, bar), line_number);
  const std::string cells = token.substr(bar + 1);
  // Empty at first, so the first hit writes a volume word even when it is an "x"; later hits write
  // one on a change between x and o.
  std::optional<int> level;
  std::size_t i = 0;
  while (i < cells.size()) {
    const char c = cells[i];
    // A run is a cell and what extends it: further dashes after a dash, dots after the others.
    // "x..o.-x." splits into x.. o. - x. with 3, 2, 1 and 2 rows, 8 in all.
    std::size_t j = i + 1;
    while (j < cells.size() && cells[j] == (c == '-' ? '-' : '.')) ++j;
    const int rows = static_cast<int>(j - i);
    if (c == 'x' || c == 'o') {
      const int wanted = c == 'x' ? 0 : kSoftHitLevel;
      // A hit in the first cell already has those effects directly before it in the sequence, so a
      // copy there would double them.
      if (i != 0) {  // the effects written before the grid, again for every hit
        auto& words = score_.sequences.back().words;
        words.insert(words.end(), hit_effects_.begin(), hit_effects_.end());
      }
      if (level != wanted) {
        score_.sequences.back().words.push_back(static_cast<std::uint16_t>(0x9000 | wanted));
        level = wanted;
      }
      Note(static_cast<std::uint16_t>(note), false, rows, line_number);
    } else if (c == '-') {
      Rest(kRest, rows);
    } else if (c == '.') {
      // Reached by dots that open the grid, which prolong whatever sounded before it.
      Rest(kHold, rows);
    } else {
      throw SourceError(line_number, std::string("grid cell '") + c + "' is none of x o . -");
    }
    i = j;
  }
}

void ScoreParser::SequenceLine(const std::vector<Token>& tokens, int line_number) {
  ScoreSequence& seq = score_.sequences.back();
  for (const Token& token : tokens) {
    const std::string& t = token.text;
    // Marks where this token's words begin, so that the effect words can be copied to hit_effects_
    // below.
    const std::size_t words_before = seq.words.size();
    // rfind with start position 0 can match only at the beginning, which makes it a prefix test.
    const bool effect = t[0] == '@' || t.rfind("vol=", 0) == 0 || t.rfind("vib=", 0) == 0 ||
                        t.rfind("slide=", 0) == 0;
    if (t[0] == '@') {
      const std::size_t index = InstrumentIndex(t.substr(1), line_number);
      seq.words.push_back(static_cast<std::uint16_t>(0xC000 | index));
    } else if (t.rfind("vol=", 0) == 0) {
      seq.words.push_back(
          static_cast<std::uint16_t>(0x9000 | ParseNumber(t.substr(4), 0, 63, line_number)));
    } else if (t.rfind("vib=", 0) == 0) {
      const auto comma = t.find(',');
      if (comma == std::string::npos) throw SourceError(line_number, "vib=speed,depth");
      const int speed = ParseNumber(t.substr(4, comma - 4), 0, 255, line_number);
      const int depth = ParseNumber(t.substr(comma + 1), 0, 15, line_number);
      // Depth has four bits and speed eight: vib=20,3 gives 7314h.
      seq.words.push_back(static_cast<std::uint16_t>(0x7000 | depth << 8 | speed));
    } else if (t.rfind("slide=", 0) == 0) {
      // The limit is what 12 bits can hold. The direction is in the top digit: slide=16 gives
      // D010h, slide=-16 gives E010h.
      const int amount = ParseNumber(t.substr(6), -4095, 4095, line_number);
      seq.words.push_back(
          static_cast<std::uint16_t>(amount >= 0 ? 0xD000 | amount : 0xE000 | -amount));
    } else if (t.find('|') != std::string::npos) {
      Grid(t, line_number);
    } else {
      const auto colon = t.find(':');
      if (colon == std::string::npos) throw SourceError(line_number, "'" + t + "' is no row");
      // C4:8 becomes 0730h and ~C4:8, with the tie flag, 2730h. An empty name before the colon
      // falls through to ParseNoteName, which refuses it.
      const std::string what = t.substr(0, colon);
      const int rows = ParseNumber(t.substr(colon + 1), 1, 1024, line_number);
      if (what == "-") {
        Rest(kRest, rows);
      } else if (what == "=") {
        Rest(kHold, rows);
      } else if (what[0] == '~') {
        Note(static_cast<std::uint16_t>(ParseNoteName(what.substr(1), line_number)), true, rows,
             line_number);
      } else {
        Note(static_cast<std::uint16_t>(ParseNoteName(what, line_number)), false, rows,
             line_number);
      }
    }
    // Effects pile up until a token that takes rows, also across line ends within a sequence. Grid
    // needs them while it runs, so they are cleared only after the row token is done.
    if (effect) {
      hit_effects_.insert(hit_effects_.end(),
                          seq.words.begin() + static_cast<std::ptrdiff_t>(words_before),
                          seq.words.end());
    } else {
      hit_effects_.clear();
    }
  }
}

// name, name+3, name-5, each optionally *N for N plays in a row.
void ScoreParser::VoiceLine(const std::vector<Token>& tokens, int line_number) {
  // The pointer's distance from the start of the array gives back the voice number.
  const std::size_t voice = static_cast<std::size_t>(voice_ - score_.voices.data());
  for (const Token& token : tokens) {
    std::string t = token.text;
    int repeat = 1;
    // Cut from the right: the repeat must go before the transpose is read, or the number after the
    // sign would still have *N attached. "bass-5*4" leaves "bass-5", then "bass", with transpose
    // -5 and four orders.
    if (const auto star = t.find('*'); star != std::string::npos) {
      repeat = ParseNumber(t.substr(star + 1), 1, 64, line_number);
      t.resize(star);
    }
    int transpose = 0;
    if (const auto sign = t.find_first_of("+-"); sign != std::string::npos) {
      // A plus is skipped, while a minus is passed on as part of the number.
      transpose = ParseNumber(t.substr(sign + (t[sign] == '+' ? 1 : 0)), -95, 95, line_number);
      t.resize(sign);
    }
    for (int i = 0; i < repeat; ++i) {
      pending_orders_.emplace_back(t, line_number);
      pending_voice_.push_back(voice);
      pending_transpose_.push_back(transpose);
    }
  }
}

}  // namespace

// Numbers notes in semitones from C0 = 0: A4 is 4 * 12 + 9 = 57 and Bb3 is 36 + 11 - 1 = 46. An
// accidental may cross the octave, so Cb4 equals B3 at 47. C0 itself is refused, which makes C#0
// the lowest note.
int ParseNoteName(const std::string& text, int line_number) {
  static constexpr int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (text.size() < 2 || text[0] < 'A' || text[0] > 'G') {
    throw SourceError(line_number, "'" + text + "' is no note");
  }
  int semitone = kSemitones[text[0] - 'A'];
  std::size_t i = 1;
  if (text[i] == '#') {
    ++semitone;
    ++i;
  } else if (text[i] == 'b') {
    --semitone;
    ++i;
  }
  // For a text such as "C#" the remainder is empty, and ParseNumber rejects it.
  const int octave = ParseNumber(text.substr(i), 0, 7, line_number);
  const int note = octave * 12 + semitone;
  // 0 would be a rest.
  if (note < 1 || note > kHighestNote)
    throw SourceError(line_number, "'" + text + "' is out of range");
  return note;
}

SongScore ParseSongScore(const std::vector<SourceLine>& lines) {
  // A fresh parser per call, since Parse starts from the members' initial values and does not
  // reset them.
  return ScoreParser().Parse(lines);
}

}  // namespace kvt8::tools
