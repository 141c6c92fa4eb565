// The renderer against a real terminal emulator over long random sessions: cells,
// runs of text and colour, bands of rows moved up or down, areas blanked, border
// changes and resizes, each step rendered and fed to libvterm, and every cell of
// the emulator compared with the screen after each step. Each session runs as the
// reader sets itself up for one terminal type (terminal_setup.h): what the
// terminfo entry says it can do (xterm-256color, screen, tmux-256color, linux,
// vt100), or the xterm-compatible set for a type with no entry, in the colours it
// chooses there. Every sequence sent must be one the entry has (xterm's, for the
// type with none), in the colour mode's own SGR only, and where the type has no
// bce the emulator is made to erase in the default colours, as such a terminal
// does, so that no frame can count on erasing in colour there.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontends/terminal/article_window.h"
#include "frontends/terminal/screen_renderer.h"
#include "frontends/terminal/terminal_setup.h"
#include "frontends/terminal/terminfo_capabilities.h"
#include "support/vterm_screen.h"
#include "terminal_cells.h"

namespace kvt8::terminal {
namespace {

using screen::OffsetOf;
using screen::TextScreen;

using cells::Mode;

// The terminal types the sessions run with; null for a type with no entry.
constexpr const char* kTerminalTypes[] = {"xterm-256color", "screen", "tmux-256color",
                                          "linux",          "vt100",  nullptr};

struct Session {
  Mode mode;
  const char* term;
};

std::vector<Session> EverySession() {
  std::vector<Session> sessions;
  for (const char* term : kTerminalTypes) {
    // The colours chosen there; 24-bit colour too where COLORTERM would give it,
    // and xterm's 256 where the user asks for them.
    std::vector<kit::ColourMode> colours = {SetupFor(term, nullptr, {}).colours};
    const kit::ColourMode offered = SetupFor(term, "truecolor", {}).colours;
    if (offered != colours.front()) colours.push_back(offered);
    if (term != nullptr && std::string_view(term) == "xterm-256color")
      colours.push_back(kit::ColourMode::kPalette256);
    for (const kit::ColourMode mode : colours) {
      for (const kit::Charset charset : {kit::Charset::kUtf8, kit::Charset::kLineDrawing})
        sessions.push_back({{mode, charset}, term});
    }
  }
  return sessions;
}

std::string SessionName(const ::testing::TestParamInfo<Session>& info) {
  std::string term = info.param.term != nullptr ? info.param.term : "no_entry";
  for (char& c : term) {
    if (c == '-') c = '_';
  }
  return cells::ModeName({info.param.mode, info.index}) + "_" + term;
}

class RendererDifferential : public ::testing::TestWithParam<Session> {};

// Reads the renderer's output sequence by sequence, as a terminal of type `term`
// would take it: each sequence must be one the terminal's entry has (a sequence
// without a count being the one with a count of 1). Where the entry has no bce,
// Simulate() gives the bytes as such a terminal acts on them: every erasing
// sequence (EL, ECH, ED, the scrolls) in the default background, libvterm's own
// erasing being in the current one.
class EntryCheck {
 public:
  EntryCheck(const char* entry, const TerminalCapabilities& capabilities, kit::ColourMode colours)
      : term_(entry), capabilities_(capabilities), colours_(colours) {}

  // The bytes to feed the emulator; a message in `fault` for the first sequence
  // that the entry lacks.
  std::string Simulate(const std::string& bytes, std::string& fault) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
      const char c = bytes[i];
      if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
        const std::string params = bytes.substr(i + 2, end - i - 2);
        const char final_byte = end < bytes.size() ? bytes[end] : '?';
        const std::string sequence = bytes.substr(i, end + 1 - i);
        Check(params, final_byte, sequence, fault);
        const bool erases = std::string_view("KXJST").find(final_byte) != std::string_view::npos;
        Emit(out, sequence, erases);
        if (final_byte == 'm') FollowSgr(params);
        i = end + 1;
      } else if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == 'M') {
        Require("ri", "ESC M", fault);
        Emit(out, "\x1bM", true);
        i += 2;
      } else if (c == '\x1b' && i + 2 < bytes.size() && bytes[i + 1] == '(') {
        // The line-drawing set and back: the entry must have an alternate set.
        Require("acsc", "ESC ( " + std::string(1, bytes[i + 2]), fault);
        out.append(bytes, i, 3);
        i += 3;
      } else if (c == '\x1b') {
        if (fault.empty())
          fault = "an escape sequence no entry has: ESC " + std::string(1, bytes[i + 1]);
        ++i;
      } else if (c == '\n') {
        Require("ind", "LF", fault);  // also cud1; it scrolls at a region's bottom
        Emit(out, "\n", true);
        ++i;
      } else {
        if (c == '\r') Require("cr", "CR", fault);
        if (c == '\b') Require("cub1", "BS", fault);
        out += c;
        ++i;
      }
    }
    return out;
  }

 private:
  void Require(const char* capability, const std::string& what, std::string& fault) {
    if (fault.empty() && !TerminfoHasString(term_, capability))
      fault = what + " needs " + capability;
  }

  void Check(const std::string& params, char final_byte, const std::string& sequence,
             std::string& fault) {
    const std::string what = "\"ESC [" + params + final_byte + "\"";
    switch (final_byte) {
      case 'H':
        return Require("cup", what, fault);
      case 'A':
        return Require("cuu", what, fault);
      case 'B':
        return Require("cud", what, fault);
      case 'C':
        return Require("cuf", what, fault);
      case 'D':
        return Require("cub", what, fault);
      case 'G':
        return Require("hpa", what, fault);
      case 'd':
        return Require("vpa", what, fault);
      case 'K':
        return Require(params.empty() ? "el" : params == "1" ? "el1" : "el2", what, fault);
      case 'X':
        return Require("ech", what, fault);
      case 'J':
        return Require(params.empty() ? "ed" : "clear", what, fault);
      case 'S':
        return Require("indn", what, fault);
      case 'T':
        return Require("rin", what, fault);
      case 'r':
        return Require("csr", what, fault);
      case 'm':
        return CheckSgr(params, what, fault);
      default:
        if (fault.empty()) fault = "unexpected " + sequence;
    }
  }

  void CheckSgr(const std::string& params, const std::string& what, std::string& fault) {
    std::vector<int> values;
    for (std::size_t at = 0; at <= params.size();) {
      const std::size_t semicolon = std::min(params.find(';', at), params.size());
      values.push_back(semicolon == at ? 0 : std::stoi(params.substr(at, semicolon - at)));
      at = semicolon + 1;
    }
    for (std::size_t k = 0; k < values.size(); ++k) {
      const int v = values[k];
      const bool colour = (v >= 30 && v <= 37) || (v >= 40 && v <= 47) || (v >= 90 && v <= 97) ||
                          (v >= 100 && v <= 107) || v == 38 || v == 48;
      if (colour && colours_ == kit::ColourMode::kMonochrome) {
        if (fault.empty()) fault = what + ": a colour on a terminal without colours";
        return;
      }
      if (v == 0) {
        Require("sgr0", what, fault);
      } else if (v == 1) {
        Require("bold", what, fault);
      } else if (v == 7) {
        Require("rev", what, fault);
        if (fault.empty() && colours_ != kit::ColourMode::kMonochrome)
          fault = what + ": reverse video in colour";
      } else if ((v >= 30 && v <= 37) || (v >= 40 && v <= 47)) {
        Require(v < 40 ? "setaf" : "setab", what, fault);
      } else if ((v >= 90 && v <= 97) || (v >= 100 && v <= 107)) {
        // Bright colours everywhere but on a console that shows bold as bright.
        if (fault.empty() && colours_ == kit::ColourMode::kEightBold)
          fault = what + ": bright colours on an 8-colour console";
      } else if ((v == 38 || v == 48) && k + 1 < values.size() && values[k + 1] == 2) {
        if (fault.empty() && colours_ != kit::ColourMode::kTrueColour)
          fault = what + ": 24-bit colour unasked";
        k += 4;
      } else if ((v == 38 || v == 48) && k + 1 < values.size() && values[k + 1] == 5) {
        if (fault.empty() &&
            (colours_ != kit::ColourMode::kPalette256 || capabilities_.colours < 256))
          fault = what + ": 256 colours unasked";
        k += 2;
      } else if (fault.empty()) {
        fault = what + ": SGR " + std::to_string(v);
      }
    }
  }

  // The current background as SGR parameters, to put back after an erase.
  void FollowSgr(const std::string& params) {
    std::size_t at = 0;
    std::vector<std::string> values;
    while (at <= params.size()) {
      const std::size_t semicolon = std::min(params.find(';', at), params.size());
      values.push_back(params.substr(at, semicolon - at));
      at = semicolon + 1;
    }
    for (std::size_t k = 0; k < values.size(); ++k) {
      const int v = values[k].empty() ? 0 : std::stoi(values[k]);
      if (v == 0)
        background_ = "49";
      else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107))
        background_ = values[k];
      else if (v == 48 && k + 4 < values.size()) {
        background_ = "48;2;" + values[k + 2] + ";" + values[k + 3] + ";" + values[k + 4];
        k += 4;
      } else if (v == 48 && k + 2 < values.size() && values[k + 1] == "5") {
        background_ = "48;5;" + values[k + 2];
        k += 2;
      } else if (v == 38) {
        k += values[k + 1] == "5" ? 2 : 4;
      }
    }
  }

  void Emit(std::string& out, const std::string& sequence, bool erases) {
    if (!erases || capabilities_.background_colour_erase) {
      out += sequence;
      return;
    }
    out += "\x1b[49m" + sequence + "\x1b[" + background_ + "m";
  }

  const char* term_;
  TerminalCapabilities capabilities_;
  kit::ColourMode colours_;
  std::string background_ = "49";
};

// Codes the screens are made of: mostly text and blanks, with lines and blocks.
std::uint8_t RandomCode(std::mt19937& random) {
  static constexpr std::uint8_t kSome[] = {' ',  ' ',  ' ',  0x00, 0xFF, 0xC4, 0xCD,
                                           0xB3, 0xDA, 0xBF, 0xDB, 0xDC, 0xB0, 0xB2,
                                           0x10, 0xFA, 0x82, 'a',  'q',  '~'};
  if (random() % 2 == 0) return static_cast<std::uint8_t>(random());
  return kSome[random() % sizeof kSome];
}
std::uint8_t RandomAttribute(std::mt19937& random) {
  static constexpr std::uint8_t kUsed[] = {0x07, 0x0F, 0x08, 0x04, 0x1B,
                                           0x4F, 0x77, 0x7F, 0x3E, 0x05};
  return random() % 3 == 0 ? static_cast<std::uint8_t>(random()) : kUsed[random() % sizeof kUsed];
}

void MoveBand(TextScreen& s, std::mt19937& random) {
  const int first = static_cast<int>(random() % 24);
  const int last = first + 1 + static_cast<int>(random() % static_cast<unsigned>(24 - first));
  const int height = last - first + 1;
  int shift =
      1 + static_cast<int>(random() % static_cast<unsigned>(height - 1 > 0 ? height - 1 : 1));
  if (random() % 2 == 0) shift = -shift;
  const TextScreen before = s;
  for (int row = first; row <= last; ++row) {
    const int source = row + shift;
    for (int column = 0; column < 80; ++column) {
      if (source >= first && source <= last) {
        s[OffsetOf(row, column)] = before[OffsetOf(source, column)];
        s[OffsetOf(row, column) + 1u] = before[OffsetOf(source, column) + 1u];
      } else {
        // A row that comes in: some text, then blanks, as article lines are.
        const bool text = column < static_cast<int>(random() % 60);
        s.WriteCell(OffsetOf(row, column), text ? RandomCode(random) : ' ', 0x07);
      }
    }
  }
}

// Text bytes written while the line-drawing set is selected that terminals differ
// on: libvterm draws + , - . 0 as they are, tmux as arrows and a block. Tracks the
// set across calls in `line_drawing`.
int AmbiguousInLineDrawing(const std::string& bytes, bool& line_drawing) {
  int found = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b' && i + 2 < bytes.size() && bytes[i + 1] == '(') {
      line_drawing = bytes[i + 2] == '0';
      i += 2;
    } else if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      i += 2;
      while (i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7E)) ++i;  // to the final byte
    } else if (line_drawing && std::string_view("+,-.0").find(bytes[i]) != std::string_view::npos) {
      ++found;
    }
  }
  return found;
}

TEST_P(RendererDifferential, EveryStepLeavesTheTerminalShowingTheScreen) {
  const Mode mode = GetParam().mode;
  const char* const term = GetParam().term;
  if (term != nullptr) {
    ASSERT_TRUE(CapabilitiesFromTerminfo(term)) << "no terminfo entry: " << term;
  }
  const TerminalCapabilities capabilities = SetupFor(term, nullptr, {}).capabilities;
  EntryCheck entry(term != nullptr ? term : "xterm", capabilities, mode.colours);
  const bool utf8 = mode.charset == kit::Charset::kUtf8;
  constexpr std::pair<int, int> kSizes[] = {{25, 80}, {24, 80}, {30, 100}, {26, 83}, {24, 95}};
  std::mt19937 random(20251224);
  Placement placement{};
  int border = 0;
  ScreenRenderer renderer(mode.colours, mode.charset, capabilities);
  renderer.SetScrollBand(ArticleWindowRows());  // as the host has it
  auto terminal = std::make_unique<testing::VtermScreen>(25, 80, utf8);
  terminal->Feed("\x1b[?7l");
  TextScreen s;
  for (std::size_t i = 0; i < screen::kScreenBytes; i += 2)
    s.WriteCell(static_cast<screen::ScreenOffset>(i), ' ', 0x07);
  bool line_drawing = false;

  for (int step = 0; step < 400; ++step) {
    const int kind = static_cast<int>(random() % 10);
    if (kind <= 2) {  // scattered cells and runs along a row
      for (int n = static_cast<int>(random() % 6); n >= 0; --n) {
        const int row = static_cast<int>(random() % 25), column = static_cast<int>(random() % 80);
        const int run = 1 + static_cast<int>(random() % 40);
        const std::uint8_t attribute = RandomAttribute(random);
        for (int k = 0; k < run && column + k < 80; ++k)
          s.WriteCell(OffsetOf(row, column + k), RandomCode(random), attribute);
      }
    } else if (kind == 3) {  // colours only, as the highlight bar moves
      const int row = static_cast<int>(random() % 25), column = static_cast<int>(random() % 60);
      const std::uint8_t attribute = RandomAttribute(random);
      for (int k = 0; k < 22; ++k) s[OffsetOf(row, column + k) + 1u] = attribute;
    } else if (kind <= 6) {
      MoveBand(s, random);
    } else if (kind == 7) {  // an area blanked, as a box closes
      const int top = static_cast<int>(random() % 25), left = static_cast<int>(random() % 80);
      const int bottom = top + static_cast<int>(random() % static_cast<unsigned>(25 - top));
      const std::uint8_t attribute = RandomAttribute(random);
      for (int row = top; row <= bottom; ++row) {
        for (int column = left; column < 80; ++column)
          s.WriteCell(OffsetOf(row, column), ' ', attribute);
      }
    } else if (kind == 8) {  // the border: black, white while an article loads, others
      constexpr int kBorders[] = {0, 15, 4, 7, 9};
      border = kBorders[random() % 5];
      renderer.SetBorderColour(static_cast<std::uint8_t>(border));
    } else {
      const auto [rows, columns] = kSizes[random() % 5];
      placement = *PlaceScreen(rows, columns);
      renderer.SetPlacement(placement);
      terminal->Resize(rows, columns);
    }
    std::string bytes;
    renderer.Render(s, bytes);
    std::string fault;
    terminal->Feed(entry.Simulate(bytes, fault));
    ASSERT_EQ(fault, "") << "step " << step;
    if (!utf8) {
      for (char byte : bytes) ASSERT_LT(static_cast<unsigned char>(byte), 0x80) << "step " << step;
      ASSERT_EQ(AmbiguousInLineDrawing(bytes, line_drawing), 0) << "step " << step;
    }
    ASSERT_EQ(cells::ExpectShows(*terminal, s, placement, border, mode.colours, mode.charset), 0)
        << "step " << step << " kind " << kind;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTerminalType, RendererDifferential,
                         ::testing::ValuesIn(EverySession()), SessionName);

}  // namespace
}  // namespace kvt8::terminal
