// A guard on the one call into libxkbcommon by which SDL's Wayland keyboard could
// end the reader. For a virtual keyboard (an on-screen keyboard's, wtype's), SDL
// 2.26 looks each key up in the layout the compositor last named, and before the
// compositor has sent any modifiers that is SDL's "none yet", -1: the first key of
// a virtual keyboard, held as it hands over its keymap, comes that way. libxkbcommon
// 1.5 wraps layout -1 of a key with one layout into layout 1, one past its last,
// and reads the key's symbols from beyond the end of its table: a crash, or garbage,
// depending on what lies there (7 of 14 starts in a headless sway died of it).
//
// This definition comes before libxkbcommon's for every caller in the process (the
// executable exports it, and a call from a library binds to the first definition it
// finds) and gives a layout that reads as negative to the real function as layout 0,
// the one a keyboard starts in; every other call goes through unchanged. With a
// newer SDL or libxkbcommon it changes nothing. Only in the executable: the tests
// link the window's library without it.
#include <dlfcn.h>

#include <cstdint>

struct xkb_keymap;

namespace {

using GetSymsByLevel = int (*)(xkb_keymap*, std::uint32_t key, std::uint32_t layout,
                               std::uint32_t level, const std::uint32_t** syms);

GetSymsByLevel RealGetSymsByLevel() {
  // The next definition after this one: libxkbcommon's, if it is loaded at all.
  static const auto real =
      reinterpret_cast<GetSymsByLevel>(::dlsym(RTLD_NEXT, "xkb_keymap_key_get_syms_by_level"));
  return real;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int xkb_keymap_key_get_syms_by_level(
    xkb_keymap* keymap, std::uint32_t key, std::uint32_t layout, std::uint32_t level,
    const std::uint32_t** syms) {
  const GetSymsByLevel real = RealGetSymsByLevel();
  if (real == nullptr) return 0;  // no symbols: what it answers for an unknown key
  if (static_cast<std::int32_t>(layout) < 0) layout = 0;
  return real(keymap, key, layout, level, syms);
}
