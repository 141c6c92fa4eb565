/*
 * Decides what a terminal can do and which colours to write with. ChosenColours turns the user's
 * wish into an optional mode, in the form SetupFor takes as `chosen`; SetupFor looks up the
 * capabilities and falls back on their colour count when there is no choice.
 */
#include "frontends/terminal/terminal_setup.h"

#include "frontends/terminal/terminfo_capabilities.h"

namespace kvt8::terminal {

std::optional<kit::ColourMode> ColourModeNamed(std::string_view name) {
  if (name == "16") return kit::ColourMode::kStandard16;
  if (name == "256") return kit::ColourMode::kPalette256;
  if (name == "24bit") return kit::ColourMode::kTrueColour;
  return std::nullopt;
}

bool IsColourModeName(std::string_view name) { return ColourModeNamed(name).has_value(); }

std::optional<kit::ColourMode> ChosenColours(std::optional<std::string_view> option,
                                             const char* variable) {
  // An option that is given settles it: an unknown name yields nullopt, and `variable` is not
  // consulted.
  if (option) return ColourModeNamed(*option);
  if (variable != nullptr) return ColourModeNamed(variable);
  return std::nullopt;
}

bool IsBoldBrightConsole(std::string_view term) {
  for (std::string_view console : {"linux", "cons25", "pcansi", "ansi"}) {
    // A prefix is enough, so variants such as "linux-16color" count too.
    if (term.starts_with(console)) return true;
  }
  return false;
}

TerminalSetup SetupFor(const char* term, const char* colorterm,
                       std::optional<kit::ColourMode> chosen) {
  TerminalSetup setup;
  setup.capabilities = CapabilitiesOrXtermCompatible(term);
  const int colours = setup.capabilities.colours;
  // Order matters: a choice wins even over 0 colours. Without one, 88 colours give the sixteen,
  // and 8 on "linux" give bold for bright.
  if (chosen)
    setup.colours = *chosen;
  else if (colours == 0)
    setup.colours = kit::ColourMode::kMonochrome;
  else if (colours >= 256)
    setup.colours = kit::ColourModeFromColorterm(colorterm);
  else if (colours < 16 && term != nullptr && IsBoldBrightConsole(term))
    setup.colours = kit::ColourMode::kEightBold;
  else
    setup.colours = kit::ColourMode::kStandard16;
  return setup;
}

}  // namespace kvt8::terminal
