// What a screen reader is told as the screen changes, worked out from the text
// screen alone (the program tells nobody what it draws): the menu item the
// highlight bar moved to, and the lines that appeared, such as a line scrolling
// into the article viewer or the page of an article just opened. Words, not
// pictures: the box-drawing, block and shade characters and the menus' pointers are
// left out, and a row with no letter or digit left is no line to tell.
//
// The bar is a run of cells in one of the menus' highlight attributes (the page
// passes them in, from the menu tree) that begins where the cell before it has
// another attribute; it is announced when the run is new or its text changed.
// While the article viewer shows (its frame's header row is on the screen), an
// article just opened is told by its header, as its title, writer and line counter,
// then its first page; a scroll tells the lines that came into the text window, a
// blank one as "blank"; any other change of the window tells its new lines.
// Otherwise each row whose text is new is announced, top to bottom: found in no
// row of the screen before, and more than half of its printed cells changed (so
// a line counter that moves on is not read out at every step).
//
// Pure, one thread. Text comes out as code page 437 bytes; the page turns them
// into Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frontends/web/model/viewer_header.h"
#include "screen/text_screen.h"

namespace kvt8::web {

class ScreenNarrator {
 public:
  // Without `viewer`, the article viewer is read as any other screen.
  explicit ScreenNarrator(std::vector<std::uint8_t> highlight_attributes,
                          std::optional<ViewerHeader> viewer = std::nullopt)
      : highlight_attributes_(std::move(highlight_attributes)), viewer_(std::move(viewer)) {}

  // The announcement for the change from the screen passed last time (a blank
  // screen at first) to `screen`, as lines of code page 437 text joined by LF,
  // each without its trailing blanks; empty when there is nothing to say.
  std::string Narrate(const screen::TextScreen& screen);

 private:
  struct Bar {
    int row = -1;
    int column = 0;
    std::string text;
    friend bool operator==(const Bar&, const Bar&) = default;
  };
  bool IsHighlight(std::uint8_t attribute) const;
  // The bar on `screen` (the lowest rightmost run in a highlight attribute, which
  // is the innermost menu's), or row -1 when none shows.
  Bar FindBar(const screen::TextScreen& screen) const;
  std::string NarrateViewer(const screen::TextScreen& screen, const HeaderFields& header) const;

  std::vector<std::uint8_t> highlight_attributes_;
  std::optional<ViewerHeader> viewer_;
  screen::TextScreen last_{};
  Bar last_bar_;
  std::optional<HeaderFields> last_header_;
};

// `cp437` with the pictures left out (box drawing, blocks, shades, the menus'
// pointers) and the blanks at both ends; empty when no letter or digit is left, as
// for a row of a picture or a rule.
std::string WordsOf(const std::string& cp437);

// One row's characters without the blanks at its end.
std::string RowText(const screen::TextScreen& screen, int row);

}  // namespace kvt8::web
