// Touch (and the mouse's pointer) on the page's picture, turned into the PC keys a
// keyboard reader would press, fed into the page's keyboard like any key event:
// - on the menus, a tap presses the keys of menu_taps.h for the cell it lands on;
// - anywhere else (an article), a vertical swipe holds grey Down (the finger going
//   up) or grey Up: the key goes down at the first text row the finger travels, sends
//   a repeat for every further row, and is let go when the finger stops or lifts, as
//   a held key is; a quick flick at the end pages, PgDn or PgUp.
//
// A tap's keys are worked out from the screen shown when the program has taken every
// key before them, so a second tap acts on what the first one opened; they go in one
// key at a time, each once the keyboard has sent everything before it, so none is
// lost to the keyboard's bounded buffer.
//
// Positions are the canvas's device pixels; Placed says where the text area is and
// how many device pixels a CSS pixel holds, which the distances a finger travels are
// judged in. Times are the page's milliseconds. Pure bookkeeping, one thread.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "frontends/vga/picture_layout.h"
#include "frontends/web/model/page_keyboard.h"
#include "menu/menu_tree.h"
#include "screen/text_screen.h"

namespace kvt8::web {

class TouchInput {
 public:
  // A finger that travels less than this from where it touched is a tap.
  static constexpr double kTapSlopCssPx = 10;
  // A held swipe key is let go when the finger has gone this long without a row.
  static constexpr double kStillMs = 150;
  // A swipe that ends faster than this (over its last kFlickWindowMs) is a flick.
  static constexpr double kFlickCssPxPerMs = 0.8;
  static constexpr double kFlickWindowMs = 80;
  // Taps waiting for the program beyond this are dropped.
  static constexpr std::size_t kMaxPendingTaps = 4;

  // `menu_tree` lives as long as this object, and `keyboard` too.
  TouchInput(std::span<const std::uint8_t> menu_tree, PageKeyboard& keyboard);

  void Placed(vga::Rect text_area, double device_pixels_per_css_pixel);

  // The primary pointer's events. `shown` is the screen on the page at the touch: it
  // decides between taps (menus) and swipes (anything else).
  void PointerDown(double x, double y, double time_ms, const screen::TextScreen& shown);
  void PointerMove(double x, double y, double time_ms);
  void PointerUp(double x, double y, double time_ms);
  // The gesture ends without acting (a second finger for a pinch, the browser took
  // the pointer): a held swipe key is let go, no tap.
  void PointerCancel();
  // The page's timer, some time after a move: lets a held key go once the finger
  // has been still for kStillMs.
  void Still(double time_ms);

  // Called before the host takes the keyboard's bytes: the next key of a pending
  // tap, when the keyboard has sent everything before it. `shown` is the screen the
  // program showed last.
  void Feed(const screen::TextScreen& shown);

  bool HasPendingKeys() const { return !taps_.empty() || !keys_.empty(); }

 private:
  struct Cell {
    int row = 0;
    int column = 0;
  };
  struct Sample {
    double time_ms = 0;
    double y = 0;
  };
  Cell CellAt(double x, double y) const;
  double RowHeight() const;
  void Step(std::string_view code, double time_ms);
  void LetGo();

  menu::MenuTree tree_;
  PageKeyboard& keyboard_;
  vga::Rect text_area_{0, 0, vga::kTextWidth, vga::kTextHeight};
  double device_per_css_ = 1;

  // The gesture under way.
  bool active_ = false;
  bool on_menus_ = false;
  bool travelled_ = false;  // beyond the tap slop
  double start_x_ = 0, start_y_ = 0;
  double anchor_y_ = 0;          // where the last row was counted from
  std::vector<Sample> samples_;  // the last kFlickWindowMs of the gesture, and one before
  std::string_view held_;        // the swipe's key while it is down
  double last_step_ms_ = 0;

  // A handful at most, so plain vectors, taken from the front.
  std::vector<Cell> taps_;              // not yet turned into keys
  std::vector<std::string_view> keys_;  // of the tap being pressed
};

}  // namespace kvt8::web
