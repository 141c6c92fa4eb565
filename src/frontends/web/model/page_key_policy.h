// Which key events the page keeps from the browser (preventDefault): the keys the
// reader acts on, so that the page neither scrolls nor navigates while they are
// used, and nothing else, so that the browser's own shortcuts keep working. Every
// PC key reaches the program either way; this only decides the browser's default.
#pragma once

#include <string_view>

namespace kvt8::web {

struct HeldModifiers {
  bool alt = false;
  bool ctrl = false;
  bool meta = false;  // the Windows or Command key
  bool shift = false;
};

enum class PageKeyUse {
  kBrowser,     // the browser's default action stays
  kReader,      // the reader uses it: no default action
  kFullscreen,  // Alt-Enter: the page switches fullscreen and the reader never sees it
};

// For a key press or repeat.
PageKeyUse UseOfKey(std::string_view code, HeldModifiers held);

}  // namespace kvt8::web
