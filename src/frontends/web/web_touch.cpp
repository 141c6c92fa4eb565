// The functions the page's touch handlers call (web_touch.pre.js): the canvas's
// primary pointer and the key strip's buttons, handed to the host, which turns them
// into key events (model/touch_input.h). Like the key handlers they only queue key
// events; the page wakes the program's wait afterwards.
#include <emscripten.h>

#include "frontends/web/web_host.h"

extern "C" {

// `kind`: 0 down, 1 move, 2 up, 3 cancel, 4 the page's timer after a move. (x, y)
// in the canvas's pixels; `time_ms` on performance.now()'s clock.
EMSCRIPTEN_KEEPALIVE void kvt8_web_pointer(int kind, double x, double y, double time_ms) {
  using Event = kvt8::web::WebHost::PointerEvent;
  kvt8::web::WebHost* host = kvt8::web::WebHost::Current();
  if (host == nullptr || kind < 0 || kind > static_cast<int>(Event::kStill)) return;
  host->Pointer(static_cast<Event>(kind), x, y, time_ms);
}

// A strip key's KeyboardEvent code went down or repeats while held (`down` non-zero),
// or went up.
EMSCRIPTEN_KEEPALIVE void kvt8_web_strip_key(const char* code, int down) {
  if (auto* host = kvt8::web::WebHost::Current()) host->StripKey(code, down != 0);
}

}  // extern "C"
