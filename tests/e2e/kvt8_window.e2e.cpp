// kvt8-window on a private Xvfb: real X key events from xdotool, screenshots of
// the window from xwd, and the pixels checked against the VGA font and palette.
// Most runs use square pixels at scale 1, so that text-mode pixel (x, y) is window
// pixel (8 + x, 8 + y) inside the 8-pixel margin. Sound goes to SDL's disk driver.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "data/shipped_data.h"
#include "frontends/kit/standard_output.h"
#include "frontends/vga/picture_layout.h"
#include "frontends/vga/text_rasterizer.h"
#include "frontends/vga/vga_font.h"
#include "support/x_client.h"
#include "support/x_session.h"

namespace kvt8 {
namespace {

using std::chrono::milliseconds;
using testing::ReaderProcess;
using testing::Screenshot;
using testing::WindowReader;
using testing::XvfbServer;

constexpr int kMargin = 8;
constexpr milliseconds kPatience{10'000};

std::uint32_t Rgb(int colour) { return vga::ArgbOf(static_cast<std::uint8_t>(colour)) & 0xFFFFFF; }

// The palette index of a pixel, or -1.
int ColourOf(std::uint32_t rgb) {
  for (int i = 0; i < 16; ++i) {
    if (Rgb(i) == rgb) return i;
  }
  return -1;
}

struct CellLook {
  int foreground = -1;  // -1: the glyph has no lit pixel
  int background = -1;  // -1: the glyph has no dark pixel
};

// The colours of a cell if its 9x16 pixels show exactly the glyph of `code`, all 9 of
// the font's columns.
std::optional<CellLook> ReadCell(const Screenshot& shot, int row, int column, std::uint8_t code) {
  const auto glyph = vga::GlyphRows(code);
  std::optional<std::uint32_t> lit, dark;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 9; ++x) {
      const bool on = vga::PixelLit(glyph[static_cast<std::size_t>(y)], x);
      const std::uint32_t pixel = shot.At(kMargin + column * 9 + x, kMargin + row * 16 + y);
      std::optional<std::uint32_t>& slot = on ? lit : dark;
      if (!slot)
        slot = pixel;
      else if (*slot != pixel)
        return std::nullopt;
    }
  }
  CellLook look;
  if (lit) look.foreground = ColourOf(*lit);
  if (dark) look.background = ColourOf(*dark);
  if ((lit && look.foreground < 0) || (dark && look.background < 0)) return std::nullopt;
  return look;
}

// The printable characters a run of cells shows ('?' where none matches).
std::string ReadText(const Screenshot& shot, int row, int column, int length) {
  std::string text;
  for (int c = column; c < column + length; ++c) {
    char found = '?';
    for (int code = 0x20; code < 0x7F; ++code) {
      if (ReadCell(shot, row, c, static_cast<std::uint8_t>(code))) {
        found = static_cast<char>(code);
        break;
      }
    }
    text += found;
  }
  return text;
}

// The background of a cell, from its top-left pixel (blank in every glyph used).
int CellBackground(const Screenshot& shot, int row, int column) {
  return ColourOf(shot.At(kMargin + column * 9, kMargin + row * 16));
}

// The main menu's highlight bar on `row`: columns 2 to 23 on red, 24 not.
bool BarOn(const Screenshot& shot, int row) {
  if (shot.width < 736 || shot.height < 416) return false;
  for (int column = 2; column <= 23; ++column) {
    if (CellBackground(shot, row, column) != 4) return false;
  }
  return CellBackground(shot, row, 24) != 4;
}

// The viewer's current-line counter (row 0, columns 68 to 72), or -1.
int CurrentLine(const Screenshot& shot) {
  if (shot.width < 736 || shot.height < 416) return -1;
  const std::string text = ReadText(shot, 0, 68, 5);
  const auto digits = text.find_first_not_of(' ');
  if (digits == std::string::npos ||
      text.find_first_not_of("0123456789", digits) != std::string::npos)
    return -1;
  return std::stoi(text.substr(digits));
}

// The counter in a screenshot taken now (-1 without one).
int ShownLine(WindowReader& reader) {
  const std::optional<Screenshot> shot = reader.Shoot();
  return shot ? CurrentLine(*shot) : -1;
}

bool ShowsViewer(const Screenshot& shot) {
  return shot.width >= 736 && shot.height >= 416 && ReadText(shot, 0, 2, 9) == "Article :";
}

std::string Credits() {
  const auto text = data::Shipped().exit_text;
  const auto end = std::find(text.begin(), text.end(), std::uint8_t{'$'});
  return std::string(text.begin(), end);
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Whether `text` is shown anywhere on the screen (checked from the first letter's
// background pixel on, so a full scan stays cheap).
bool ScreenHasText(const Screenshot& shot, const std::string& text) {
  if (shot.width < 736 || shot.height < 416 || text.empty()) return false;
  const int length = static_cast<int>(text.size());
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column + length <= 80; ++column) {
      if (ReadCell(shot, row, column, static_cast<std::uint8_t>(text[0])) &&
          ReadText(shot, row, column, length) == text) {
        return true;
      }
    }
  }
  return false;
}

// How far `pixel` lies along the way from palette colour `b` to `a` (1 at `a`), and the
// squared distance it is off that way.
std::pair<double, double> MixOf(std::uint32_t pixel, int a, int b) {
  double along = 0, length = 0;
  const std::uint32_t ra = Rgb(a), rb = Rgb(b);
  for (int shift = 0; shift < 24; shift += 8) {
    const double pa = ra >> shift & 0xFF, pb = rb >> shift & 0xFF, p = pixel >> shift & 0xFF;
    along += (p - pb) * (pa - pb);
    length += (pa - pb) * (pa - pb);
  }
  const double t = length > 0 ? std::clamp(along / length, 0.0, 1.0) : 0.5;
  double off = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const double pa = ra >> shift & 0xFF, pb = rb >> shift & 0xFF, p = pixel >> shift & 0xFF;
    off += (p - (t * pa + (1 - t) * pb)) * (p - (t * pa + (1 - t) * pb));
  }
  return {t, off};
}

// What is wrong with the widths of text-mode pixels along `line` (window pixels from
// left to right, scaled `scale` times), or "": every run of one colour of the VGA's
// palette must be as wide as a whole number of text-mode pixels, give or take a little
// over half a pixel, counting its share of the blended pixels at its ends. Between two
// runs there is one blended pixel at most, or two where a text-mode pixel narrower
// than two window pixels has no pure pixel of its own (its colour is then the one the
// two blends best share). The runs at the two ends are cut off.
std::string UnevenPixels(const std::vector<std::uint32_t>& line, double scale) {
  struct Piece {
    int colour;  // -1: a blend
    double width;
    std::uint32_t pixel;
  };
  std::vector<Piece> pieces;
  for (std::uint32_t pixel : line) {
    const int colour = ColourOf(pixel);
    if (colour >= 0 && !pieces.empty() && pieces.back().colour == colour) {
      pieces.back().width += 1;
      continue;
    }
    pieces.push_back({colour, colour >= 0 ? 1.0 : 0.0, pixel});
  }
  std::vector<Piece> runs;  // pure runs, with the blends' shares added
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].colour >= 0) {
      runs.push_back(pieces[i]);
      continue;
    }
    std::size_t blends = 1;
    while (i + blends < pieces.size() && pieces[i + blends].colour < 0) ++blends;
    if (runs.empty() || i + blends >= pieces.size()) break;  // at a cut-off end
    const int a = runs.back().colour, c = pieces[i + blends].colour;
    if (blends == 1) {
      const double t = MixOf(pieces[i].pixel, a, c).first;
      runs.back().width += t;
      pieces[i + 1].width += 1 - t;
    } else if (blends == 2) {
      int best = -1;
      double best_off = 0, t1 = 0, t2 = 0;
      for (int b = 0; b < 16; ++b) {
        const auto [first, first_off] = MixOf(pieces[i].pixel, a, b);
        const auto [second, second_off] = MixOf(pieces[i + 1].pixel, b, c);
        if (best < 0 || first_off + second_off < best_off) {
          best = b, best_off = first_off + second_off, t1 = first, t2 = second;
        }
      }
      runs.back().width += t1;
      runs.push_back({best, (1 - t1) + t2, 0});
      pieces[i + 2].width += 1 - t2;
    } else {
      return std::to_string(blends) + " blended pixels in a row";
    }
    i += blends - 1;
  }
  for (std::size_t i = 1; i + 1 < runs.size(); ++i) {
    const double pixels = std::max(1.0, std::round(runs[i].width / scale));
    if (std::abs(runs[i].width - pixels * scale) > 0.6) {
      return "a run of colour " + std::to_string(runs[i].colour) + " is " +
             std::to_string(runs[i].width) + " wide for " + std::to_string(pixels) + " pixels of " +
             std::to_string(scale);
    }
  }
  return "";
}

class Kvt8Window : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OnPath("Xvfb") || !testing::OnPath("xdotool")) {
      GTEST_SKIP() << "needs Xvfb and xdotool (Debian's xvfb and xdotool)";
    }
    ASSERT_TRUE(testing::OnPath("xwd")) << "needs xwd (Debian's x11-apps) for the screenshots";
    server_.emplace();
    directory_ = ::testing::TempDir() + "kvt8_window_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override {
    reader_.reset();
    if (frame_log_ >= 0) ::close(frame_log_);
    server_.reset();
    if (!directory_.empty()) std::filesystem::remove_all(directory_);
  }

  std::string OutputFile() const { return directory_ + "/stdout"; }

  // The border colour of every frame presented since the last call, from the
  // reader's frame log.
  std::vector<int> FrameBorders() {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(frame_log_, buffer, sizeof buffer);
      if (n <= 0) break;
      frame_lines_.append(buffer, static_cast<std::size_t>(n));
    }
    std::vector<int> borders;
    for (std::size_t end; (end = frame_lines_.find('\n')) != std::string::npos;) {
      const std::string line = frame_lines_.substr(0, end);
      frame_lines_.erase(0, end + 1);
      borders.push_back(std::stoi(line.substr(line.find(' ') + 1)));
    }
    return borders;
  }

  // Starts the reader in the magazine folder and waits for its window and the menu.
  WindowReader& Start(std::vector<std::string> arguments) {
    ReaderProcess process;
    process.arguments = std::move(arguments);
    process.working_directory = KVT8_MAGAZINE_DIR;
    process.standard_output_file = OutputFile();
    process.standard_error_file = directory_ + "/stderr";
    int log[2];
    EXPECT_EQ(::pipe2(log, O_CLOEXEC), 0);
    frame_log_ = log[0];
    ::fcntl(frame_log_, F_SETFL, O_NONBLOCK);
    process.frame_log_fd = log[1];
    process.environment = {{"SDL_AUDIODRIVER", "disk"},
                           {"SDL_DISKAUDIOFILE", directory_ + "/audio.raw"},
                           {"LSAN_OPTIONS", KVT8_LSAN_OPTIONS}};
    process.environment.insert(process.environment.end(), extra_environment_.begin(),
                               extra_environment_.end());
    process.standard_output_fd = standard_output_fd_;
    reader_.emplace(KVT8_WINDOW_EXECUTABLE, server_->Display(), process);
    ::close(log[1]);
    EXPECT_NE(reader_->FindWindow(), 0u)
        << "no window; its standard error: " << FileText(directory_ + "/stderr");
    EXPECT_TRUE(reader_->Focus());
    return *reader_;
  }

  // Waits for the reader to end and checks that it ended well, with the credits.
  void ExpectCleanEnd(milliseconds within) {
    ASSERT_TRUE(reader_->Exited(within)) << "still running";
    const int status = *reader_->Status();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << FileText(directory_ + "/stderr");
    EXPECT_EQ(FileText(OutputFile()), Credits());
  }

  std::optional<XvfbServer> server_;
  std::optional<WindowReader> reader_;
  std::string directory_;
  int frame_log_ = -1;
  std::string frame_lines_;
  // For the next Start: more environment, and a standard output of the test's own.
  std::vector<std::pair<std::string, std::string>> extra_environment_;
  int standard_output_fd_ = -1;
};

TEST_F(Kvt8Window, MenuInTheVgaFontAndColoursThenDownAndAltX) {
  WindowReader& reader = Start({"--square-pixels", "--scale", "1"});
  auto [shown, shot] = reader.WaitToShow([](const Screenshot& s) { return BarOn(s, 1); });
  ASSERT_TRUE(shown) << "no main menu with its bar on the first item";
  ASSERT_EQ(shot.width, 736);
  ASSERT_EQ(shot.height, 416);

  // The margin: 8 pixels on every side, all in the border colour (black).
  for (int i = 0; i < 736; ++i) {
    for (int y : {0, 7, 408, 415}) ASSERT_EQ(shot.At(i, y), Rgb(0)) << i << "," << y;
  }
  for (int i = 0; i < 416; ++i) {
    for (int x : {0, 7, 728, 735}) ASSERT_EQ(shot.At(x, i), Rgb(0)) << x << "," << i;
  }
  // The text area starts right after it: the menu box's corner is on cyan at (8, 8).
  EXPECT_EQ(shot.At(8, 8), Rgb(3));

  // The menu box, 26 cells by 9 in the top-left corner, drawn in the font's own
  // single-line corners on cyan; nothing of it beyond.
  const struct {
    int row, column;
    std::uint8_t code;
  } corners[] = {{0, 0, 0xDA}, {0, 25, 0xBF}, {8, 0, 0xC0}, {8, 25, 0xD9}};
  for (const auto& c : corners) {
    const auto look = ReadCell(shot, c.row, c.column, c.code);
    ASSERT_TRUE(look.has_value()) << "corner at " << c.row << "," << c.column;
    EXPECT_EQ(look->background, 3);
  }
  EXPECT_NE(CellBackground(shot, 0, 26), 3);
  EXPECT_NE(CellBackground(shot, 9, 0), 3);
  // Its top edge is one line from corner to corner: the ninth column of each C4h
  // cell carries the line into the next.
  const auto edge = ReadCell(shot, 0, 1, 0xC4);
  ASSERT_TRUE(edge.has_value());
  const auto horizontal = vga::GlyphRows(0xC4);
  const int line_y = static_cast<int>(std::find(horizontal.begin(), horizontal.end(), 0xFF80) -
                                      horizontal.begin());
  ASSERT_LT(line_y, 16);
  for (int x = kMargin + 9; x < kMargin + 25 * 9; ++x) {
    ASSERT_EQ(shot.At(x, kMargin + line_y), Rgb(edge->foreground)) << "gap at x " << x;
  }

  // The bar: the first item in white on red, its triangle glyph exact.
  const auto triangle = ReadCell(shot, 1, 23, 0x10);
  ASSERT_TRUE(triangle.has_value());
  EXPECT_EQ(triangle->foreground, 15);
  EXPECT_EQ(triangle->background, 4);
  EXPECT_EQ(ReadText(shot, 1, 2, 10), "Editorials");
  const auto letter = ReadCell(shot, 1, 2, 'E');
  ASSERT_TRUE(letter.has_value());
  EXPECT_EQ(letter->foreground, 15);

  // Alt goes down, then the focus goes elsewhere (where Alt comes up): the window
  // lets it go, so the Down that follows is a plain Down, not Alt-Down.
  ASSERT_TRUE(reader.Xdotool({"keydown", "Alt_L"}));
  std::this_thread::sleep_for(milliseconds(100));
  ASSERT_TRUE(testing::FocusNowhere(reader.Display()));
  ASSERT_TRUE(reader.Xdotool({"keyup", "Alt_L"}));
  ASSERT_TRUE(reader.Focus());
  ASSERT_TRUE(reader.Xdotool({"key", "Down"}));
  auto [moved, after] = reader.WaitToShow([](const Screenshot& s) { return BarOn(s, 2); });
  EXPECT_TRUE(moved) << "Down did not move the bar";
  EXPECT_FALSE(BarOn(after, 1));

  ASSERT_TRUE(reader.Xdotool({"key", "alt+x"}));
  ExpectCleanEnd(kPatience);
}

TEST_F(Kvt8Window, HeldDownScrollsTheArticleUntilReleasedOrTheFocusGoes) {
  WindowReader& reader = Start({"--square-pixels", "--scale", "1"});
  ASSERT_TRUE(reader.WaitToShow([](const Screenshot& s) { return BarOn(s, 1); }).first);
  ASSERT_TRUE(reader.Xdotool({"key", "Return"}));  // the first section's submenu
  ASSERT_TRUE(
      reader
          .WaitToShow([](const Screenshot& s) { return ScreenHasText(s, "Notes From The Sysop"); })
          .first);
  FrameBorders();
  ASSERT_TRUE(reader.Xdotool({"key", "Return"}));  // its first article
  auto [opened, viewer] =
      reader.WaitToShow([](const Screenshot& s) { return ShowsViewer(s) && CurrentLine(s) == 0; });
  ASSERT_TRUE(opened) << "no viewer at line 0";
  // While the file was read the border was white, and a frame showed it; then black.
  const std::vector<int> borders = FrameBorders();
  const auto white = std::find(borders.begin(), borders.end(), 15);
  EXPECT_NE(white, borders.end()) << "no frame with the white border";
  EXPECT_TRUE(!borders.empty() && borders.back() == 0);
  // The border is black again in the picture: the whole margin.
  for (int x = 0; x < 736; ++x) ASSERT_EQ(viewer.At(x, 3), Rgb(0)) << x;
  const auto label = ReadCell(viewer, 0, 2, 'A');
  ASSERT_TRUE(label.has_value());
  EXPECT_EQ(label->foreground, 0x0C);

  // Alt-Enter is the window's (fullscreen on, and off again), not the reader's:
  // Enter would leave the viewer before the Down that follows scrolls it.
  ASSERT_TRUE(reader.Xdotool({"key", "alt+Return"}));
  ASSERT_TRUE(reader.Xdotool({"key", "alt+Return"}));
  // One press, one line; the keypad's Down (no E0h) is not the viewer's key.
  ASSERT_TRUE(reader.Xdotool({"key", "Down"}));
  EXPECT_TRUE(reader.WaitToShow([](const Screenshot& s) { return CurrentLine(s) == 1; }).first);
  ASSERT_TRUE(reader.Xdotool({"key", "KP_Down"}));
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(ShownLine(reader), 1);

  // Held for a second: the press and the X server's repeats scroll it; after the
  // release it stays where it got to.
  ASSERT_TRUE(reader.Xdotool({"keydown", "Down"}));
  std::this_thread::sleep_for(milliseconds(1000));
  ASSERT_TRUE(reader.Xdotool({"keyup", "Down"}));
  std::this_thread::sleep_for(milliseconds(500));  // whatever was queued is drawn by then
  const int released_at = ShownLine(reader);
  EXPECT_GT(released_at, 3) << "no key repeats scrolled it";
  std::this_thread::sleep_for(milliseconds(600));
  EXPECT_EQ(ShownLine(reader), released_at) << "went on after the release";

  // Held, then the focus goes elsewhere: the key counts as released at once.
  ASSERT_TRUE(reader.Xdotool({"keydown", "Down"}));
  std::this_thread::sleep_for(milliseconds(900));
  ASSERT_TRUE(testing::FocusNowhere(reader.Display()));
  std::this_thread::sleep_for(milliseconds(500));
  const int unfocused_at = ShownLine(reader);
  EXPECT_GT(unfocused_at, released_at);
  std::this_thread::sleep_for(milliseconds(600));
  EXPECT_EQ(ShownLine(reader), unfocused_at) << "still scrolling without the focus";
  ASSERT_TRUE(reader.Xdotool({"keyup", "Down"}));
  ASSERT_TRUE(reader.Focus());

  // Esc goes back to the menu, the submenu still open.
  ASSERT_TRUE(reader.Xdotool({"key", "Escape"}));
  auto [back, menu] = reader.WaitToShow([](const Screenshot& s) { return !ShowsViewer(s); });
  EXPECT_TRUE(back);
  EXPECT_TRUE(ReadCell(menu, 0, 0, 0xDA).has_value());
  EXPECT_TRUE(ScreenHasText(menu, "Notes From The Sysop"));
}

std::size_t FileSize(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<std::size_t>(size);
}

// RMS of the 16-bit samples between two byte positions of the file (-1 for none).
double RmsBetween(const std::string& path, std::size_t from, std::size_t to) {
  from &= ~std::size_t{3};
  to &= ~std::size_t{3};
  if (to <= from) return -1;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes(to - from);
  in.seekg(static_cast<std::streamoff>(from));
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  double sum = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                  static_cast<std::uint8_t>(bytes[i + 1]) << 8);
    sum += static_cast<double>(sample) * sample;
  }
  return std::sqrt(sum / static_cast<double>(bytes.size() / 2));
}

// The reader's keys by the labels on them, under French and German layouts: xdotool
// presses the key that carries each label (M, minus, equals or plus, Alt-Q or Alt-X).
// The keys a US keyboard has in those places but that carry other labels (AZERTY's
// comma where US has M, its parenthesis where US has minus, the German sharp s and
// acute accent on the US minus and equals) do nothing, and neither does Alt with
// the key labelled A, where US has Q. The music is heard in SDL's disk output.
struct KeyboardLayout {
  const char* name;
  std::vector<std::string> other_labels;  // on the US places of M, minus and equals
  const char* quieter;
  const char* louder;
  std::vector<std::string> not_leaving;
  const char* leave;
};

void PrintTo(const KeyboardLayout& layout, std::ostream* out) { *out << layout.name; }

class Kvt8WindowLayout : public Kvt8Window, public ::testing::WithParamInterface<KeyboardLayout> {};

TEST_P(Kvt8WindowLayout, KeysActByTheirLabels) {
  ASSERT_TRUE(testing::OnPath("setxkbmap")) << "needs setxkbmap (Debian's x11-xkb-utils)";
  const KeyboardLayout& layout = GetParam();
  ASSERT_TRUE(
      testing::Succeeded(testing::RunCommand({"setxkbmap", layout.name}, server_->Display())));
  WindowReader& reader = Start({"--square-pixels", "--scale", "1"});
  ASSERT_TRUE(reader.WaitToShow([](const Screenshot& s) { return BarOn(s, 1); }).first);
  const std::string audio = directory_ + "/audio.raw";
  const auto wait = [](int ms) { std::this_thread::sleep_for(milliseconds(ms)); };
  // 63 presses of a key, nine at a time: the keyboard's buffer holds 15.
  const auto press_63 = [&](const std::string& key) {
    for (int sent = 0; sent < 63; sent += 9) {
      ASSERT_TRUE(reader.Xdotool({"key", key, key, key, key, key, key, key, key, key}));
      wait(100);
    }
    wait(400);  // through the program, and the buffers before them played
  };
  const auto heard_over = [&](int ms) {
    const std::size_t from = FileSize(audio);
    wait(ms);
    return RmsBetween(audio, from, FileSize(audio));
  };
  wait(500);
  const double loud = heard_over(1000);
  ASSERT_GT(loud, 1000.0) << "the song should be heard";
  for (const std::string& key : layout.other_labels) press_63(key);
  EXPECT_GT(heard_over(1000), loud / 3) << "a key of another label changed the music";
  press_63(layout.quieter);
  EXPECT_LT(heard_over(1000), loud / 10) << layout.quieter << " did not make it quieter";
  press_63(layout.louder);
  EXPECT_GT(heard_over(1000), loud / 3) << layout.louder << " did not make it louder";
  ASSERT_TRUE(reader.Xdotool({"key", "m"}));
  wait(500);
  const std::size_t off_at = FileSize(audio);
  wait(1000);
  EXPECT_EQ(FileSize(audio), off_at) << "M did not switch the music off";
  for (const std::string& key : layout.not_leaving) ASSERT_TRUE(reader.Xdotool({"key", key}));
  wait(300);
  EXPECT_FALSE(reader.Exited(milliseconds(0))) << "left on a key of another label";
  ASSERT_TRUE(reader.Xdotool({"key", layout.leave}));
  ExpectCleanEnd(kPatience);
}

INSTANTIATE_TEST_SUITE_P(
    FrenchAndGerman, Kvt8WindowLayout,
    ::testing::Values(
        KeyboardLayout{"fr", {"comma", "parenright"}, "minus", "equal", {"alt+a"}, "alt+q"},
        KeyboardLayout{"de", {"ssharp", "dead_acute"}, "minus", "plus", {}, "alt+x"}),
    [](const ::testing::TestParamInfo<KeyboardLayout>& param) {
      return std::string(param.param.name);
    });

TEST_F(Kvt8Window, ClosedByTheWindowManagerItEndsAtOnceWithTheCredits) {
  WindowReader& reader = Start({"--square-pixels", "--scale", "1"});
  ASSERT_TRUE(reader.WaitToShow([](const Screenshot& s) { return BarOn(s, 1); }).first);
  // Music off, so the exit pause would last 65 ticks of 55 ms, over 3.5 s.
  ASSERT_TRUE(reader.Xdotool({"key", "m"}));
  std::this_thread::sleep_for(milliseconds(200));
  ASSERT_TRUE(testing::AskToClose(reader.Display(), reader.FindWindow()));
  ExpectCleanEnd(milliseconds(2500));
}

// Resident memory of `pid`, in kB.
long ResidentKilobytes(pid_t pid) {
  const std::string status = FileText("/proc/" + std::to_string(pid) + "/status");
  const std::size_t at = status.find("VmRSS:");
  return at == std::string::npos ? -1 : std::stol(status.substr(at + 6));
}

// 200,000 taps of Down as fast as XTest sends them: the window's queue is bounded
// as a keyboard's buffer is, so the reader is done with the flood soon after it,
// an Alt-X then acts at once (the reader ends after the exit's pause of under a
// second, with the credits), and the flood leaves no memory behind.
TEST_F(Kvt8Window, AfterAFloodOfKeysAltXActsAtOnce) {
  WindowReader& reader = Start({"--square-pixels", "--scale", "1"});
  ASSERT_TRUE(reader.WaitToShow([](const Screenshot& s) { return BarOn(s, 1); }).first);
  const long resident_before = ResidentKilobytes(reader.Pid());
  testing::KeyInjector keys(reader.Display());
  ASSERT_TRUE(keys.Connected());
  const auto flood_start = testing::Clock::now();
  ASSERT_TRUE(keys.Taps("Down", 200'000));
  const auto flood_end = testing::Clock::now();
  // Once the reader is done with the flood (it draws no more frames for the Downs):
  // a keyboard's buffer drops what comes in a flood too.
  FrameBorders();
  auto last_frame = testing::Clock::now();
  while (testing::Clock::now() - last_frame < milliseconds(300) &&
         testing::Clock::now() - flood_end < milliseconds(60'000)) {
    std::this_thread::sleep_for(milliseconds(20));
    if (!FrameBorders().empty()) last_frame = testing::Clock::now();
  }
  const auto caught_up = last_frame;
  ASSERT_LT(caught_up - flood_end, milliseconds(30'000)) << "still drawing the flood's keys";
  const long resident_after = ResidentKilobytes(reader.Pid());
  ASSERT_TRUE(keys.Key("Alt_L", true) && keys.Key("x", true) && keys.Key("x", false) &&
              keys.Key("Alt_L", false));
  const auto pressed = testing::Clock::now();
  ASSERT_TRUE(reader.Exited(milliseconds(30000)))
      << "Alt-X had not acted 30 s after the flood" << FileText(directory_ + "/stderr");
  const auto ended = testing::Clock::now();
  const auto ms = [](auto d) {
    return static_cast<long long>(std::chrono::duration_cast<milliseconds>(d).count());
  };
  std::printf(
      "200,000 taps sent in %lld ms; the reader's last frame for them %lld ms after; Alt-X "
      "pressed %lld ms after the flood, the reader ended %lld ms after it (pause included); "
      "resident %ld kB before the flood, %ld kB after\n",
      ms(flood_end - flood_start), ms(caught_up - flood_end), ms(pressed - flood_end),
      ms(ended - pressed), resident_before, resident_after);
  // The exit's pause is 0.93 s with the music on; the rest is slack for a busy machine.
  EXPECT_LT(ended - pressed, milliseconds(4000)) << "Alt-X did not act at once";
#ifndef __SANITIZE_ADDRESS__  // whose quarantine keeps what is freed, by design
  EXPECT_LT(resident_after - resident_before, 16 * 1024) << "the flood's keys were kept";
#endif
  ExpectCleanEnd(milliseconds(0));
}

// Destroyed by another client, the window ends the reader as closing it does.
TEST_F(Kvt8Window, DestroyedByAnotherClientItEndsAsWhenClosed) {
  WindowReader& reader = Start({"--square-pixels", "--scale", "1"});
  ASSERT_TRUE(reader.WaitToShow([](const Screenshot& s) { return BarOn(s, 1); }).first);
  ASSERT_TRUE(testing::DestroyWindow(reader.Display(), reader.FindWindow()));
  ExpectCleanEnd(milliseconds(2500));
  EXPECT_EQ(FileText(directory_ + "/stderr"), "");
}

// The display gone (the X server ends, or another client kills the reader's
// connection): one line of the reader's own and 71, not Xlib's words and 1.
TEST_F(Kvt8Window, WhenTheDisplayGoesAwayItSaysSoOnOneLineAnd71) {
  for (const bool server_ends : {true, false}) {
    if (!server_) server_.emplace();
    WindowReader& reader = Start({"--square-pixels", "--scale", "1"});
    ASSERT_TRUE(reader.WaitToShow([](const Screenshot& s) { return BarOn(s, 1); }).first);
    if (server_ends)
      server_.reset();
    else
      ASSERT_TRUE(reader.Xdotool({"windowkill", std::to_string(reader.FindWindow())}));
    ASSERT_TRUE(reader.Exited(kPatience)) << "still running";
    const int status = *reader.Status();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 71) << "status " << status;
    const std::string said = FileText(directory_ + "/stderr");
    EXPECT_EQ(said.rfind("kvt8-window: the display has gone away", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    reader_.reset();
  }
}

// Started from a terminal, the credits are written to it as the terminal reader
// writes them: UTF-8 glyphs in a UTF-8 locale, line drawing and ASCII elsewhere.
TEST_F(Kvt8Window, OnATerminalTheCreditsComeAsTheTerminalReaderPrintsThem) {
  const struct {
    const char* locale;
    kit::Charset charset;
  } cases[] = {{"C.UTF-8", kit::Charset::kUtf8}, {"C", kit::Charset::kLineDrawing}};
  const auto credits = data::Shipped().exit_text;
  const auto dollar = std::find(credits.begin(), credits.end(), std::uint8_t{'$'});
  for (const auto& c : cases) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);  // the bytes as written, no line-end translation
    ::tcsetattr(slave, TCSANOW, &raw);
    extra_environment_ = {{"LC_ALL", c.locale}};
    standard_output_fd_ = slave;
    WindowReader& reader = Start({"--square-pixels", "--scale", "1"});
    ::close(slave);
    ASSERT_TRUE(reader.WaitToShow([](const Screenshot& s) { return BarOn(s, 1); }).first);
    ASSERT_TRUE(reader.Xdotool({"key", "alt+x"}));
    std::string written;
    const auto give_up = testing::Clock::now() + kPatience;
    for (bool ended = false; testing::Clock::now() < give_up;) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) {
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0)
          written.append(buffer, static_cast<std::size_t>(n));
        else if (ended)
          break;  // all read, and the terminal's other side is gone
      } else if (ended) {
        break;
      }
      ended = ended || reader.Exited(milliseconds(0));
    }
    ::close(master);
    ASSERT_TRUE(reader.Exited(milliseconds(0)));
    EXPECT_TRUE(WIFEXITED(*reader.Status()) && WEXITSTATUS(*reader.Status()) == 0);
    EXPECT_EQ(written, kit::TextForTerminal(std::span<const std::uint8_t>(credits.begin(), dollar),
                                            c.charset) +
                           "\r\n")
        << c.locale;
    reader_.reset();
  }
}

// The credits cannot be written (a full disk): one line and EX_IOERR.
TEST_F(Kvt8Window, ACreditsWriteThatFailsIsOneLineAnd74) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  // Clear of fd 3, which the reader's frame log takes in the child.
  standard_output_fd_ = ::fcntl(full, F_DUPFD_CLOEXEC, 10);
  ::close(full);
  ASSERT_GE(standard_output_fd_, 0);
  // And SDL left to find the X server from DISPLAY alone, as a user's start does.
  extra_environment_ = {{"SDL_VIDEODRIVER", ""}};
  WindowReader& reader = Start({"--square-pixels", "--scale", "1"});
  ::close(standard_output_fd_);
  ASSERT_TRUE(reader.WaitToShow([](const Screenshot& s) { return BarOn(s, 1); }).first);
  ASSERT_TRUE(reader.Xdotool({"key", "alt+x"}));
  ASSERT_TRUE(reader.Exited(kPatience));
  EXPECT_TRUE(WIFEXITED(*reader.Status()) && WEXITSTATUS(*reader.Status()) == 74)
      << "status " << *reader.Status();
  EXPECT_EQ(FileText(directory_ + "/stderr"),
            "kvt8-window: cannot write the credits to standard output: No space left on device\n");
}

// The window's sound output stuck where the sound system leaves it: SDL's disk
// driver on a FIFO nobody reads (opening it never returns), or a sound server that
// takes the connection and never answers. The window shows its menu all the same,
// and closing it ends the reader within a second, with the credits.
struct StuckSound {
  const char* name;
  bool fifo;  // else the silent server
};

class Kvt8WindowSound : public Kvt8Window, public ::testing::WithParamInterface<StuckSound> {};

TEST_P(Kvt8WindowSound, StuckNeitherHoldsTheMenuNorTheEnd) {
  const std::string path = ::testing::TempDir() + "kvt8_window_sound_" + std::to_string(::getpid());
  std::remove(path.c_str());
  int listener = -1;
  if (GetParam().fifo) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    extra_environment_ = {{"SDL_DISKAUDIOFILE", path}};
  } else {
    listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    extra_environment_ = {{"SDL_AUDIODRIVER", ""}, {"PULSE_SERVER", "unix:" + path}};
  }
  WindowReader& reader = Start({"--square-pixels", "--scale", "1"});
  EXPECT_TRUE(reader.WaitToShow([](const Screenshot& s) { return BarOn(s, 1); }).first);
  ASSERT_TRUE(testing::AskToClose(reader.Display(), reader.FindWindow()));
  ExpectCleanEnd(milliseconds(1000));
  if (listener >= 0) ::close(listener);
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Outputs, Kvt8WindowSound,
                         ::testing::Values(StuckSound{"AFifoNobodyReads", true},
                                           StuckSound{"AServerThatNeverAnswers", false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(Kvt8Window, SigtermEndsItAsTheSignalDoes) {
  WindowReader& reader = Start({"--square-pixels", "--scale", "1"});
  ASSERT_TRUE(reader.WaitToShow([](const Screenshot& s) { return BarOn(s, 1); }).first);
  ::kill(reader.Pid(), SIGTERM);
  ASSERT_TRUE(reader.Exited(kPatience));
  EXPECT_TRUE(WIFSIGNALED(*reader.Status()) && WTERMSIG(*reader.Status()) == SIGTERM)
      << "status " << *reader.Status();
}

TEST_F(Kvt8Window, ByDefaultThePictureIsFourByThree) {
  WindowReader& reader = Start({"--scale", "1"});
  auto [shown, shot] = reader.WaitToShow([](const Screenshot& s) {
    return s.width == 736 && s.height == 552 && s.At(20, 12) == Rgb(3);
  });
  ASSERT_TRUE(shown) << "no 736x552 window with the menu box";
  // The 400 lines of text stretched to 530 between margins of 11: the box's cyan
  // begins on window row 11 and ends on the text area's last line.
  EXPECT_EQ(shot.At(20, 10), Rgb(0));
  EXPECT_EQ(shot.At(20, 11), Rgb(3));
  EXPECT_EQ(shot.At(7, 20), Rgb(0));
  EXPECT_EQ(shot.At(8, 20), Rgb(3));
  for (int x = 0; x < 736; ++x) ASSERT_EQ(shot.At(x, 541), Rgb(0)) << x;
  ASSERT_TRUE(reader.Xdotool({"key", "alt+q"}));
  ExpectCleanEnd(kPatience);
}

// The window never gets smaller than the picture at scale 1, in either shape: it asks
// the window manager for that as its least size.
TEST_F(Kvt8Window, NoSmallerThanThePictureAtScale1) {
  for (const bool square : {false, true}) {
    std::vector<std::string> arguments{"--scale", "2"};
    if (square) arguments.push_back("--square-pixels");
    WindowReader& reader = Start(arguments);
    testing::WindowSize least;
    ASSERT_TRUE(testing::MinimumSizeHint(server_->Display(), reader.FindWindow(), least));
    EXPECT_EQ(least.width, 736);
    EXPECT_EQ(least.height, square ? 416 : 552);
    ASSERT_TRUE(reader.Xdotool({"key", "alt+q"}));
    ExpectCleanEnd(kPatience);
    reader_.reset();
    ::close(frame_log_);
    frame_log_ = -1;
  }
}

// Whether every text-mode pixel of the menu box (cells 0 to 25 across, 0 to 8 down) is
// one block of `f` window pixels of a single colour, with the text area at `text`.
bool BoxInBlocksOf(const Screenshot& shot, vga::Factors f, int text_x, int text_y) {
  for (int y = 0; y < 9 * 16; ++y) {
    for (int x = 0; x < 26 * 9; ++x) {
      const std::uint32_t first = shot.At(text_x + x * f.x, text_y + y * f.y);
      for (int dy = 0; dy < f.y; ++dy) {
        for (int dx = 0; dx < f.x; ++dx) {
          if (shot.At(text_x + x * f.x + dx, text_y + y * f.y + dy) != first) return false;
        }
      }
    }
  }
  return true;
}

// With whole factors only, the 4:3 window of --scale 2 is sized for the 2x3 pixels it
// draws, and a 1920x1080 output (what fullscreen gives on such a screen) draws 2x2,
// centred, rather than 1x1.
TEST_F(Kvt8Window, WholeFactorsOnlyDrawTheScaleTheWindowIsSizedFor) {
  server_.emplace("2560x1600x24");
  WindowReader& reader = Start({"--integer-scale", "--scale", "2"});
  auto [shown, shot] = reader.WaitToShow([](const Screenshot& s) {
    return s.width == 1472 && s.height == 1248 && s.At(16, 24) == Rgb(3);
  });
  ASSERT_TRUE(shown) << "no 1472x1248 window with the menu box at (16, 24); got " << shot.width
                     << "x" << shot.height;
  EXPECT_EQ(shot.At(15, 24), Rgb(0));
  EXPECT_EQ(shot.At(16, 23), Rgb(0));
  EXPECT_TRUE(BoxInBlocksOf(shot, {2, 3}, 16, 24));
  testing::WindowSize least;
  ASSERT_TRUE(testing::MinimumSizeHint(server_->Display(), reader.FindWindow(), least));
  EXPECT_EQ(least.width, 736);
  EXPECT_EQ(least.height, 416);

  const std::string window = std::to_string(reader.FindWindow());
  ASSERT_TRUE(
      reader.Xdotool({"windowmove", window, "0", "0", "windowsize", window, "1920", "1080"}));
  // The 1472x832 picture at (224, 124), its text area 16 pixels in (a frame drawn
  // before the new size was taken still has the box on both sides of that corner).
  auto [resized, big] = reader.WaitToShow([](const Screenshot& s) {
    return s.width == 1920 && s.height == 1080 && s.At(240, 140) == Rgb(3) &&
           s.At(239, 140) == Rgb(0) && s.At(240, 139) == Rgb(0);
  });
  ASSERT_TRUE(resized) << "no 2x2 picture centred in 1920x1080";
  EXPECT_TRUE(BoxInBlocksOf(big, {2, 2}, 240, 140));
  ASSERT_TRUE(reader.Xdotool({"key", "alt+q"}));
  ExpectCleanEnd(kPatience);
}

// Even pixels where the window is no whole multiple of the picture: the 4:3 picture at
// 1920x1080 (its text 1.956 times wide, 2.595 times tall) and in a window of an odd
// size. Along lines through the menu's items each text-mode pixel is equally wide, up
// to one blended pixel at its edges.
TEST_F(Kvt8Window, EvenPixelsAtSizesThatAreNotWholeMultiples) {
  server_.emplace("1920x1080x24");
  WindowReader& reader = Start({"--scale", "1"});
  const std::string window = std::to_string(reader.FindWindow());
  for (const vga::Size size : {vga::Size{1920, 1080}, vga::Size{1001, 677}}) {
    // No window manager here: the X server takes the size as it is asked for.
    ASSERT_TRUE(reader.Xdotool({"windowmove", window, "0", "0", "windowsize", window,
                                std::to_string(size.width), std::to_string(size.height)}));
    const vga::Rect text = vga::PlacePicture(size, vga::PixelShape::kFourThree).text;
    const double across = text.width / 720.0, down = text.height / 400.0;
    auto [shown, shot] = reader.WaitToShow([&](const Screenshot& s) {
      return s.width == size.width && s.height == size.height &&
             s.At(text.x + static_cast<int>(across * 12), text.y + static_cast<int>(down * 40)) ==
                 Rgb(3);
    });
    ASSERT_TRUE(shown) << "no " << size.width << "x" << size.height << " window with the menu";
    int lines = 0;
    for (int row = 2; row <= 7; ++row) {
      for (int line : {4, 9, 12}) {
        // The window row through the middle of that text-mode line, from the inside of
        // the menu's frame (column 1) to its last item column (24).
        const int y = text.y + static_cast<int>((row * 16 + line + 0.5) * down);
        std::vector<std::uint32_t> pixels;
        for (int x = text.x + static_cast<int>(9 * across) + 1;
             x < text.x + static_cast<int>(225 * across); ++x) {
          pixels.push_back(shot.At(x, y));
        }
        EXPECT_EQ(UnevenPixels(pixels, across), "")
            << size.width << "x" << size.height << ", text row " << row << " line " << line;
        ++lines;
      }
    }
    EXPECT_EQ(lines, 18);
  }
  ASSERT_TRUE(reader.Xdotool({"key", "alt+q"}));
  ExpectCleanEnd(kPatience);
}

// Started wrongly: one line on standard error and the matching exit status. No
// display is also SDL left to choose its driver itself, as a user's start leaves
// it: SDL would fall back to a driver that shows nothing.
TEST(Kvt8WindowStart, WithoutADisplayOrWithABadOptionItSaysSoOnOneLine) {
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string display;  // "" for none
    bool empty_display;
    bool driver_forced;  // SDL_VIDEODRIVER=x11 as the other tests have it
    int status;
  } cases[] = {
      {"no DISPLAY, x11 forced", {}, "", false, true, 71},
      {"no DISPLAY", {}, "", false, false, 71},
      {"DISPLAY empty", {}, "", true, false, 71},
      {"DISPLAY of no server", {}, ":4093", false, false, 71},
      {"an unknown option", {"--bogus"}, "", false, true, 64},
      {"a bad scale", {"--scale", "0"}, "", false, true, 64},
  };
  const std::string err = ::testing::TempDir() + "kvt8_window_start_" + std::to_string(::getpid());
  for (const auto& c : cases) {
    ReaderProcess process;
    process.arguments = c.arguments;
    process.working_directory = KVT8_MAGAZINE_DIR;
    process.standard_error_file = err;
    process.empty_display = c.empty_display;
    process.environment = {{"LSAN_OPTIONS", KVT8_LSAN_OPTIONS}};
    if (!c.driver_forced) process.environment.push_back({"SDL_VIDEODRIVER", ""});
    WindowReader reader(KVT8_WINDOW_EXECUTABLE, c.display, process);
    ASSERT_TRUE(reader.Exited(kPatience)) << c.name << ": still running";
    const int status = *reader.Status();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status)
        << c.name << ": status " << status;
    const std::string said = FileText(err);
    EXPECT_EQ(said.rfind("kvt8-window: ", 0), 0u) << c.name << ": " << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.name << ": " << said;
  }
  std::remove(err.c_str());
}

// A driver that shows nothing, when the user names it, is what was asked for: the
// reader runs on it until told to stop.
TEST(Kvt8WindowStart, AnInvisibleDriverNamedByTheUserIsUsed) {
  for (const char* driver : {"dummy", "offscreen"}) {
    ReaderProcess process;
    process.working_directory = KVT8_MAGAZINE_DIR;
    process.environment = {{"LSAN_OPTIONS", KVT8_LSAN_OPTIONS},
                           {"SDL_VIDEODRIVER", driver},
                           {"SDL_AUDIODRIVER", "dummy"}};
    WindowReader reader(KVT8_WINDOW_EXECUTABLE, "", process);
    EXPECT_FALSE(reader.Exited(milliseconds(1500)))
        << driver << ": ended with " << *reader.Status();
    ::kill(reader.Pid(), SIGTERM);
    ASSERT_TRUE(reader.Exited(kPatience)) << driver;
    EXPECT_TRUE(WIFSIGNALED(*reader.Status()) && WTERMSIG(*reader.Status()) == SIGTERM)
        << driver << ": status " << *reader.Status();
  }
}

}  // namespace
}  // namespace kvt8
