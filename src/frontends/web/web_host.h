// The PC's display and keyboard on a web page: the 80x25 screen drawn as the VGA
// shows it inside a margin in the border colour, on a canvas of the page's device
// pixels (web_canvas.h); every key press, browser key repeat and release as scan
// codes, and the taps, swipes and key strip of a touch screen as the keys a
// keyboard reader would press (model/touch_input.h); the screen's rows also as
// text for screen readers, and what changed announced in a live region. Once the
// program hands the display back, the page shows what DOS shows: the screen
// cleared and the credits printed on it, the cursor below them.
//
// Control. The program has one thread, and the browser's event loop must run for
// anything to happen: WaitForInput gives it back by suspending the program
// (Asyncify) until a key arrives, Wake is called or the deadline passes. The
// page's key handlers and the song's reports run meanwhile, calling in through the
// functions exported at the end of web_host.cpp, web_touch.cpp and
// web_song_link.cpp; they only queue bytes, run the timer and wake the wait, never
// draw (but for a new canvas size, web_canvas.cpp, which draws the picture again at
// once, with the program suspended).
//
// One WebHost per page: the exported functions find it through Current().
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "frontends/web/model/dos_console.h"
#include "frontends/web/model/page_key_policy.h"
#include "frontends/web/model/page_keyboard.h"
#include "frontends/web/model/screen_narrator.h"
#include "frontends/web/model/touch_input.h"
#include "frontends/web/model/viewer_header.h"
#include "platform/host.h"

namespace kvt8::web {

class WebHost final : public platform::Host {
 public:
  // Sets the page up (canvas, keys, fullscreen). `highlight_attributes` are the
  // menus' bar colours and `viewer` the article viewer's header, for the narrator;
  // `menu_tree` (the compiled-in tree, which outlives the host) tells taps where the
  // menus' items are.
  WebHost(std::vector<std::uint8_t> highlight_attributes, ViewerHeader viewer,
          std::span<const std::uint8_t> menu_tree);
  ~WebHost() override;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  static WebHost* Current();

  // performance.now(), the clock the audio output's timestamps are on too.
  platform::Nanoseconds Now() override;
  // Puts the band of rows that changed on the canvas; the browser shows it at its
  // next frame.
  void Present(const screen::TextScreen& screen) override;
  bool WaitForInput(platform::ScanCodeSink& sink,
                    std::optional<platform::Nanoseconds> deadline) override;
  void Wake() override;
  void SetBorderColour(std::uint8_t colour) override;
  // Handing the display back leaves the page showing DOS's screen from then on.
  void VideoModeSet(platform::DisplayHandover handover) override;
  void WriteStandardOutput(std::span<const std::uint8_t> bytes) override;

  // The reader has ended with `exit_status`: DOS's line break after the program,
  // the cursor below the credits, the status and the credits' bytes for the page.
  void Finish(int exit_status);

  // --- From the page's event handlers ---
  // A press or repeat of the key at `code` whose KeyboardEvent.key is `label` (its
  // one character, 0 for none): it acts by its label (dom_key_codes.h ActsAsCode).
  // Without a label (an event that names no key, as a synthetic one may) it acts by
  // its place.
  PageKeyUse KeyDown(std::string_view code, bool repeat, HeldModifiers held,
                     std::optional<char32_t> label);
  void KeyUp(std::string_view code);
  // The page lost the keyboard (blur, tab hidden): every held key is let go.
  void KeyboardLost();
  // The primary pointer on the canvas (web_touch.cpp), at (x, y) in its pixels.
  enum class PointerEvent { kDown, kMove, kUp, kCancel, kStill };
  void Pointer(PointerEvent event, double x, double y, double time_ms);
  // A key of the page's key strip: its press or a repeat while it is held (`down`),
  // or its release.
  void StripKey(std::string_view code, bool down);

 private:
  void Draw(const screen::TextScreen& screen);
  void DrawBorder();
  void PublishText(const screen::TextScreen& screen);

  std::uint8_t border_colour_ = 0;
  std::uint8_t drawn_border_colour_ = 0xFF;

  PageKeyboard keyboard_;
  TouchInput touch_;
  std::vector<std::uint8_t> batch_;
  bool woken_ = false;

  ScreenNarrator narrator_;
  screen::TextScreen published_{};
  bool published_once_ = false;

  bool handed_back_ = false;
  DosConsole console_;
  std::vector<std::uint8_t> credits_;
};

}  // namespace kvt8::web
