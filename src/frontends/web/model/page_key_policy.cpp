#include "frontends/web/model/page_key_policy.h"

#include <algorithm>
#include <iterator>

namespace kvt8::web {
namespace {

// The keys the menus, the viewer and the music answer to with no modifier (or
// Shift): the cursor block, Enter, Esc, the music's keys and the keypad's arrows
// and plus and minus, which the menus read as the same keys.
constexpr std::string_view kReaderKeys[] = {
    "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight",     "PageUp",  "PageDown",
    "Home",    "End",       "Enter",     "NumpadEnter",    "Escape",  "Minus",
    "Equal",   "KeyM",      "NumpadAdd", "NumpadSubtract", "Numpad8", "Numpad2",
    "Numpad4", "Numpad6",   "Numpad9",   "Numpad3",        "Numpad7", "Numpad1",
};

// With Alt: leaving (X, Q) and the music switch (M). Alt with an arrow is the
// browser's back and forward, and stays the browser's.
constexpr std::string_view kReaderAltKeys[] = {"KeyX", "KeyQ", "KeyM"};

template <std::size_t N>
bool In(const std::string_view (&keys)[N], std::string_view code) {
  return std::find(std::begin(keys), std::end(keys), code) != std::end(keys);
}

}  // namespace

PageKeyUse UseOfKey(std::string_view code, HeldModifiers held) {
  // Ctrl and the Windows key belong to the browser's shortcuts (zoom, tabs, ...).
  if (held.ctrl || held.meta) return PageKeyUse::kBrowser;
  if (held.alt) {
    if (code == "Enter" || code == "NumpadEnter") return PageKeyUse::kFullscreen;
    return In(kReaderAltKeys, code) ? PageKeyUse::kReader : PageKeyUse::kBrowser;
  }
  return In(kReaderKeys, code) ? PageKeyUse::kReader : PageKeyUse::kBrowser;
}

}  // namespace kvt8::web
