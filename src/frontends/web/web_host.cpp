#include "frontends/web/web_host.h"

#include <emscripten.h>

#include <cmath>
#include <string>

#include "frontends/web/model/dom_key_codes.h"
#include "frontends/web/model/page_text.h"
#include "frontends/web/web_canvas.h"

namespace kvt8::web {
namespace {

WebHost* current_host = nullptr;

constexpr std::uint8_t kCursorStart = 14, kCursorEnd = 15;  // mode 3's underline cursor

// --- The page's side (web_page.pre.js) ---

EM_JS(void, PageInit, (), { Module.kvt8Page.init(); });

EM_JS(void, PageText, (const char* rows, const char* announcement),
      { Module.kvt8Page.text(UTF8ToString(rows), UTF8ToString(announcement)); });

EM_JS(void, PageCursor, (int row, int column, int start_line, int end_line),
      { Module.kvt8Page.cursor(row, column, start_line, end_line); });

EM_JS(void, PageFinish, (int exit_status, const std::uint8_t* credits, int length),
      { Module.kvt8Page.finish(exit_status, HEAPU8.slice(credits, credits + length)); });

EM_JS(void, PageHandBack, (), { Module.kvt8Page.handBack(); });

// Called from compiled code (the audio output's fill, the program itself): the wait
// may only be ended once that code has returned to the browser.
EM_JS(void, PageWakeWaiter, (), { queueMicrotask(Module.kvt8Page.wake); });

// Suspends the program until a key, a wake or the timeout (none when < 0). Returns
// nothing: the caller looks at what changed. Asyncify's own sleep, without a
// promise: the program waits about 70 times a second while the song's timer runs.
// Named in the build's ASYNCIFY_IMPORTS.
EM_JS(void, PageWait, (double timeout_ms),
      { Asyncify.handleSleep(function(wakeUp) { Module.kvt8Page.wait(timeout_ms, wakeUp); }); });

}  // namespace

WebHost::WebHost(std::vector<std::uint8_t> highlight_attributes, ViewerHeader viewer,
                 std::span<const std::uint8_t> menu_tree)
    : touch_(menu_tree, keyboard_), narrator_(std::move(highlight_attributes), std::move(viewer)) {
  current_host = this;
  PageInit();
}

WebHost::~WebHost() { current_host = nullptr; }

WebHost* WebHost::Current() { return current_host; }

platform::Nanoseconds WebHost::Now() {
  return platform::Nanoseconds(static_cast<std::int64_t>(std::llround(emscripten_get_now() * 1e6)));
}

void WebHost::Present(const screen::TextScreen& screen) {
  if (handed_back_) return;
  Draw(screen);
  PublishText(screen);
}

void WebHost::Draw(const screen::TextScreen& screen) {
  if (border_colour_ != drawn_border_colour_) DrawBorder();
  WebCanvas::OfPage().Draw(screen);
}

void WebHost::DrawBorder() {
  WebCanvas::OfPage().DrawBorder(border_colour_);
  drawn_border_colour_ = border_colour_;
}

void WebHost::PublishText(const screen::TextScreen& screen) {
  if (published_once_ && screen == published_) return;
  const std::string said = narrator_.Narrate(screen);
  PageText(ScreenAsUnicode(screen).c_str(), Cp437AsUnicode(said).c_str());
  published_ = screen;
  published_once_ = true;
}

bool WebHost::WaitForInput(platform::ScanCodeSink& sink,
                           std::optional<platform::Nanoseconds> deadline) {
  for (;;) {
    touch_.Feed(published_);
    batch_.clear();
    keyboard_.TakeBatch(batch_);
    if (!batch_.empty()) {
      for (const std::uint8_t byte : batch_) sink.DeliverScanCode(byte);
      return true;
    }
    if (woken_) {
      woken_ = false;
      return false;
    }
    double timeout_ms = -1;
    if (deadline) {
      const platform::Nanoseconds left = *deadline - Now();
      if (left.count() <= 0) return false;
      // To the page's clock's own resolution: the page's side ends the wait at that
      // moment, not at the next whole millisecond (web_page.pre.js).
      timeout_ms = static_cast<double>(left.count()) / 1e6;
    }
    PageWait(timeout_ms);
  }
}

void WebHost::Wake() {
  woken_ = true;
  PageWakeWaiter();
}

void WebHost::SetBorderColour(std::uint8_t colour) {
  border_colour_ = colour & 0x0F;
  // On a PC the border changes at once, not at the next wait.
  if (!handed_back_) DrawBorder();
}

void WebHost::VideoModeSet(platform::DisplayHandover handover) {
  if (handover != platform::DisplayHandover::kHandBack) return;
  handed_back_ = true;
  PageHandBack();
  console_.Clear();
  border_colour_ = 0;
  DrawBorder();
  Draw(console_.Screen());
  PublishText(console_.Screen());
  PageCursor(0, 0, kCursorStart, kCursorEnd);
}

void WebHost::WriteStandardOutput(std::span<const std::uint8_t> bytes) {
  credits_.insert(credits_.end(), bytes.begin(), bytes.end());
  console_.Print(bytes);
  if (!handed_back_) return;
  Draw(console_.Screen());
  PublishText(console_.Screen());
  PageCursor(console_.Cursor().row, console_.Cursor().column, kCursorStart, kCursorEnd);
}

void WebHost::Finish(int exit_status) {
  // DOS starts its prompt on a line of its own once the program has ended.
  constexpr std::uint8_t kNewLine[] = {0x0D, 0x0A};
  console_.Print(kNewLine);
  if (handed_back_) {
    Draw(console_.Screen());
    PageCursor(console_.Cursor().row, console_.Cursor().column, kCursorStart, kCursorEnd);
  }
  PageFinish(exit_status, credits_.data(), static_cast<int>(credits_.size()));
}

PageKeyUse WebHost::KeyDown(std::string_view code, bool repeat, HeldModifiers held,
                            std::optional<char32_t> label) {
  // The key is the US key of its label: what it sends, and whether the browser's
  // default goes with it, are that key's.
  const std::string_view acts_as = label ? ActsAsCode(code, *label, held.shift) : code;
  const PageKeyUse use = UseOfKey(acts_as, held);
  // Alt-Enter's press is the page's, with its repeats; the repeats of an Enter
  // that went down before Alt did stay the reader's, as in the window.
  if (use == PageKeyUse::kFullscreen && !repeat) {
    keyboard_.Withhold(std::string(code));
  } else {
    keyboard_.Press(std::string(code), PageKeyboard::BytesOf(std::string(acts_as)));
  }
  return use;
}

void WebHost::KeyUp(std::string_view code) { keyboard_.Release(std::string(code)); }

void WebHost::KeyboardLost() {
  touch_.PointerCancel();
  keyboard_.ReleaseAll();
}

void WebHost::Pointer(PointerEvent event, double x, double y, double time_ms) {
  const WebCanvas& canvas = WebCanvas::OfPage();
  touch_.Placed(canvas.Placement().text, canvas.DevicePixelsPerCssPixel());
  switch (event) {
    case PointerEvent::kDown:
      touch_.PointerDown(x, y, time_ms, published_);
      break;
    case PointerEvent::kMove:
      touch_.PointerMove(x, y, time_ms);
      break;
    case PointerEvent::kUp:
      touch_.PointerUp(x, y, time_ms);
      break;
    case PointerEvent::kCancel:
      touch_.PointerCancel();
      break;
    case PointerEvent::kStill:
      touch_.Still(time_ms);
      break;
  }
}

void WebHost::StripKey(std::string_view code, bool down) {
  // The strip's keys are the PC's own, whatever the user's layout: what the code says.
  if (down) {
    keyboard_.Press(std::string(code));
  } else {
    keyboard_.Release(std::string(code));
  }
}

}  // namespace kvt8::web

// --- The functions the page's event handlers call ---

namespace {

// The page's key label as WebHost::KeyDown takes it (kvt8_web_key_down's values).
std::optional<char32_t> LabelFromPage(int label) {
  if (label == 0) return std::nullopt;
  return label < 0 ? U'\0' : static_cast<char32_t>(label);
}

}  // namespace

extern "C" {

// A few bytes the page writes a KeyboardEvent.code into.
EMSCRIPTEN_KEEPALIVE char* kvt8_web_scratch() {
  static char code[32];
  return code;
}

// `label`: the code point of KeyboardEvent.key when that is one character, -1 when it
// names something else ("Dead", "Shift"), 0 when it names nothing ("",
// "Unidentified") or is not given.
// Returns how the page treats the key: 0 the browser's, 1 the reader's, 2 the
// fullscreen switch (page_key_policy.h).
EMSCRIPTEN_KEEPALIVE int kvt8_web_key_down(const char* code, int repeat, int alt, int ctrl,
                                           int meta, int shift, int label) {
  kvt8::web::WebHost* host = kvt8::web::WebHost::Current();
  if (host == nullptr) return 0;
  const kvt8::web::PageKeyUse use = host->KeyDown(
      code, repeat != 0, {alt != 0, ctrl != 0, meta != 0, shift != 0}, LabelFromPage(label));
  switch (use) {
    case kvt8::web::PageKeyUse::kBrowser:
      return 0;
    case kvt8::web::PageKeyUse::kReader:
      return 1;
    case kvt8::web::PageKeyUse::kFullscreen:
      return 2;
  }
  return 0;
}

EMSCRIPTEN_KEEPALIVE void kvt8_web_key_up(const char* code) {
  if (auto* host = kvt8::web::WebHost::Current()) host->KeyUp(code);
}

EMSCRIPTEN_KEEPALIVE void kvt8_web_keyboard_lost() {
  if (auto* host = kvt8::web::WebHost::Current()) host->KeyboardLost();
}

}  // extern "C"
