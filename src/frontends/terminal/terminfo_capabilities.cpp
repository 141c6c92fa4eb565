#include "frontends/terminal/terminfo_capabilities.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <string_view>

namespace kvt8::terminal {
namespace {

bool Flag(const char* name) { return tigetflag(name) > 0; }

// The capability's string, or empty where the entry lacks it.
std::string_view String(const char* name) {
  const char* value = tigetstr(name);
  // tigetstr returns null for an absent capability and (char*)-1 for a name that is not a string
  // capability; neither may be read as text.
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

bool Has(const char* name) { return !String(name).empty(); }

}  // namespace

std::optional<TerminalCapabilities> CapabilitiesFromTerminfo(const char* term) {
  if (term == nullptr || *term == '\0') return std::nullopt;
  TERMINAL* const previous = cur_term;
  int error = 0;
  // The fd is only for the size, which is not asked for here.
  if (setupterm(term, STDERR_FILENO, &error) != OK) {
    set_curterm(previous);
    return std::nullopt;
  }
  TerminalCapabilities c;
  // The renderer writes CUP as CSI row ; column H: an entry whose cup is another
  // form (a VT52's ESC Y) cannot take it.
  c.cursor_addressing = String("cup").starts_with("\x1b[");
  c.background_colour_erase = Flag("bce");
  c.erase_to_line_end = Has("el");
  c.erase_to_line_start = Has("el1");
  c.erase_characters = Has("ech");
  c.scroll_region = Has("csr");
  c.scroll_by_count = Has("indn") && Has("rin");
  c.scroll_by_line = Has("ind") && Has("ri");
  c.relative_moves = Has("cuu") && Has("cud") && Has("cuf") && Has("cub");
  c.absolute_column = Has("hpa");
  c.absolute_row = Has("vpa");
  const int colours = tigetnum("colors");
  c.colours = colours >= 8 && Has("setaf") ? colours : 0;
  c.bold = Has("bold");
  c.reverse = Has("rev");
  del_curterm(set_curterm(previous));
  return c;
}

bool TerminfoHasString(const char* term, const char* name) {
  if (term == nullptr || *term == '\0') return false;
  TERMINAL* const previous = cur_term;
  int error = 0;
  if (setupterm(term, STDERR_FILENO, &error) != OK) {
    set_curterm(previous);
    return false;
  }
  const bool has = Has(name);
  del_curterm(set_curterm(previous));
  return has;
}

TerminalCapabilities CapabilitiesOrXtermCompatible(const char* term) {
  return CapabilitiesFromTerminfo(term).value_or(TerminalCapabilities::XtermCompatible());
}

}  // namespace kvt8::terminal
