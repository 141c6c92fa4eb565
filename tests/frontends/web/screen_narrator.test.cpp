// What the screen reader is told: the menu item under the bar, the lines that
// appear.
#include "frontends/web/model/screen_narrator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "data/shipped_data.h"
#include "frame/program.h"
#include "frontends/web/model/dos_console.h"
#include "frontends/web/model/menu_colours.h"
#include "frontends/web/model/page_text.h"
#include "frontends/web/model/viewer_header.h"
#include "platform/pc_keys.h"
#include "support/headless_host.h"
#include "support/program_script.h"
#include "viewer/viewer.h"
#include "viewer/viewer_test_support.h"

namespace kvt8::web {
namespace {

using platform::scan::kDown;
using platform::scan::kEnter;
using platform::scan::kEsc;
using platform::scan::kPageDown;
using platform::scan::kUp;

// Whether UTF-8 `text` holds a box-drawing, block or shade character (U+2500 to
// U+259F): three bytes E2 94..96 xx.
bool HasPictureCharacter(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if (lead == 0xE2 && next >= 0x94 && next <= 0x96) return true;
  }
  return false;
}

class NarratedProgram : public ::testing::Test {
 protected:
  NarratedProgram()
      : pc_(host_),
        program_(pc_, data::Shipped(), no_card_),
        narrator_(MenuHighlightAttributes(data::Shipped().menu_tree)) {}

  // Runs the queued keys and returns what the narrator says about the screen now.
  std::string Run() {
    EXPECT_FALSE(testing::RunScripted(program_, started_)) << "the program ended";
    return Cp437AsUnicode(narrator_.Narrate(pc_.Screen()));
  }

  kvt8::testing::HeadlessHost host_;
  platform::Pc pc_;
  music::NoSoundCard no_card_;
  frame::Program program_;
  ScreenNarrator narrator_;
  bool started_ = false;
};

TEST_F(NarratedProgram, TheHighlightedItemIsToldEachTimeTheBarMoves) {
  // Its words: not the pointer that ends the bar, nor the blanks before it.
  EXPECT_EQ(Run(), "Editorials");
  host_.QueueKeyPress(kDown, true);
  EXPECT_EQ(Run(), "Interviews");
  // The submenu's first item, not the lines of its box.
  host_.QueueKeyPress(kEnter);
  EXPECT_EQ(Run(), "Talking With Nightjar");
  host_.QueueKeyPress(kDown, true);
  EXPECT_EQ(Run(), "An Evening With Vex");
  // Back in the main menu, its bar is told again.
  host_.QueueKeyPress(kEsc);
  EXPECT_EQ(Run(), "Interviews");
  // Nothing changed, nothing to say.
  EXPECT_EQ(Run(), "");
}

TEST(ScreenNarrator, OnlyTheLineThatScrollsIntoAWindowIsTold) {
  auto put = [](screen::TextScreen& screen, int row, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      screen.WriteCell(screen::OffsetOf(row, static_cast<int>(i)),
                       static_cast<std::uint8_t>(text[i]), 0x07);
    }
  };
  screen::TextScreen before{};
  for (std::size_t i = 0; i < screen::kScreenBytes; i += 2)
    before.WriteCell(static_cast<screen::ScreenOffset>(i), 0x20, 0x07);
  screen::TextScreen after = before;
  // A header whose line counter moves on is not read out again.
  put(before, 0, "Title line   10:244");
  put(after, 0, "Title line   11:244");
  // Line n of the text is n + 10 copies of its own letter.
  const auto line = [](int n) {
    return std::string(static_cast<std::size_t>(n + 10), static_cast<char>('a' + n));
  };
  for (int row = 1; row < 24; ++row) {
    put(before, row, line(row));
    put(after, row, line(row + 1));
  }
  ScreenNarrator narrator({0x4F});
  narrator.Narrate(before);
  EXPECT_EQ(narrator.Narrate(after), line(24));
}

// The headless host telling what the page would tell at each screen it shows.
class NarratingHost final : public kvt8::testing::HeadlessHost {
 public:
  const std::vector<std::string>& Said() const { return said_; }

  void Present(const screen::TextScreen& screen) override {
    const std::string said = Cp437AsUnicode(narrator_.Narrate(screen));
    if (!said.empty()) said_.push_back(said);
    HeadlessHost::Present(screen);
  }

 private:
  ScreenNarrator narrator_{MenuHighlightAttributes(data::Shipped().menu_tree),
                           ViewerHeader::FromData(data::Shipped())};
  std::vector<std::string> said_;
};

// The viewer in the program, on an article of its own as "Interviews"' first one:
// its line 22 is blank, line 24 a heading between rules of double lines.
class NarratedViewer : public ::testing::Test {
 protected:
  NarratedViewer() {
    std::string article = "\r\n\r\nArticle :;Test Title\r\nWriter :;Some One\r\n";
    for (int i = 0; i < 40; ++i) {
      if (i == 22) {
        article += "\r\n";
      } else if (i == 24) {
        article += "\xCD\xCD\xCD THE MIDDLE \xCD\xCD\xCD\r\n";
      } else {
        article += "line " + std::to_string(i) + "\r\n";
      }
    }
    dir_.Write("quorvel.016", article);
    std::filesystem::current_path(dir_.Path(""));
  }
  ~NarratedViewer() override { std::filesystem::current_path(previous_); }

  void Press(std::uint8_t make, bool grey = false) {
    host_.QueueKeyPress(make, grey, std::chrono::milliseconds(100));
  }

  std::filesystem::path previous_ = std::filesystem::current_path();
  viewer::testing::ScratchDir dir_;
  NarratingHost host_;
  platform::Pc pc_{host_};
  music::NoSoundCard no_card_;
  viewer::Viewer viewer_{pc_, data::Shipped()};
  frame::Program program_{pc_, data::Shipped(), no_card_, &viewer_};
  bool started_ = false;
};

TEST_F(NarratedViewer, TheHeaderThenEachLineThatComesInBlankOnesAsBlank) {
  Press(kDown, true);
  Press(kEnter);
  Press(kEnter);
  for (int i = 0; i < 6; ++i) Press(kDown, true);
  Press(kUp, true);
  Press(kPageDown, true);
  Press(kEsc);
  EXPECT_FALSE(testing::RunScripted(program_, started_)) << "the program ended";

  std::vector<std::string> said = host_.Said();
  for (const std::string& words : said) EXPECT_FALSE(HasPictureCharacter(words)) << words;
  ASSERT_EQ(said.size(), 3u + 1u + 6u + 1u + 1u + 1u);
  // The menus' bars, then the article: its header as words, then its first page,
  // without the frame's rules.
  const std::string opened = said[3];
  EXPECT_EQ(opened.substr(0, opened.find('\n')), "Test Title, by Some One, line 0 of 39");
  EXPECT_NE(opened.find("\nline 0\nline 1\n"), std::string::npos) << opened;
  EXPECT_EQ(opened.find("--"), std::string::npos) << opened;
  // Each grey Down: the line that came in at the bottom.
  const std::vector<std::string> scrolled(said.begin() + 4, said.begin() + 10);
  const std::vector<std::string> expected = {"line 21",    "blank",   "line 23",
                                             "THE MIDDLE", "line 25", "line 26"};
  EXPECT_EQ(scrolled, expected);
  // Up brings back the line at the top.
  EXPECT_EQ(said[10], "line 5");
  // A page down tells the page's new lines, not a blank among them.
  EXPECT_EQ(said[11].substr(0, said[11].find('\n')), "line 26") << said[11];
  EXPECT_EQ(said[11].find("blank"), std::string::npos) << said[11];
  // Back in the menu: its bar again.
  EXPECT_EQ(said[12], "Talking With Nightjar");
}

TEST(ScreenNarrator, TheCreditsAreToldAsTheirText) {
  DosConsole console;
  console.Clear();
  const auto text = data::Shipped().exit_text;
  console.Print(text.first(text.size() - 1));  // without the "$"
  ScreenNarrator narrator({0x4F});
  const std::string said = Cp437AsUnicode(narrator.Narrate(console.Screen()));
  EXPECT_FALSE(HasPictureCharacter(said)) << said;
  EXPECT_EQ(said.find("\u25A0"), std::string::npos) << "the picture's squares";
  for (const char* words : {"text by Tavik", "KVT Magazine", "a Quorvel production"}) {
    EXPECT_NE(said.find(words), std::string::npos) << words << " in\n" << said;
  }
}

}  // namespace
}  // namespace kvt8::web
