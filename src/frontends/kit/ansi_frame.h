// A whole 80x25 screen as one frame of ANSI text: for a recorder (an asciicast, a
// log of frames) or a remote front end that hands its frames to a terminal it
// knows nothing about. No terminfo and no knowledge of what the terminal shows
// already: each frame draws every cell, from the top-left corner, in UTF-8 with its
// colours as SGR (ansi_palette.h), and ends with the attributes back at their
// defaults. For a terminal that sends as few bytes as it can, the terminal front
// end has its own renderer.
#pragma once

#include <string>

#include "frontends/kit/ansi_palette.h"
#include "screen/text_screen.h"

namespace kvt8::kit {

// Appends the frame to `out`: CSI H, then the 25 rows, each 80 glyphs in their
// colours, separated by CR LF (none after the last, so a terminal of 25 rows does
// not scroll; with autowrap on or off alike), then SGR 0. Blink is not shown.
void AppendAnsiFrame(std::string& out, const screen::TextScreen& screen,
                     ColourMode mode = ColourMode::kStandard16);

}  // namespace kvt8::kit
