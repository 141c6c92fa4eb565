// The reader itself, as every front end runs it: the article viewer and the
// program on the front end's PC and sound card, from start-up to the end of the
// exit sequence (or of the program's EndNow, when the host asks it to stop).
#pragma once

#include "music/music_player.h"
#include "platform/pc.h"

namespace kvt8::kit {

// Runs the reader and returns its exit code. Pre: `card` is the sound card made
// for `pc` (a card drives the PC's timer from its stream, so it is built on the
// PC), and both outlive the call. Whatever else is thrown passes through: a host
// that fails, a signal that ends the terminal.
int RunReader(platform::Pc& pc, music::MusicPlayer& card);

}  // namespace kvt8::kit
