// An audio session played on a sound server that speaks PulseAudio's protocol
// (PulseAudio itself, or PipeWire's server for it), straight through libpulse in
// a main loop of the calling thread's own. Nothing in it waits for the server:
// every request is sent without waiting for its answer, the loop's waits end at
// the session's deadlines, and letting the stream go only closes the connection.
// So it returns within moments of the session's end whatever the server does
// (frozen, its sink suspended, gone).
//
// The stream asks for 25 ms of buffer refilled in small requests (PulseAudio then
// runs its sink at about 21 ms and asks for a 21 ms block as the sink takes one),
// without adjusting the sink's latency to the stream: what a key changes is
// heard within about 40 to 60 ms, with few wake-ups for the server. When each
// buffer is heard comes from the server's own timing of the stream. Until the
// server first plays the stream (a null sink may take two seconds) it is given
// silence, and the timer stays on the wall clock.
//
// Threads: the output's worker thread.
#pragma once

#include "frontends/sound/audio_session.h"

namespace kvt8::sound {

enum class PulseResult {
  // No server answered at all, or libpulse is missing: another device may be
  // tried for the session.
  kNoServer,
  // The session was played, or its state is final (failed, or stalled because
  // the server went away).
  kDone,
};

PulseResult PlayOnPulse(AudioSession& session);

}  // namespace kvt8::sound
