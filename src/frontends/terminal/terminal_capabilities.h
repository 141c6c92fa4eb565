// What a terminal can do, as far as the screen renderer cares: a plain record of
// the choices its output depends on, filled from the terminal type's terminfo
// entry (terminfo_capabilities.h) and read by the renderer, which never looks at
// the environment itself. The renderer writes the usual ANSI forms of the
// sequences named here, and only those the record says the terminal has.
#pragma once

namespace kvt8::terminal {

struct TerminalCapabilities {
  // cup in its ANSI form (CSI row ; column H): without it the reader cannot run.
  bool cursor_addressing = false;
  // bce: erasing fills with the current background colour. Without it an erased
  // cell's colour is the terminal's own default, which nothing can know: blanks are
  // then written as spaces, and erasing only clears.
  bool background_colour_erase = false;
  // el (CSI K), el1 (CSI 1 K), ech (CSI n X).
  bool erase_to_line_end = false;
  bool erase_to_line_start = false;
  bool erase_characters = false;
  // csr (CSI top ; bottom r), and the scrolls inside it: indn and rin (CSI n S,
  // CSI n T), or ind and ri (LF at the region's bottom, ESC M at its top). With
  // none of them, rows that moved are drawn again.
  bool scroll_region = false;
  bool scroll_by_count = false;
  bool scroll_by_line = false;
  // cuu, cud, cuf, cub with a count (CSI n A, B, C, D); hpa (CSI n G) and vpa
  // (CSI n d).
  bool relative_moves = false;
  bool absolute_column = false;
  bool absolute_row = false;
  // The colours the entry names (colors, with setaf): 0 for none, else 8, 16 or
  // more. How they are written is the colour mode's choice (terminal_setup.h).
  int colours = 0;
  // bold (SGR 1) and rev (SGR 7), for the bright foregrounds of an 8-colour
  // console and for a terminal without colours.
  bool bold = false;
  bool reverse = false;

  bool CanScroll() const { return scroll_region && (scroll_by_count || scroll_by_line); }

  // What xterm's entry (xterm-256color) has of these.
  static constexpr TerminalCapabilities Xterm() {
    TerminalCapabilities c;
    c.cursor_addressing = true;
    c.background_colour_erase = true;
    c.erase_to_line_end = c.erase_to_line_start = c.erase_characters = true;
    c.scroll_region = c.scroll_by_count = c.scroll_by_line = true;
    c.relative_moves = c.absolute_column = c.absolute_row = true;
    c.colours = 256;
    c.bold = c.reverse = true;
    return c;
  }
  // For a terminal type that has no entry: what the terminals that call themselves
  // xterm-compatible all have (the emulators a user brings over ssh to a host
  // without their entry): cursor addressing, erasing, scroll regions and their
  // scrolls, the sixteen colours. Not bce, which some of them lack: blanks are
  // written out.
  static constexpr TerminalCapabilities XtermCompatible() {
    TerminalCapabilities c;
    c.cursor_addressing = true;
    c.erase_to_line_end = c.erase_to_line_start = true;
    c.scroll_region = c.scroll_by_count = c.scroll_by_line = true;
    c.relative_moves = c.absolute_column = c.absolute_row = true;
    c.colours = 16;
    c.bold = c.reverse = true;
    return c;
  }

  friend bool operator==(const TerminalCapabilities&, const TerminalCapabilities&) = default;
};

}  // namespace kvt8::terminal
