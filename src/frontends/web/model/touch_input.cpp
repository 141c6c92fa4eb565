/*
 * Turns one pointer's gesture into key presses. PointerDown settles whether it is a tap on the
 * menus or a swipe; PointerMove presses line keys as rows are crossed, and PointerUp queues the
 * tap or pages after a flick. Swipe keys go to the keyboard at once, while taps wait in a queue
 * that Feed empties one key per call.
 */
#include "frontends/web/model/touch_input.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "frontends/web/model/menu_taps.h"

namespace kvt8::web {
namespace {

// The held key and the queue keep views, not copies; these literals last as long as the program.
constexpr std::string_view kLineDown = "ArrowDown", kLineUp = "ArrowUp", kPageDown = "PageDown",
                           kPageUp = "PageUp";

}  // namespace

TouchInput::TouchInput(std::span<const std::uint8_t> menu_tree, PageKeyboard& keyboard)
    : tree_(menu_tree), keyboard_(keyboard) {}

void TouchInput::Placed(vga::Rect text_area, double device_pixels_per_css_pixel) {
  // An empty area keeps the last good one: positions are divided by its size, and a row height of
  // 0 would keep PointerMove's loops from ending.
  if (text_area.width > 0 && text_area.height > 0) text_area_ = text_area;
  if (device_pixels_per_css_pixel > 0) device_per_css_ = device_pixels_per_css_pixel;
}

TouchInput::Cell TouchInput::CellAt(double x, double y) const {
  // Cells off the screen (the margin, past the canvas) stay off it: below 0 or from
  // 25 rows and 80 columns on.
  const double column = (x - text_area_.x) * screen::kColumns / text_area_.width;
  const double row = (y - text_area_.y) * screen::kRows / text_area_.height;
  // Floor, since a plain cast would turn -0.5 into cell 0 and put a touch in the margin on the
  // screen.
  return {static_cast<int>(std::floor(row)), static_cast<int>(std::floor(column))};
}

double TouchInput::RowHeight() const {
  return static_cast<double>(text_area_.height) / screen::kRows;
}

void TouchInput::PointerDown(double x, double y, double time_ms, const screen::TextScreen& shown) {
  // Lets go of a key an unfinished gesture still holds, and drops its samples.
  PointerCancel();
  active_ = true;
  on_menus_ = !FindOpenMenus(tree_, shown).empty();
  travelled_ = false;
  start_x_ = x;
  start_y_ = y;
  anchor_y_ = y;
  samples_.push_back({time_ms, y});
  last_step_ms_ = time_ms;
}

void TouchInput::PointerMove(double x, double y, double time_ms) {
  if (!active_) return;
  const double slop = kTapSlopCssPx * device_per_css_;
  // Stays set for the rest of the gesture, so a finger that comes back to its start is still no
  // tap.
  if (std::hypot(x - start_x_, y - start_y_) > slop) travelled_ = true;
  samples_.push_back({time_ms, y});
  // Keeps one sample from before the window: with samples at 0, 50, 100 and 150 ms, the one at 0
  // goes and the one at 50 stays, so the speed is taken over 100 ms.
  while (samples_.size() > 2 && samples_[1].time_ms <= time_ms - kFlickWindowMs) {
    samples_.erase(samples_.begin());
  }
  if (on_menus_) return;
  // The text follows the finger: a finger going up brings the lines below into view.
  const double row_height = RowHeight();
  // The anchor moves by whole rows, not to the finger, so the rest carries over: 40 pixels at 16 a
  // row give two steps and leave 8.
  while (anchor_y_ - y >= row_height) {
    Step(kLineDown, time_ms);
    anchor_y_ -= row_height;
  }
  while (y - anchor_y_ >= row_height) {
    Step(kLineUp, time_ms);
    anchor_y_ += row_height;
  }
}

void TouchInput::PointerUp(double x, double y, double time_ms) {
  if (!active_) return;
  PointerMove(x, y, time_ms);
  if (on_menus_) {
    if (!travelled_ && taps_.size() < kMaxPendingTaps) taps_.push_back(CellAt(start_x_, start_y_));
  } else {
    LetGo();
    const Sample& first = samples_.front();
    const double elapsed_ms = time_ms - first.time_ms;
    if (travelled_ && elapsed_ms > 0) {
      // Up is negative: 120 device pixels up in 50 ms, at 2 to a CSS pixel, is -1.2, a flick that
      // presses PgDn.
      const double css_px_per_ms = (y - first.y) / device_per_css_ / elapsed_ms;
      if (std::abs(css_px_per_ms) >= kFlickCssPxPerMs) {
        const std::string_view page = css_px_per_ms < 0 ? kPageDown : kPageUp;
        keyboard_.Press(std::string(page));
        keyboard_.Release(std::string(page));
      }
    }
  }
  active_ = false;
  samples_.clear();
}

void TouchInput::PointerCancel() {
  LetGo();
  active_ = false;
  samples_.clear();
}

void TouchInput::Still(double time_ms) {
  // Counted from the last row stepped, not the last move, so a finger creeping within one row lets
  // the key go too.
  if (!held_.empty() && time_ms - last_step_ms_ >= kStillMs) LetGo();
}

void TouchInput::Step(std::string_view code, double time_ms) {
  // A press, or while the key is held a repeat, which sends the same make.
  if (held_ != code) LetGo();
  keyboard_.Press(std::string(code));
  held_ = code;
  last_step_ms_ = time_ms;
}

void TouchInput::LetGo() {
  if (held_.empty()) return;
  keyboard_.Release(std::string(held_));
  held_ = {};
}

void TouchInput::Feed(const screen::TextScreen& shown) {
  if (keyboard_.HasBytes()) return;
  if (keys_.empty() && !taps_.empty()) {
    const Cell tap = taps_.front();
    taps_.erase(taps_.begin());
    // A tap that yields no keys is used up here, and the next one waits for another call.
    keys_ = KeysForTap(FindOpenMenus(tree_, shown), tap.row, tap.column);
  }
  if (keys_.empty()) return;
  const std::string_view key = keys_.front();
  keys_.erase(keys_.begin());
  keyboard_.Press(std::string(key));
  keyboard_.Release(std::string(key));
}

}  // namespace kvt8::web
