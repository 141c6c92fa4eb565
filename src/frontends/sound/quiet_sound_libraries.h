// Keeps the sound libraries' own diagnostics off standard error. ALSA's library
// prints a page of them on a machine without a sound card (every configuration
// lookup that fails), SDL's disk driver announces itself as critical, and on a
// terminal those would land on the reader's screen; where standard error is a
// file, the reader's own one-line messages would be lost among them. ALSA's
// error handler is turned into one that drops them, and SDL's log drops what its
// audio side says; nothing is done to any file descriptor, so whatever standard
// error is (the terminal, a file, or nothing at all) stays as it was.
//
// Threads: the program's; call it before each start of SDL's audio (SDL resets
// its log settings when it quits).
#pragma once

namespace kvt8::sound {

void QuietSoundLibraries();

}  // namespace kvt8::sound
