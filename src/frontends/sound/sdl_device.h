// An audio session played on SDL's audio, with the driver SDL picks or the one
// SDL_AUDIODRIVER names (ALSA, SDL's disk driver for measurements, ...). SDL
// calls back on an audio thread of its own; when each buffer is heard is taken as
// one buffer after its callback began (SDL asks for the next buffer while it still
// plays the one before; it has no latency query). A watchdog, in the calling
// thread's wait for the session's end, tells the session when the callbacks stop
// coming.
//
// Threads: the output's worker thread, which returns once the session has ended
// and SDL has let the device go, or the device could not be opened (the session's
// state says so). Closing an SDL device waits for its audio thread, which may wait
// on its driver for as long as the driver pleases (a FIFO nobody reads, a sound
// server that has stopped): the caller must be ready to be left there.
#pragma once

#include "frontends/sound/audio_session.h"

namespace kvt8::sound {

void PlayOnSdl(AudioSession& session);

}  // namespace kvt8::sound
